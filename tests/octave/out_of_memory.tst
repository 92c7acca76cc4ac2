## The reordering into sequency order cannot get its scratch column (failing_new.so, preloaded by
## ctest): the call ends with "Out of memory." in Octave, on the vector path and inside the thread
## team alike, assigns nothing, and leaves the module working.

%!shared x8, seq8
%! x8 = (1:8)';
%! seq8 = [36; -16; 0; -8; 0; 0; 0; -4];
%! randn ("state", 1);

%!assert (! isempty (strfind (getenv ("LD_PRELOAD"), "failing_new")))
%!error <Out of memory\.$> with_failing_scratch (@() quelt (x8))
%!error <Out of memory\.$> with_failing_scratch (@() quelt (x8', 1))
%!error <Out of memory\.$> with_failing_scratch (@() quelt (complex (x8, x8)))
%!error <Out of memory\.$> with_failing_scratch (@() quelt (randn (64, 37)))
%!error <Out of memory\.$> with_failing_scratch (@() quelt (complex (randn (16, 9), 1)))
%!error <Out of memory\.$> with_failing_scratch (@() quelt (randn (2, 2)))
## Natural order needs no scratch.
%!assert (with_failing_scratch (@() quelt (x8, 2)), [36; -4; -8; 0; -16; 0; 0; 0])
%!assert (with_failing_scratch (@() quelt ([x8, x8], 2)), [36 36; -4 -4; -8 -8; 0 0; -16 -16; 0 0; 0 0; 0 0])
%!test
%! y = 7;
%! try
%!   y = with_failing_scratch (@() quelt (randn (64, 37)));
%! end_try_catch
%! assert (y, 7);
%! assert (quelt (x8), seq8);
%! x = randn (64, 37);
%! y = quelt (x);
%! for c = 1:columns (x)
%!   check_bits (y(:, c), quelt (x(:, c)), "column %d after the failure", c);
%! endfor
