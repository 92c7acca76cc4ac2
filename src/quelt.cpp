// quelt: the unnormalised fast Walsh-Hadamard transform of a double or single vector, or of every
// column of a double or single matrix, real or complex, computed in the input's own precision, with
// its coefficients in sequency, natural (Hadamard) or dyadic (Paley) order; a MEX module for MATLAB
// and Octave, and built with QUELT_OCTAVE_ENTRY defined, Octave's own function quelt.oct.
//
// The one translation unit of every build. Its layers, each a header under quelt/, from the
// mathematics up to the host:
//   bitreverse.h   the table-driven bit reversal
//   interface.h    the kernels' public face: orders, caches, the plan of a column, column functions
//   plain.h        the plain networks, natural and relabelled, that every fast path equals
//   vectors.h      the vector types and their loads and stores
//   lanes.h        every shuffle that depends on a vector's shape
//   passes.h       how the stages after the first pass are cut, and rows of registers
//   natural.h      natural order's network in vectors
//   relabelled.h   the relabelled network: sequency and dyadic order by bit-reversed positions
//   turned.h       natural order's network turned into place, for columns up to 128 KiB
//   moving.h       natural order's passes moving each node to its place, for columns from memory
//   processor.h    AVX2 and the three caches, read once at load
//   plan.h         the plan: which network a column takes, and the team of a matrix
//   columns.h      the column functions of one vector width, compiled once per width
//   kernels.h      the table of column functions, and column_for
//   call.h         the QUELT class: one call, planned once, its columns on a team
//   contract.h     the argument contract and its messages, once for both entries
//   pages.h        huge pages asked for a large result before its first write, on Linux
//   entry_octave.h / entry_mex.h   the entries
// Only mex.h is included (and, on Windows, the system's own header), so that every platform's build
// has as little as possible to provide; the Octave entry includes Octave's oct.h instead, and the
// help text generated from quelt.m.

#if defined(QUELT_OCTAVE_ENTRY)
#include <octave/oct.h>
#include "quelt_help.h"
#else
#include "mex.h"
#endif

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#endif

#include "quelt/kernels.h"
#include "quelt/processor.h"

#if defined(QUELT_OCTAVE_ENTRY)
#include "quelt/entry_octave.h"
#else
#include "quelt/entry_mex.h"
#endif
