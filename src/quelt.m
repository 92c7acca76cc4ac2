%QUELT  Unnormalised fast Walsh-Hadamard transform, in sequency or natural order.
%   Y = QUELT(X) transforms X in sequency order: Y(s+1) is the coefficient of
%   the Walsh function that changes sign s times.
%   Y = QUELT(X, ORDER) gives natural (Hadamard) order when ORDER(1) is 2 or
%   more, or NaN, and sequency order otherwise. Only the real part of the first
%   element counts; an empty ORDER means the default, sequency order.
%
%   X is a full double array, real or complex.
%   - A row or column vector is transformed as one signal of NUMEL(X) samples.
%   - A matrix is transformed column by column; the columns are shared among
%     OpenMP threads (OMP_NUM_THREADS sets how many). An N-D array is taken as
%     SIZE(X, 1) rows by the product of its other dimensions.
%   The transform length n (the row count, or the column count of a row vector)
%   must be a power of two, at least 2. Y has the row and column count of X and
%   always two dimensions; it is complex when X is, the real and imaginary parts
%   being transformed separately. No factor is applied: Y(1) is SUM(X) for a
%   vector. Results are the same to the bit for any number of threads and on
%   every platform.
%
%   Refused calls raise one of these errors and return nothing:
%     One output and one input required.
%         no input, or more than one output
%     Input must be a full double array.
%         X is single, integer, logical, char, cell, struct or sparse
%     Number of elements must be a power of 2 greater than 0.
%         n is not 2, 4, 8, ... (an empty X included)
%     Number of elements exceeds 2^32-1.
%         sequency order with n above 2^32 (natural order has no such limit)
%     Order must be numeric.
%         ORDER is neither numeric nor logical (char, cell, struct, ...), or
%         is sparse
%     Out of memory.
%         no memory for the reordering into sequency order
%
%   Example:
%     x = (1:8)';
%     quelt(x)'       % 36 -16 0 -8 0 0 0 -4
%     quelt(x, 2)'    % 36 -4 -8 0 -16 0 0 0
%
%   Inverse: in either order the transform is its own inverse but for the
%   factor n. For y = quelt(x) or y = quelt(x, 2) respectively,
%     x = quelt(y) / n;       % sequency order
%     x = quelt(y, 2) / n;    % natural order
%   exactly when the entries of x are small integers, otherwise up to rounding.
%
%   See also FFT, HADAMARD.

% This file holds only the help text; the module quelt.mex* beside it does the work.
