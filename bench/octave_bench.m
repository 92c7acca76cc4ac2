% quelt in Octave: Octave's own function quelt.oct (the native entry) against the same source
% through Octave's MEX interface, against what every MEX call costs before it works (a MEX function
% that only creates its result, bench/create_module.cpp), and against the cost of handing an array
% back at all (y = x, through an anonymous function); and against what an Octave user would
% otherwise write: the butterfly as a vectorised loop in m-code, and hadamard(n) * x where the
% matrix fits in memory. Seconds per call, the best of five rounds; all in one run:
% - a column of n random doubles, n = 2^3 ... 2^24, every order;
% - a complex column, n = 2^10, 2^16, 2^20, 2^22;
% - a single column beside the same values in double, n = 2^10, 2^16, 2^20, 2^22, 2^24, every order
%   (a single input is transformed in single arithmetic and gives a single result);
% - a 2^16 x 64 matrix on teams of 1 and 8 threads, each in an octave-cli of its own (the OpenMP
%   runtime reads OMP_NUM_THREADS when Octave starts);
% - the memory a call of 2^24 samples adds to the process at its peak, in arrays of the input's size.
%
% Prints the tables with the ratios the module is held to, keeps them in bench/results/octave_*.tsv
% and, when gnuplot is installed, draws doc/octave_calls.png with bench/octave_calls.gp. From the
% repository's root, after the Octave module is built (scripts/build):
%   octave-cli --no-gui --norc --no-history bench/octave_bench.m
1;

% One stage per pass, span 1 first, each pass on all the pairs at once: natural order, and the
% same additions and subtractions in the same order as quelt, so the same bits.
function y = butterfly_mcode(x)
  n = numel(x);
  y = x(:);
  h = 1;
  while h < n
    y = reshape(y, 2 * h, []);
    a = y(1:h, :);
    b = y(h + 1:end, :);
    y = [a + b; a - b];
    h = 2 * h;
  end
  y = y(:);
end

% Seconds per call of f, the best of five rounds of enough calls to last 0.1 s: the machine may be
% shared, and the best round is the one least disturbed.
function s = time_call(f)
  calls = 1;
  while true
    tic; for i = 1:calls, f(); end; t = toc;
    if t > 0.1, break; end
    calls = calls * 2;
  end
  s = t / calls;
  for round = 1:4
    tic; for i = 1:calls, f(); end;
    s = min(s, toc / calls);
  end
end

% The peak resident memory of this process, in bytes.
function bytes = peak_memory()
  status = fileread('/proc/self/status');
  bytes = 1024 * str2double(regexp(status, 'VmHWM:\s*(\d+) kB', 'tokens', 'once'){1});
end

function write_table(file, title, names, values)
  out = fopen(file, 'w');
  fprintf(out, '# %s, Octave %s; NaN: not measured\n', title, OCTAVE_VERSION);
  fprintf(out, '%s\n', strjoin(names, "\t"));
  fprintf(out, [repmat('%.10g\t', 1, numel(names) - 1) '%.10g\n'], values');
  fclose(out);
end

root = fileparts(fileparts(mfilename('fullpath')));
results = fullfile(root, 'bench', 'results');
[~, ~] = mkdir(results);
addpath(fullfile(root, 'build', 'octave'));

% The MEX form under a name of its own (a MEX function is named by its file), and the floor module,
% in a folder of this run, which the children of the run are given as their last argument.
args = argv();
if isempty(args)
  scratch = tempname();
  mkdir(scratch);
  copyfile(fullfile(root, 'build', 'octave', 'mex', 'quelt.mex'), fullfile(scratch, 'quelt_mex.mex'));
  mkoctfile('--mex', '-o', fullfile(scratch, 'create_only.mex'), fullfile(root, 'bench', 'create_module.cpp'));
else
  scratch = args{end};
end
addpath(scratch);
assert(strcmp(which('quelt'), fullfile(root, 'build', 'octave', 'quelt.oct')), 'quelt is not the native entry');
handed_back = @(x) x;

if numel(args) == 3 && strcmp(args{1}, 'matrix')
  % The child of a team size: the 2^16 x 64 matrix, natural and default order.
  randn('state', 3);
  x = randn(2^16, 64);
  times = [nproc(), time_call(@() quelt(x, 2)), time_call(@() quelt(x)), time_call(@() quelt_mex(x, 2)), ...
           time_call(@() quelt_mex(x)), time_call(@() create_only(x)), time_call(@() handed_back(x))];
  save('-binary', args{2}, 'times');
  exit(0);
end
if numel(args) == 3 && strcmp(args{1}, 'memory')
  % The child of an entry: what one call of 2^24 samples adds to the peak, in inputs' worth.
  x = randn(2^24, 1);
  calls = {@() quelt(x), @() quelt_mex(x)};
  before = peak_memory();
  y = calls{str2double(args{2})}();
  printf('%.2f\n', (peak_memory() - before) / (8 * numel(x)));
  exit(0);
end

% ---- vectors ----------------------------------------------------------------------------------
% 2^13 is the last size whose hadamard(n), 512 MiB, fits comfortably; 2^14 would take 2 GiB.
largest_hadamard = 13;
sizes = 3:24;
names = {'n', 'sequency', 'natural', 'dyadic', 'mex_sequency', 'mex_natural', 'create_only', 'handed_back', ...
         'mcode', 'hadamard'};
times = NaN(numel(sizes), numel(names));
% The first calls of a session cost more (the modules loading, Octave's caches warming up).
time_call(@() quelt([1; 2]));
time_call(@() quelt_mex([1; 2]));
time_call(@() create_only([1; 2]));
printf('Vectors: seconds per call on one column of n random doubles\n');
printf('%9s %10s %10s %10s %10s %10s %10s %10s %10s %10s %8s %8s %8s\n', 'n', 'quelt(x)', 'quelt(x,2)', ...
       'dyadic', 'mex(x)', 'mex(x,2)', 'create', 'y = x', 'm-code', 'hadamard', 'nat/cr', 'nat/mex', 'seq/cr');
for row = 1:numel(sizes)
  k = sizes(row);
  n = 2 ^ k;
  x = 2 * rand(n, 1) - 1;
  natural = quelt(x, 2);
  if ~isequal(natural, butterfly_mcode(x)) || ~isequal(quelt(x), quelt_mex(x))
    error('the entries or the m-code loop differ at n = 2^%d', k);
  end
  times(row, 1) = n;
  times(row, 2) = time_call(@() quelt(x));
  times(row, 3) = time_call(@() quelt(x, 2));
  times(row, 4) = time_call(@() quelt(x, 'dyadic'));
  times(row, 5) = time_call(@() quelt_mex(x));
  times(row, 6) = time_call(@() quelt_mex(x, 2));
  times(row, 7) = time_call(@() create_only(x));
  times(row, 8) = time_call(@() handed_back(x));
  times(row, 9) = time_call(@() butterfly_mcode(x));
  if k <= largest_hadamard
    H = hadamard(n);
    times(row, 10) = time_call(@() H * x);
    clear H;
  end
  printf('%9d %10.3g %10.3g %10.3g %10.3g %10.3g %10.3g %10.3g %10.3g %10.3g %8.2f %8.2f %8.2f\n', times(row, :), ...
         times(row, 3) / times(row, 7), times(row, 3) / times(row, 6), times(row, 2) / times(row, 7));
end
write_table(fullfile(results, 'octave_calls.tsv'), 'quelt in Octave, seconds per call on a column of n random doubles', ...
            names, times);

% ---- complex vectors --------------------------------------------------------------------------
complex_sizes = [10 16 20 22];
complex_names = {'n', 'sequency', 'natural', 'mex_sequency', 'mex_natural', 'create_only'};
complex_times = NaN(numel(complex_sizes), numel(complex_names));
printf('\nComplex vectors: seconds per call on one column of n random complex doubles\n');
printf('%9s %10s %10s %10s %10s %10s %8s %8s\n', 'n', 'quelt(x)', 'quelt(x,2)', 'mex(x)', 'mex(x,2)', 'create', ...
       'nat/mex', 'seq/mex');
for row = 1:numel(complex_sizes)
  n = 2 ^ complex_sizes(row);
  x = complex(2 * rand(n, 1) - 1, 2 * rand(n, 1) - 1);
  if ~isequal(quelt(x, 2), quelt_mex(x, 2)) || ~isequal(quelt(x), quelt_mex(x))
    error('the entries differ on a complex column at n = %d', n);
  end
  complex_times(row, :) = [n, time_call(@() quelt(x)), time_call(@() quelt(x, 2)), time_call(@() quelt_mex(x)), ...
                           time_call(@() quelt_mex(x, 2)), time_call(@() create_only(x))];
  printf('%9d %10.3g %10.3g %10.3g %10.3g %10.3g %8.2f %8.2f\n', complex_times(row, :), ...
         complex_times(row, 3) / complex_times(row, 5), complex_times(row, 2) / complex_times(row, 4));
end
write_table(fullfile(results, 'octave_complex.tsv'), 'quelt in Octave, seconds per call on a complex column', ...
            complex_names, complex_times);

% ---- single precision ---------------------------------------------------------------------------
single_sizes = [10 16 20 22 24];
single_names = {'n', 'double_sequency', 'single_sequency', 'single_natural', 'single_dyadic', 'mex_single_sequency'};
single_times = NaN(numel(single_sizes), numel(single_names));
printf('\nSingle vectors: seconds per call on one column of n random singles, beside the same in double\n');
printf(['%9s' repmat(' %10s', 1, 5) ' %8s %8s\n'], 'n', 'double', 'quelt(s)', 'quelt(s,2)', 'dyadic', 'mex(s)', ...
       's/d', 'mex s/d');
for row = 1:numel(single_sizes)
  x = 2 * rand(2 ^ single_sizes(row), 1) - 1;
  s = single(x);
  if ~strcmp(class(quelt(s)), 'single') || ~isequal(quelt(s), quelt_mex(s))
    error('the entries differ on a single column of 2^%d samples', single_sizes(row));
  end
  calls = {@() quelt(x), @() quelt(s), @() quelt(s, 2), @() quelt(s, 'dyadic'), @() quelt_mex(s)};
  single_times(row, :) = [numel(x), cellfun(@time_call, calls)];
  printf(['%9d' repmat(' %10.3g', 1, 5) ' %8.2f %8.2f\n'], single_times(row, :), ...
         single_times(row, [3 6]) / single_times(row, 2));
end
write_table(fullfile(results, 'octave_single.tsv'), 'quelt in Octave, seconds per call on a single column and on its double', ...
            single_names, single_times);

% ---- the matrix on teams of 1 and 8 -----------------------------------------------------------
octave = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
matrix_names = {'threads', 'natural', 'sequency', 'mex_natural', 'mex_sequency', 'create_only', 'handed_back'};
teams = [1 8];
matrix_times = NaN(numel(teams), numel(matrix_names));
printf('\nA 2^16 x 64 matrix: seconds per call\n');
printf('%7s %10s %10s %10s %10s %10s %10s %8s %8s\n', 'threads', 'quelt(x,2)', 'quelt(x)', 'mex(x,2)', 'mex(x)', ...
       'create', 'y = x', 'nat/cr', 'seq/cr');
for t = 1:numel(teams)
  file = fullfile(scratch, sprintf('matrix-%d', teams(t)));
  status = system(sprintf('OMP_NUM_THREADS=%d "%s" --no-gui --norc --quiet --no-history "%s" matrix "%s" "%s"', ...
                          teams(t), octave, [mfilename('fullpath') '.m'], file, scratch));
  if status ~= 0
    error('the matrix run on %d threads failed', teams(t));
  end
  matrix_times(t, :) = load(file).times;
  printf('%7d %10.3g %10.3g %10.3g %10.3g %10.3g %10.3g %8.2f %8.2f\n', matrix_times(t, :), ...
         matrix_times(t, 2) / matrix_times(t, 6), matrix_times(t, 3) / matrix_times(t, 6));
end
write_table(fullfile(results, 'octave_matrix.tsv'), 'quelt in Octave, seconds per call on a 2^16 x 64 matrix', ...
            matrix_names, matrix_times);

% ---- peak memory ------------------------------------------------------------------------------
printf('\nWhat one call of 2^24 samples adds to the peak memory, in arrays of the input''s size\n');
entries = {'quelt.oct', 'quelt.mex'};
for e = 1:2
  [status, added] = system(sprintf('"%s" --no-gui --norc --quiet --no-history "%s" memory %d "%s"', octave, ...
                                   [mfilename('fullpath') '.m'], e, scratch));
  if status ~= 0
    error('the memory run of %s failed', entries{e});
  end
  printf('%10s %s', entries{e}, added);
end

rmpath(scratch);
confirm_recursive_rmdir(false);
rmdir(scratch, 's');

picture = fullfile(root, 'doc', 'octave_calls.png');
[status, ~] = system('command -v gnuplot');
if status == 0
  command = sprintf('gnuplot -e "table=''%s''; picture=''%s''" "%s"', fullfile(results, 'octave_calls.tsv'), ...
                    picture, fullfile(root, 'bench', 'octave_calls.gp'));
  if system(command) ~= 0
    error('gnuplot could not draw %s', picture);
  end
  printf('\nplot: %s\n', strrep(picture, [root filesep], ''));
else
  printf('\ngnuplot not found (Debian: gnuplot-nox): no plot\n');
end
