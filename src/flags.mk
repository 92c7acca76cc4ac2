# The compile flags that decide the module's arithmetic, for every build of it: plain IEEE double
# and single adds and subtracts, never contracted into fused operations or reassociated, so that
# its results are the same bits on every platform. Written in make's syntax so that the Octave package's
# Makefile includes it as it is; CMake, build_quelt.m and the scripts read these lines too.
QUELT_ARITHMETIC_FLAGS = -O2 -ffp-contract=off -fno-fast-math
QUELT_OPENMP_FLAGS = -fopenmp
