% quelt in Octave against what an Octave user would otherwise write: the product with hadamard(n),
% where the matrix fits in memory, and the butterfly as a vectorised loop in m-code. Natural order,
% a column of n random samples; milliseconds per call, best of three rounds.
% Run from the repository's root: octave-cli bench/octave_bench.m
1;

% One stage per pass, span 1 first, each pass on all the pairs at once.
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

% Milliseconds per call of f, the best of three rounds of enough calls to last 0.2 s.
function ms = time_call(f)
  calls = 1;
  while true
    tic; for i = 1:calls, f(); end; t = toc;
    if t > 0.2, break; end
    calls = calls * 2;
  end
  best = t / calls;
  for round = 1:2
    tic; for i = 1:calls, f(); end;
    best = min(best, toc / calls);
  end
  ms = 1000 * best;
end

addpath('build/octave');
printf('%8s %12s %12s %12s %14s %10s %10s\n', 'n', 'quelt', 'quelt seq', 'm-code', 'hadamard*x', 'm-code/q', 'had/q');
for k = [4 6 8 10 12 13 14 16 18 20 22]
  n = 2 ^ k;
  x = 2 * rand(n, 1) - 1;
  natural = quelt(x, 2);
  if ~isequal(natural, butterfly_mcode(x))
    error('the m-code loop and quelt differ at n = 2^%d', k);
  end
  q = time_call(@() quelt(x, 2));
  s = time_call(@() quelt(x));
  m = time_call(@() butterfly_mcode(x));
  if k <= 13
    H = hadamard(n);
    h = time_call(@() H * x);
    clear H;
    printf('%8d %12.4f %12.4f %12.4f %14.4f %10.1f %10.1f\n', n, q, s, m, h, m / q, h / q);
  else
    printf('%8d %12.4f %12.4f %12.4f %14s %10.1f %10s\n', n, q, s, m, '(too big)', m / q, '');
  end
end
