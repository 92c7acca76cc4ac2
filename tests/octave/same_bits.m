## True when a and b have the same class, size, complexity and the same bits in every sample, so
## that -0 differs from +0 and NaN equals NaN only with the same payload.
function same = same_bits (a, b)
  same = strcmp (class (a), class (b)) && isequal (size (a), size (b)) && iscomplex (a) == iscomplex (b) ...
         && isequal (sample_bits (real (a(:))), sample_bits (real (b(:)))) ...
         && isequal (sample_bits (imag (a(:))), sample_bits (imag (b(:))));
endfunction

## Each sample's bits as an unsigned integer of its width: 64 for a double, 32 for a single.
function bits = sample_bits (x)
  bits = typecast (x, {"uint64", "uint32"}{1 + isa(x, "single")});
endfunction
