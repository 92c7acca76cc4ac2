## True when a and b have the same size, the same complexity and the same bits in every sample, so
## that -0 differs from +0 and NaN equals NaN only with the same payload.
function same = same_bits (a, b)
  same = isequal (size (a), size (b)) && iscomplex (a) == iscomplex (b) ...
         && isequal (typecast (real (a(:)), "uint64"), typecast (real (b(:)), "uint64")) ...
         && isequal (typecast (imag (a(:)), "uint64"), typecast (imag (b(:)), "uint64"));
endfunction
