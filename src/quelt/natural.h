// Natural order's network in vectors: the first pass through the stages within a vector and three
// more, then the planned steps between registers, leaves first, each larger block as soon as its
// last leaf is done.
#pragma once

#include "lanes.h"
#include "passes.h"

#if defined(QUELT_VECTORS)
namespace quelt {

// log2(R) stages between R vectors whose samples lie one span apart, smallest span first.
template <int R, typename V>
static QUELT_INLINE void butterflies_up(V* x)
{
#pragma GCC unroll 8
    for (int d = 1; d < R; d *= 2) {
#pragma GCC unroll 8
        for (int lower = 0; lower < R; lower += 2 * d) {
#pragma GCC unroll 8
            for (int m = lower; m < lower + d; ++m) {
                const V a = x[m];
                const V b = x[m + d];
                x[m] = a + b;
                // a - b, never -(b - a): for equal a and b the latter would give -0 instead of +0.
                x[m + d] = a - b;
            }
        }
    }
}

// The same stages, one function a stage, for code that no loop holds: there g++ leaves the loop over
// the spans above rolled, and the registers would live on the stack. (Inside a pass's loop that one
// unrolls, and the passes keep it.)
template <int R, typename V, int S = 0>
static QUELT_INLINE void butterflies_up_unrolled(V* x)
{
    if constexpr ((1 << S) < R) {
        const int d = 1 << S;
#pragma GCC unroll 8
        for (int i = 0; i < R / 2; ++i) {
            const int m = (i >> S << (S + 1)) | (i & (d - 1));
            const V a = x[m];
            const V b = x[m + d];
            x[m] = a + b;
            x[m + d] = a - b;
        }
        butterflies_up_unrolled<R, V, S + 1>(x);
    }
}


// v with bit b replaced by the exclusive or of bits b and below of v, bit 0 first taking carry:
// where the exchanges of consecutive stages send a node.
static constexpr long long gray_inverse_up(long long v, int bits, int carry)
{
    long long result = 0;
    int below = carry;
    for (int b = 0; b < bits; ++b) {
        below ^= static_cast<int>((v >> b) & 1);
        result |= static_cast<long long>(below) << b;
    }
    return result;
}

// The stages within a group of R >= 2 vectors of neighbouring samples: spans 1 (width for
// interleaved samples) up to R * lanes / 2, counted in values. In sequency order, for the moving
// passes, each node's exchanges follow its stages: those within the vectors in the last stage's
// picks, then the first between vectors (whose bit below is the lanes' highest), and the others only
// choose where each register is stored, group_position. A narrow vector of doubles holds one
// interleaved sample, and there the first stage between vectors is the samples' first, which
// exchanges nothing.
template <int R, typename V, int width, ordering Order>
static QUELT_INLINE void group_butterflies(V* x)
{
#pragma GCC unroll 4
    for (int m = 0; m < R; m += 2)
        lane_butterflies_up<width, Order>(x[m], x[m + 1]);
    butterflies_up<R>(x);
    if constexpr (swaps_pairs(Order) && vector_shape<V>::lanes > width) {
#pragma GCC unroll 4
        for (int m = 0; m < R; m += 2)
            exchange_upper_lanes(x[m], x[m + 1]);
    }
}

template <int R, ordering Order>
static constexpr long long group_position(int m)
{
    return swaps_pairs(Order) ? gray_inverse_up(m, bits_of(R), 0) : m;
}

// The first pass, from the input into the output, on groups of R vectors. Laid: the output is a
// column laid out half a vector on, whose last vector the groups may hold.
template <int R, typename V, int width, ordering Order = ordering::natural, bool Laid = false>
static QUELT_INLINE void first_pass(const sample_of<V>* in, sample_of<V>* out, long long size,
    const column_layout<V>* layout = nullptr)
{
    const long long lanes = vector_shape<V>::lanes;
    for (long long i = 0; i < size; i += R * lanes) {
        V x[R];
        load_rows<R>(x, in + i, lanes);
        group_butterflies<R, V, width, Order>(x);
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            if constexpr (Laid)
                store_laid(out + i + group_position<R, Order>(m) * lanes, x[m], *layout);
            else
                store_lanes(out + i + group_position<R, Order>(m) * lanes, x[m]);
    }
}

// The butterflies between R rows h apart on the vector at `column` of each, into x.
template <int R, typename V>
static QUELT_INLINE void column_butterflies_up(V* x, const sample_of<V>* column, long long h)
{
    load_rows<R>(x, column, h);
    butterflies_up<R>(x);
}

// The butterflies between R rows h apart, on the vectors from column `first` up to `last`; each
// register's results are stored at its row's offset in `to`.
template <int R, typename V>
static QUELT_INLINE void vectors_up(sample_of<V>* rows, long long h, long long first, long long last, const long long* to)
{
    const long long lanes = vector_shape<V>::lanes;
    V x[R];
    for (long long i = first; i < last; i += lanes) {
        column_butterflies_up<R>(x, rows + i, h);
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            store_lanes(rows + i + to[m], x[m]);
    }
}

// Spans h, 2h, ..., (R/2)h in place over size samples (h at least a vector), R registers at a time:
// each register holds the same lanes of R rows of h samples. The last block's last `cut` columns are
// left to the caller.
template <int R, typename V>
static QUELT_INLINE void stages_up(sample_of<V>* data, long long size, long long h, long long cut = 0)
{
    const long long skew = row_skew<V>(data, h);
    for (long long base = 0; base < size; base += R * h) {
        V x[R];
        if constexpr (is_wide<V>()) {
            if (skew != 0) {
                load_row_ends<R>(x, data + base, h, h, skew);
                butterflies_up<R>(x);
                const rows_apart<R> rows(h);
                store_row_ends<R>(data + base, rows.offset, rows.offset, h, skew, x);
            }
        }
        const rows_apart<R> rows(h);
        vectors_up<R, V>(data + base, h, skew, h - skew - (base + R * h == size ? cut : 0), rows.offset);
    }
}

// How the natural network ends: its last step stores its values in place, like every other. Nor
// does it fetch its input ahead of the first pass; that costs a little in the caches.
struct stays_in_place {
    static constexpr bool turns = false, fetches_ahead = false;
};

// The whole natural network with vectors of V, for n values of at least two vectors, n / width
// samples. The first pass takes the samples from the input through the stages within a vector and
// three more; the later stages run as planned, smallest blocks first. A `Last` that turns takes the
// last step's R rows h apart in out, n = R h, and does that step itself; one that fetches ahead has
// the processor fetch each leaf's input while the leaf before it is worked on, and during the last
// leaf the first leaf of its `next` input, where the caller has one.
template <typename V, int width = 1, typename Last = stays_in_place>
static QUELT_INLINE void fwht_lanes(const sample_of<V>* in, sample_of<V>* out, long long n, const Last& last = Last())
{
    const long long lanes = vector_shape<V>::lanes;
    const long long k = __builtin_ctzll(static_cast<unsigned long long>(n));
    long long first = __builtin_ctzll(static_cast<unsigned long long>(8 * lanes));
    if (first > k)
        first = k;
    // One stage alone would cost a whole pass; the first pass does one stage less instead.
    if (k - first == 1 && (1LL << (first - 1)) >= 2 * lanes)
        --first;
    const pass_plan plan = plan_passes<sample_of<V>>(first, k);

    const long long group = 1LL << first, leaf = 1LL << plan.leaf_bits;
    for (long long f = 0; f < n; f += leaf) {
        if constexpr (Last::fetches_ahead) {
            const sample_of<V>* const ahead = f + leaf < n ? in + f + leaf : last.next;
            if (ahead != nullptr)
                for (long long line = 0; line < leaf; line += 64 / static_cast<long long>(sizeof(sample_of<V>)))
                    __builtin_prefetch(ahead + line, 0, 3);
        }
        with_radix(group / lanes, [&](auto r) QUELT_INLINE_LAMBDA {
            first_pass<decltype(r)::value, V, width>(in + f, out + f, leaf);
        });
        for (int s = 0; s < plan.steps; ++s) {
            const long long size = 1LL << plan.end[s], below = size >> plan.radix_bits[s];
            // A step beyond the leaf runs on its block once the block's last leaf is done.
            const bool in_leaf = s < plan.leaf_steps;
            if (!in_leaf && (f + leaf) % size != 0)
                break;
            sample_of<V>* const block = in_leaf ? out + f : out + f + leaf - size;
            with_radix(1LL << plan.radix_bits[s], [&](auto r) QUELT_INLINE_LAMBDA {
                if constexpr (Last::turns) {
                    if (s + 1 == plan.steps)
                        return last.template step<decltype(r)::value>(block, below);
                }
                stages_up<decltype(r)::value, V>(block, in_leaf ? leaf : size, below);
            });
        }
    }
}

} // namespace quelt
#endif
