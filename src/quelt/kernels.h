// The kernels' table: the column functions of every vector width the architecture has, generated
// from columns.h, and the plain networks', and column_for, which carries out a plan with them.
#pragma once

#include "interface.h"
#include "moving.h"
#include "plain.h"
#include "plan.h"
#include "relabelled.h"
#include "turned.h"

namespace quelt {

// One vector width's column functions for samples of type T. Indices: [width - 1] (real or
// interleaved); [order] (0 sequency, 1 dyadic); [ahead] (a turned column fetches ahead); [tile] (0:
// tiles of 32 runs, 1: rows of 512 bytes); [run] (0: runs of 64 samples, 1: of 32).
template <typename T>
struct column_functions {
    column_function<T> natural[2];
    column_function<T> turned[2][2];
    column_function<T> turned_interleaved[2][2];
    column_function<T> relabelled[2][2][2];
    column_function<T> relabelled_interleaved[2];
    column_function<T> moving[2];
    column_function<T> moving_interleaved[2];
};

} // namespace quelt

#if defined(QUELT_VECTORS)
// Narrow vectors: SSE2, which every x86-64 processor has, or Advanced SIMD, which every AArch64 one
// has; compiled for the architecture's baseline.
namespace quelt {
namespace narrow {
template <typename T>
using vector = typename vectors_of<T>::narrow;
#define QUELT_TARGET
#include "columns.h"
#undef QUELT_TARGET
} // namespace narrow
} // namespace quelt

#if defined(__x86_64__)
// Wide vectors, compiled for AVX2 and taken only where the processor and the system allow it. Every
// helper the functions call is inlined by force (QUELT_INLINE), so that all of it is compiled for
// AVX2: a helper left as a call would run as generic code, with the wide vectors split in halves.
namespace quelt {
namespace wide {
template <typename T>
using vector = typename vectors_of<T>::wide;
#define QUELT_TARGET __attribute__((target("avx2")))
#include "columns.h"
#undef QUELT_TARGET
} // namespace wide
} // namespace quelt
#endif
#endif

namespace quelt {

// The plain networks as column functions.
template <ordering Order, int width, typename T>
void plain_column(const T* in, T* out, long long n, const T*)
{
    if constexpr (Order == ordering::natural)
        fwht_plain<width>(in, out, n);
    else {
        const reversal r = reversal_for(exponent_of(n));
        fwht_relabelled_plain<Order, width>(in, out, n, r.bitreverse, r.shift);
    }
}

template <ordering Order, typename T>
void short_column(const T* in, T* out, long long n, const T*)
{
    if constexpr (Order == ordering::natural)
        fwht_short(in, out, n);
    else
        fwht_relabelled_short<Order>(in, out, n);
}

template <typename T>
column_function<T> column_for(const column_plan& plan, ordering order, int width)
{
    const bool sequency = order == ordering::sequency;
    switch (plan.path) {
    case network::plain:
        if (order == ordering::natural)
            return width == 1 ? plain_column<ordering::natural, 1, T> : plain_column<ordering::natural, 2, T>;
        if (sequency)
            return width == 1 ? plain_column<ordering::sequency, 1, T> : plain_column<ordering::sequency, 2, T>;
        return width == 1 ? plain_column<ordering::dyadic, 1, T> : plain_column<ordering::dyadic, 2, T>;
    case network::short_column:
        return order == ordering::natural ? short_column<ordering::natural, T>
            : sequency                    ? short_column<ordering::sequency, T>
                                          : short_column<ordering::dyadic, T>;
    default:
        break;
    }
#if defined(QUELT_VECTORS)
    static constexpr column_functions<T> narrow_functions = narrow::functions<T>();
#if defined(__x86_64__)
    static constexpr column_functions<T> wide_functions = wide::functions<T>();
    const column_functions<T>& f = plan.with == vectors::wide ? wide_functions : narrow_functions;
#else
    const column_functions<T>& f = narrow_functions;
#endif
    const int o = sequency ? 0 : 1;
    switch (plan.path) {
    case network::natural:
        return f.natural[width - 1];
    case network::turned:
        return (width == 2 ? f.turned_interleaved : f.turned)[o][plan.fetches_ahead ? 1 : 0];
    case network::relabelled:
        return width == 2 ? f.relabelled_interleaved[o] : f.relabelled[o][plan.tile == 32 ? 0 : 1][plan.run == 64 ? 0 : 1];
    case network::moving:
        return (width == 2 ? f.moving_interleaved : f.moving)[o];
    default:
        break;
    }
#endif
    return nullptr;
}

template column_function<double> column_for<double>(const column_plan&, ordering, int);
template column_function<float> column_for<float>(const column_plan&, ordering, int);

} // namespace quelt
