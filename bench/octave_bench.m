% quelt in Octave against what an Octave user would otherwise write: the butterfly as a vectorised
% loop in m-code, and the product with hadamard(n) where the matrix fits in memory. Beneath them
% the host's own costs: creating an array of n doubles, zeros(n, 1), and a call of a module that
% only copies its input into its result (bench/copy_module.cpp, built here with mkoctfile), which no
% module's call can go below. A column of n random samples; seconds per call, best of five rounds.
%
% Prints the table, keeps it in bench/results/octave_calls.tsv and, when gnuplot is installed,
% draws doc/octave_calls.png from it with bench/octave_calls.gp. From the repository's root, after
% the Octave module is built (scripts/build):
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

% The k-bit reversal of 0 … n-1, as indices from 1.
function p = bit_reversal(k)
  i = (0:2 ^ k - 1)';
  p = ones(size(i));
  for b = 0:k - 1
    p = p + bitand(bitshift(i, -b), 1) * 2 ^ (k - 1 - b);
  end
end

root = fileparts(fileparts(mfilename('fullpath')));
addpath(fullfile(root, 'build', 'octave'));
table_file = fullfile(root, 'bench', 'results', 'octave_calls.tsv');
picture = fullfile(root, 'doc', 'octave_calls.png');

% The floor module, built for this run in a folder of its own.
floor_dir = tempname();
mkdir(floor_dir);
mkoctfile('--mex', '-o', fullfile(floor_dir, 'copy_module.mex'), fullfile(root, 'bench', 'copy_module.cpp'));
addpath(floor_dir);

% Dyadic order is reached by name; a module that does not know the name leaves its column out.
try
  quelt([1; 2], 'dyadic');
  has_dyadic = true;
catch
  has_dyadic = false;
end

% 2^13 is the last size whose hadamard(n), 512 MiB, fits comfortably; 2^14 would take 2 GiB.
largest_hadamard = 13;
sizes = 1:24;
names = {'n', 'sequency', 'natural', 'dyadic', 'mcode', 'hadamard', 'zeros', 'copy'};
times = NaN(numel(sizes), numel(names));

printf('%9s %11s %11s %11s %11s %11s %11s %11s %9s %9s\n', 'n', 'quelt(x)', 'quelt(x,2)', 'dyadic', ...
       'm-code', 'hadamard*x', 'zeros(n,1)', 'copy call', 'm-code/q', 'had/q');
% The first calls of a session cost more (the module loading, Octave's caches warming up).
time_call(@() quelt([1; 2]));
time_call(@() copy_module([1; 2]));
for row = 1:numel(sizes)
  k = sizes(row);
  n = 2 ^ k;
  x = 2 * rand(n, 1) - 1;
  natural = quelt(x, 2);
  if ~isequal(natural, butterfly_mcode(x))
    error('the m-code loop and quelt differ at n = 2^%d', k);
  end
  times(row, 1) = n;
  times(row, 2) = time_call(@() quelt(x));
  times(row, 3) = time_call(@() quelt(x, 2));
  if has_dyadic
    if ~isequal(quelt(x, 'dyadic'), natural(bit_reversal(k)))
      error('dyadic order is not natural order bit-reversed at n = 2^%d', k);
    end
    times(row, 4) = time_call(@() quelt(x, 'dyadic'));
  end
  times(row, 5) = time_call(@() butterfly_mcode(x));
  if k <= largest_hadamard
    H = hadamard(n);
    times(row, 6) = time_call(@() H * x);
    clear H;
  end
  times(row, 7) = time_call(@() zeros(n, 1));
  times(row, 8) = time_call(@() copy_module(x));
  printf('%9d %11.3g %11.3g %11.3g %11.3g %11.3g %11.3g %11.3g %9.1f %9.1f\n', times(row, :), ...
         times(row, 5) / times(row, 3), times(row, 6) / times(row, 3));
end

rmpath(floor_dir);
confirm_recursive_rmdir(false);
rmdir(floor_dir, 's');

[~, ~] = mkdir(fileparts(table_file));
out = fopen(table_file, 'w');
fprintf(out, '# quelt in Octave %s, seconds per call on a column of n random doubles; NaN: not measured\n', ...
        OCTAVE_VERSION);
fprintf(out, '%s\n', strjoin(names, "\t"));
fprintf(out, [repmat('%.10g\t', 1, numel(names) - 1) '%.10g\n'], times');
fclose(out);
printf('table: %s\n', strrep(table_file, [root filesep], ''));

[status, ~] = system('command -v gnuplot');
if status == 0
  command = sprintf('gnuplot -e "table=''%s''; picture=''%s''; dyadic=%d" "%s"', table_file, ...
                    picture, has_dyadic, fullfile(root, 'bench', 'octave_calls.gp'));
  if system(command) ~= 0
    error('gnuplot could not draw %s', picture);
  end
  printf('plot: %s\n', strrep(picture, [root filesep], ''));
else
  printf('gnuplot not found (Debian: gnuplot-nox): no plot\n');
end
