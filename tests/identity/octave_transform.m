% Transforms the fixed inputs with the Octave entry in MODULE_DIR (quelt.mex or quelt.oct) and writes the results the way
% "quelt_identity transform" does.
%   octave-cli --no-gui --quiet --norc octave_transform.m MODULE_DIR IN OUT
1;

% Reads COUNT samples of class KIND ('double' or 'single') into an array of that class.
function values = read_samples(path, count, kind)
  fid = fopen(path, 'r', 'ieee-le');
  if fid < 0
    error('cannot read %s', path);
  end
  values = fread(fid, Inf, [kind '=>' kind]);
  fclose(fid);
  if numel(values) != count
    error('%s does not hold %d samples', path, count);
  end
end

% Writes the samples in their own class.
function write_samples(path, values)
  fid = fopen(path, 'w', 'ieee-le');
  if fid < 0
    error('cannot write %s', path);
  end
  fwrite(fid, values, class(values));
  fclose(fid);
end

args = argv();
[module_dir, in, out] = args{1:3};
addpath(module_dir);

cases = fopen(fullfile(in, 'cases.txt'), 'r');
entries = textscan(cases, '%s %d %d %d %s');
fclose(cases);
results = fopen(fullfile(out, 'results.txt'), 'w');
for c = 1:numel(entries{1})
  name = entries{1}{c};
  rows = double(entries{2}(c));
  columns = double(entries{3}(c));
  kind = entries{5}{c};
  x = reshape(read_samples(fullfile(in, [name '.re']), rows * columns, kind), rows, columns);
  if entries{4}(c)
    x = complex(x, reshape(read_samples(fullfile(in, [name '.im']), rows * columns, kind), rows, columns));
  end
  for order = {'sequency', 'natural', 'dyadic'}
    switch order{1}
      case 'sequency'
        y = quelt(x);
      case 'natural'
        y = quelt(x, 2);
      otherwise
        y = quelt(x, 'dyadic');
    end
    result = [name '.' order{1}];
    write_samples(fullfile(out, [result '.re']), real(y));
    if iscomplex(y)
      write_samples(fullfile(out, [result '.im']), imag(y));
    end
    fprintf(results, '%s %d %d %d %s\n', result, size(y, 1), size(y, 2), iscomplex(y), class(y));
  end
end
fclose(results);
