function module = build_quelt(outdir)
%BUILD_QUELT  Build the quelt module with this host's mex command, with OpenMP.
%   BUILD_QUELT builds src/quelt.cpp, beside this file, into build/octave in
%   GNU Octave, or into build/linux, build/windows or build/macos in MATLAB,
%   and copies the help file src/quelt.m beside the module. Add that folder to
%   the path to call quelt.
%   BUILD_QUELT(OUTDIR) builds into the folder OUTDIR instead.
%   MODULE = BUILD_QUELT(...) returns the path of the module.
%
%   The flags add OpenMP and keep the arithmetic plain IEEE double adds and
%   subtracts (no contraction into fused operations, no fast-math), as
%   src/flags.mk sets them for every build of the module:
%   - GNU Octave: its mex (mkoctfile) with -fopenmp, added to mkoctfile's
%     CXXFLAGS and LDFLAGS; with clang on macOS, -Xpreprocessor -fopenmp and
%     -lomp (libomp installed, and found through LDFLAGS if need be).
%   - MATLAB on Linux: mex -R2017b with GCC and -fopenmp (libgomp).
%   - MATLAB on Windows: MinGW-w64 with -fopenmp, its C++ and OpenMP runtimes
%     linked in statically, or Microsoft Visual C++ with /openmp, whichever
%     "mex -setup C++" selected.
%   - MATLAB on macOS: Xcode's clang with -Xpreprocessor -fopenmp, linked
%     against the OpenMP runtime that MATLAB ships (libiomp5).
%   -R2017b selects the API with 64-bit sizes and separate real and imaginary
%   data, which the module uses.
%
%   See also MEX, QUELT.

root = fileparts(mfilename('fullpath'));
source = fullfile(root, 'src', 'quelt.cpp');
in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'build', host_folder(in_octave));
end
if ~exist(outdir, 'dir')
    mkdir(outdir);
end
module = fullfile(outdir, ['quelt.' mexext()]);

common = module_flags(fullfile(root, 'src', 'flags.mk'));
if in_octave
    build_in_octave(source, module, common);
else
    build_in_matlab(source, outdir, common);
end
write_help(root, fullfile(outdir, 'quelt.m'));
end

% The help file with the version of package/DESCRIPTION, the one place it is kept, in its version line.
function write_help(root, target)
description = fileread(fullfile(root, 'package', 'DESCRIPTION'));
version = regexp(description, '(?m)^Version:\s*(\S+)', 'tokens', 'once');
text = fileread(fullfile(root, 'src', 'quelt.m'));
text = strrep(text, '@QUELT_VERSION@', version{1});
file = fopen(target, 'w');
fwrite(file, text);
fclose(file);
end

% The lines NAME = VALUE of src/flags.mk, the one place the module's flags are kept, as a struct.
function flags = module_flags(file)
lines = regexp(fileread(file), '(?m)^(QUELT_\w+_FLAGS) = ([^\r\n]*)', 'tokens');
flags = struct();
for i = 1:numel(lines)
    flags.(lines{i}{1}) = strtrim(lines{i}{2});
end
end

function folder = host_folder(in_octave)
if in_octave
    folder = 'octave';
elseif ispc()
    folder = 'windows';
elseif ismac()
    folder = 'macos';
else
    folder = 'linux';
end
end

% Octave's mex is mkoctfile, which takes its flags from the environment; they are added to its own
% and the environment is left as it was.
function build_in_octave(source, module, common)
arithmetic = common.QUELT_ARITHMETIC_FLAGS;
openmp = common.QUELT_OPENMP_FLAGS;
if ismac() && ~isempty(strfind(compiler_version(), 'clang'))
    % Apple's clang has no -fopenmp of its own.
    openmp_compile = ['-Xpreprocessor ' openmp];
    openmp_link = '-lomp';
else
    openmp_compile = openmp;
    openmp_link = openmp;
end
names = {'CXXFLAGS', 'LDFLAGS'};
added = {[arithmetic ' ' openmp_compile], openmp_link};
before = cellfun(@getenv, names, 'UniformOutput', false);
restore = onCleanup(@() restore_environment(names, before));
for i = 1:numel(names)
    setenv(names{i}, [strtrim(mkoctfile('-p', names{i})) ' ' added{i}]);
end
mex('-o', module, source);
end

function restore_environment(names, values)
for i = 1:numel(names)
    if isempty(values{i})
        unsetenv(names{i});
    else
        setenv(names{i}, values{i});
    end
end
end

function version = compiler_version()
[~, version] = system([strtrim(mkoctfile('-p', 'CXX')) ' --version']);
end

% MATLAB's mex takes NAME=VALUE arguments that extend the variables of the selected compiler
% configuration ($CXXFLAGS stands for the configuration's own value).
function build_in_matlab(source, outdir, common)
arithmetic = common.QUELT_ARITHMETIC_FLAGS;
openmp = common.QUELT_OPENMP_FLAGS;
if ispc()
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if strcmp(compiler.Manufacturer, 'Microsoft')
        % /fp:precise neither contracts nor reorders floating-point operations.
        flags = {'COMPFLAGS=$COMPFLAGS /openmp /fp:precise'};
    else
        % MinGW-w64: the C++ and OpenMP runtimes go into the module, which then needs no DLL of
        % the compiler's at run time; they must come after the objects, hence LINKLIBS.
        flags = {['CXXFLAGS=$CXXFLAGS ' openmp ' ' arithmetic], ...
                 ['LDFLAGS=$LDFLAGS ' openmp ' -static-libgcc -static-libstdc++'], ...
                 'LINKLIBS=$LINKLIBS -Wl,-Bstatic -lgomp -lwinpthread -Wl,-Bdynamic'};
    end
elseif ismac()
    runtime = fullfile(matlabroot(), 'sys', 'os', computer('arch'));
    flags = {['CXXFLAGS=$CXXFLAGS -Xpreprocessor ' openmp ' ' arithmetic], ...
             ['LDFLAGS=$LDFLAGS -L"' runtime '" -liomp5']};
else
    flags = {['CXXFLAGS=$CXXFLAGS ' openmp ' ' arithmetic], ['LDFLAGS=$LDFLAGS ' openmp]};
end
mex('-R2017b', flags{:}, '-outdir', outdir, source);
end
