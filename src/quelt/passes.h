// The passes: rows of a block as the registers take them, a row's ends in one wide vector where a
// host's offset would split its vectors across lines, and the plan that cuts the stages after the
// first pass into steps of two or three, leaves first.
#pragma once

#include "interface.h"
#include "vectors.h"

#if defined(QUELT_VECTORS)
namespace quelt {

// The vectors at p of R rows h apart, into x and back.
template <int R, typename V>
static QUELT_INLINE void load_rows(V* x, const sample_of<V>* p, long long h)
{
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_lanes(x[m], p + m * h);
}

template <int R, typename V>
static QUELT_INLINE void store_rows(sample_of<V>* p, long long h, const V* x)
{
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        store_lanes(p + m * h, x[m]);
}

// Where R rows h apart begin.
template <int R>
struct rows_apart {
    long long offset[R];
    explicit QUELT_INLINE rows_apart(long long h)
    {
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            offset[m] = m * h;
    }
};

// The first and last half vectors of R rows of `width` samples, h apart, in one register a row, as
// a row cut skew samples in travels; and back, each row's halves to the rows low and high give.
// Only wide vectors, which only x86-64 has, are ever cut so.
template <int R, typename V>
static QUELT_INLINE void load_row_ends(V* x, const sample_of<V>* rows, long long h, long long width, long long skew)
{
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_halves(x[m], rows + m * h, rows + m * h + width - skew);
}

template <int R, typename V>
static QUELT_INLINE void store_row_ends(sample_of<V>* rows, const long long* low, const long long* high,
    long long width, long long skew, const V* x)
{
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        store_halves(rows + low[m], rows + high[m] + width - skew, x[m]);
}



// Hosts hand out long arrays 16 bytes past a 32-byte boundary, and there every other wide vector
// would straddle two cache lines, which costs much of the speed. Rows of such a block are then
// read as vectors that begin half a vector in, and each row's first and last half vectors travel
// together in one vector: the lanes still pair the same samples, only the rows are cut differently.
template <typename V>
static QUELT_INLINE long long row_skew(const sample_of<V>* block, long long h)
{
    const long long lanes = vector_shape<V>::lanes;
    const bool straddles = is_wide<V>() && (reinterpret_cast<unsigned long long>(block) & 31) == 16;
    return straddles && h >= 2 * lanes ? lanes / 2 : 0;
}

// Where a network that stores its nodes in a scattered order keeps a column while it works on it
// in place. On a column a host put 16 bytes past a 32-byte boundary, cut rows alone leave every
// store of the first pass, and every vector those networks exchange, across two lines. Such a column
// is kept half a vector on instead: position p at out + lanes/2 + p, its last half vector's
// positions at the array's first lanes/2 samples. Every vector then lies within a line but the
// column's last, which is read and written in halves at the array's two ends (`last` and `front`);
// the network's last pass stores every position where the column wants it.
template <typename V>
struct column_layout {
    sample_of<V>* base;
    sample_of<V>* last;
    sample_of<V>* front;
};

template <typename V>
static QUELT_INLINE column_layout<V> layout_of(sample_of<V>* out, long long n)
{
    const long long lanes = vector_shape<V>::lanes;
    if (is_wide<V>() && (reinterpret_cast<unsigned long long>(out) & 31) == 16)
        return {out + lanes / 2, out + n - lanes / 2, out};
    return {out, nullptr, out};
}

// The vector at p of a column so laid out, which may be the one in halves; and back.
template <typename V>
static QUELT_INLINE void load_laid(V& v, const sample_of<V>* p, const column_layout<V>& layout)
{
    if constexpr (is_wide<V>()) {
        if (p == layout.last)
            return load_halves(v, p, layout.front);
    }
    load_lanes(v, p);
}

template <typename V>
static QUELT_INLINE void store_laid(sample_of<V>* p, const V& v, const column_layout<V>& layout)
{
    if constexpr (is_wide<V>()) {
        if (p == layout.last)
            return store_halves(p, layout.front, v);
    }
    store_lanes(p, v);
}

// How both networks cut their stages after the first pass, and the radix of each pass.
//
// The stages that take blocks of 2^low up to 2^high samples go in steps of three, or of two where the
// count needs it; the twos go where the blocks are smallest and a pass is cheapest. Blocks of up to
// half the processor's first-level data cache (16 KiB of 32 KiB: 2^11 doubles or 2^12 singles) are the
// leaves and are done whole, one after another: a leaf's step reads and writes the leaf in place, and
// the other half holds the input the first pass reads and what the hardware fetches ahead. Every
// larger block gets its step while it is still in the nearest cache that holds it. Step s takes
// blocks of 2^end[s] samples, each made of 2^radix_bits[s] blocks of the step below.
struct pass_plan {
    int steps;
    long long end[64];
    long long radix_bits[64];
    // The steps 0 ... leaf_steps - 1 fit a leaf of 2^leaf_bits samples.
    int leaf_steps;
    long long leaf_bits;
};

static QUELT_INLINE unsigned long long leaf_bytes()
{
    return processor_caches.first / 2;
}

template <typename T>
static QUELT_INLINE pass_plan plan_passes(long long low, long long high)
{
    const long long leaf_most = bits_of(leaf_bytes() / sizeof(T));
    pass_plan plan;
    plan.steps = 0;
    const long long rest = high - low;
    int twos = rest % 3 == 1 ? 2 : rest % 3 == 2 ? 1 : 0;
    for (long long done = low; done < high; ++plan.steps) {
        long long step = twos > 0 ? 2 : 3;
        if (twos > 0)
            --twos;
        if (step > high - done)
            step = high - done;
        done += step;
        plan.end[plan.steps] = done;
        plan.radix_bits[plan.steps] = step;
    }
    plan.leaf_steps = 0;
    plan.leaf_bits = low;
    while (plan.leaf_steps < plan.steps && plan.end[plan.leaf_steps] <= leaf_most)
        plan.leaf_bits = plan.end[plan.leaf_steps++];
    return plan;
}

template <int R>
struct radix {
    static const int value = R;
};

// Runs pass with the radix (2, 4 or 8 registers) as a constant: the register loops unroll.
template <typename Pass>
static QUELT_INLINE void with_radix(long long registers, const Pass& pass)
{
    if (registers == 8)
        pass(radix<8>());
    else if (registers == 4)
        pass(radix<4>());
    else
        pass(radix<2>());
}

} // namespace quelt
#endif
