## Fails unless observed and expected are the same to the bit (same_bits), naming the case (a format
## and its arguments) and showing the first sample that differs.
function check_bits (observed, expected, varargin)
  if (same_bits (observed, expected))
    return;
  endif
  name = sprintf (varargin{:});
  if (! strcmp (class (observed), class (expected)) || ! isequal (size (observed), size (expected))
      || iscomplex (observed) != iscomplex (expected))
    error ("%s: expected a %s %s %s array, observed a %s %s %s one", name, mat2str (size (expected)), ...
           complexity (expected), class (expected), mat2str (size (observed)), complexity (observed), class (observed));
  endif
  o = [real(observed(:)); imag(observed(:))];
  e = [real(expected(:)); imag(expected(:))];
  width = {"uint64", "uint32"}{1 + isa(o, "single")};
  i = find (typecast (o, width) != typecast (e, width), 1);
  part = {"real", "imaginary"}{1 + (i > numel (observed))};
  error ("%s: first difference in the %s part at sample %d: expected %.17g (%s), observed %.17g (%s)", ...
         name, part, mod (i - 1, numel (observed)) + 1, e(i), num2hex (e(i)), o(i), num2hex (o(i)));
endfunction

function c = complexity (x)
  c = {"real", "complex"}{1 + iscomplex(x)};
endfunction
