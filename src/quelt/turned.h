// Turned columns: natural order's network, in registers or into a buffer on the stack, its
// coefficients then turned on their side into their places in sequency or dyadic order.
#pragma once

#include "natural.h"
#include "plan.h"

#if defined(QUELT_VECTORS)
namespace quelt {

// ---- Short columns: natural order, then turned on their side --------------------------------------
//
// Up to 128 KiB a column and its coefficients stay in the first- and second-level caches, and the
// cheapest relabelling is none: natural order's fast network, whose nodes hold the relabelled network's values,
// then each coefficient moved to its place in registers. From memory, the same path reads and writes
// lines in order. With L lanes a vector, L = 2^l, and n = 2^k
// samples (k >= 2l), write a natural index as (a, b, c): a the top l bits, c the lowest l, b the mid =
// k - 2l bits between them. Dyadic order puts index (a, b, c) at position (rev c, rev b, rev a): the L
// vectors (a, b) of one b, turned on their side, are the vectors (rev c, rev b) of the result, if
// their rows are taken in the order a = rev j. Sequency order puts at position p what dyadic order
// puts at gray(p): result vector P is dyadic vector gray(P), its lanes taken in Gray code order and,
// where P is odd, in reverse. Taking the rows in the order a = rev gray(j) gives the Gray code order;
// the turned vectors whose P is odd (the parity of b and c together) then have their lanes reversed.
// Interleaved samples are the same with a sample for a lane: L is the samples a vector holds and
// the bits are the samples', while every address still counts values.

// The row a natural vector is taken from for lane j of the turned ones.
template <int lane_bits, ordering Order>
static constexpr int turned_row(int j)
{
    return reversed_bits(swaps_pairs(Order) ? j ^ (j >> 1) : j, lane_bits);
}

// The turned results whose lanes run backwards: in sequency order those whose P is odd, P's parity
// being that of c and of the block's b (odd_block) together.
template <int lanes, ordering Order, bool odd_block>
static constexpr unsigned reversed_results()
{
    unsigned flagged = 0;
    for (int c = 0; c < lanes; ++c)
        if (swaps_pairs(Order) && ((gray_inverse(c) & 1) != 0) != odd_block)
            flagged |= 1u << c;
    return flagged;
}

// The L vectors (rev_l gray j or rev_l j, b) of one block b, in w, turned and stored: result c at
// vector position (rev c, rev b) in dyadic order, and at the inverse Gray code of that in sequency
// order. `at` is where the block's results go among the 2^mid of each c: rev_mid(b) in dyadic order,
// gray_inverse(rev_mid b) in sequency order; a c of odd parity there takes every bit of it flipped.
// Interleaved samples (width 2) turn whole samples, L/2 of them a vector; a vector's place still
// counts its L values.
template <typename V, ordering Order, bool odd_block, int width = 1>
static QUELT_INLINE void store_turned(V* w, sample_of<V>* out, int mid, long long at)
{
    constexpr int lanes = vector_shape<V>::lanes, turned = lanes / width, lane_bits = bits_of(turned);
    turn_values<width, reversed_results<turned, Order, odd_block>()>(w);
    const long long flipped = at ^ ((1LL << mid) - 1);
#pragma GCC unroll 8
    for (int c = 0; c < turned; ++c) {
        const long long top = reversed_bits(c, lane_bits);
        const long long p = swaps_pairs(Order) ? gray_inverse(top) << mid | ((gray_inverse(c) & 1) != 0 ? flipped : at)
                                               : top << mid | at;
        store_lanes(out + lanes * p, w[c]);
    }
}

// The blocks of R natural vectors held in x, R = 2^(k-l), from block t on. In sequency order the
// blocks go in Gray code order, so that the parity of b, which decides the lane reversals, alternates
// and is known when the code is written.
template <typename V, ordering Order, int R, int t = 0>
static QUELT_INLINE void turned_registers(const V* x, sample_of<V>* out)
{
    constexpr int lanes = vector_shape<V>::lanes, lane_bits = bits_of(lanes);
    constexpr int mid = bits_of(R) - lane_bits, b = swaps_pairs(Order) ? t ^ (t >> 1) : t;
    constexpr long long at = swaps_pairs(Order) ? gray_inverse(reversed_bits(b, mid)) : reversed_bits(b, mid);
    V w[lanes];
#pragma GCC unroll 8
    for (int j = 0; j < lanes; ++j)
        w[j] = x[turned_row<lane_bits, Order>(j) * (R / lanes) + b];
    store_turned<V, Order, swaps_pairs(Order) && (t & 1) != 0>(w, out, mid, at);
    if constexpr (t + 1 < 1 << mid)
        turned_registers<V, Order, R, t + 1>(x, out);
}

// A column of R vectors, L <= R <= 8, in registers throughout: natural order's butterflies (with R
// vectors its whole network is one group), then turned. Eight samples in two vectors of four lanes
// are too few to turn: each result vector picks its lanes from the two directly.
template <typename V, ordering Order, int R>
static QUELT_INLINE void fwht_turned(const sample_of<V>* in, sample_of<V>* out)
{
    constexpr int lanes = vector_shape<V>::lanes;
    V x[R];
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_lanes(x[m], in + lanes * m);
    // Natural order's group of R vectors, as group_butterflies does it.
#pragma GCC unroll 4
    for (int m = 0; m < R; m += 2)
        lane_butterflies_up<1>(x[m], x[m + 1]);
    butterflies_up_unrolled<R>(x);
    if constexpr (R < lanes) {
        static_assert(R == 2 && lanes == 4, "eight samples");
        V low, high;
        eight_in_order<Order>(x[0], x[1], low, high);
        store_lanes(out, low);
        store_lanes(out + 4, high);
    } else
        turned_registers<V, Order, R>(x, out);
}

// The natural network's last step, fused with the turn. The step holds R rows h = n/R apart, R =
// 2^r >= L; once a group of R vectors (columns i to i + L - 1 of the rows) has its butterflies, its
// top l row bits are a and its other r - l the top bits of b, so it holds R/L whole blocks, which go
// to out from the registers: the buffer is read once less. The groups go in the order of their
// results' places, at = (g, q), q the low r - l bits: the group i = L rev(gray g) or L rev(g), and its
// block for q the one whose rev(b) is gray(at) or at. The stores then run through the result as a
// few ascending and descending streams, which the processor fetches ahead where the result is not in
// the caches. The parity of gray(at) is that of at, and g's lowest bit enters q's, so the groups go
// in pairs, even g then odd, and every lane reversal is known when the code is written.
template <int R, typename V, ordering Order, int odd_group, int width, int q = 0>
static QUELT_INLINE void store_group_turned(const V* x, sample_of<V>* out, int mid, long long at)
{
    constexpr int turned = vector_shape<V>::lanes / width, lane_bits = bits_of(turned), low = bits_of(R) - lane_bits;
    constexpr int top_of_low = low > 0 ? odd_group << (low - 1) : 0;
    constexpr int m = reversed_bits(swaps_pairs(Order) ? (q ^ (q >> 1) ^ top_of_low) : q, low);
    constexpr bool odd = swaps_pairs(Order) && ((low > 0 ? q : odd_group) & 1) != 0;
    V w[turned];
#pragma GCC unroll 8
    for (int j = 0; j < turned; ++j)
        w[j] = x[(turned_row<lane_bits, Order>(j) << low) | m];
    store_turned<V, Order, odd, width>(w, out, mid, at + q);
    if constexpr (q + 1 < 1 << low)
        store_group_turned<R, V, Order, odd_group, width, q + 1>(x, out, mid, at);
}

template <int R, typename V, ordering Order, bool butterflies, int odd_group, int width>
static QUELT_INLINE void group_turned(const sample_of<V>* natural, sample_of<V>* out, long long g, long long h,
    int mid, int group_bits)
{
    constexpr int lanes = vector_shape<V>::lanes, low = bits_of(R) - bits_of(lanes / width);
    const long long i = lanes * (bitreverse16(swaps_pairs(Order) ? g ^ (g >> 1) : g) >> (16 - group_bits));
    V x[R];
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_lanes(x[m], natural + i + m * h);
    if constexpr (butterflies)
        butterflies_up<R>(x);
    store_group_turned<R, V, Order, odd_group, width>(x, out, mid, g << low);
}

// Every group of a column of 2^k samples in `natural`, R rows apart, with the step's butterflies or,
// R = L, none: the column's natural coefficients turned as they stand. n > 8L leaves h > L, so there
// are at least two groups, and the groups go two at a time, even parity then odd, so that every
// lane reversal is known when the code is written.
//
// A group reads half a line of each row, and the group that reads the other half is the one whose
// column differs in the lowest bit, which the reversal makes the top bit of the group's number: g
// ^ G/2 in dyadic order, and g ^ (G - 1) in sequency order, where the Gray code spreads that bit
// down and so also flips the parity. A buffer larger than the first-level cache does not keep a
// line there between groups far apart in the order of the results' places, so its groups go in
// those pairs instead and every line is read whole once (the last step of 2^13 doubles then costs a
// tenth less); a smaller one keeps that order, whose stores run through the result in streams.
// In dyadic order the two groups of a pair store a multiple of a page apart, into one set of the
// first-level cache, a line for each turned lane of both groups: eight lines with four lanes, as
// many as a set of the smallest such caches holds, but sixteen with eight (singles in wide
// vectors), which no set holds. Those stores then cost more than reading every line twice, and
// such columns keep the streams. In sequency order the Gray code sends half of each group's lanes
// to the flipped places, and a pair's lines fall in two sets.
//
// k counts the column's values. Interleaved samples are turned as whole samples: the turn's index
// bits are the samples', one fewer, and its lanes half the vector's.
template <int R, typename V, ordering Order, bool butterflies, int width = 1>
static QUELT_INLINE void groups_turned(const sample_of<V>* natural, sample_of<V>* out, int k)
{
    constexpr int lane_bits = bits_of(vector_shape<V>::lanes), width_bits = bits_of(width);
    const int mid = k - width_bits - 2 * (lane_bits - width_bits), group_bits = k - bits_of(R) - lane_bits;
    const long long h = 1LL << (k - bits_of(R)), groups = 1LL << group_bits;
    // Every buffer larger than 4 KiB ends in a step of 8 rows; the other steps keep only the one
    // order's code.
    constexpr int pair_lines_in_a_set = 2 * vector_shape<V>::lanes / width;
    if constexpr (R == 8 && butterflies && (swaps_pairs(Order) || pair_lines_in_a_set <= 8)) {
        if (R * h * static_cast<long long>(sizeof(sample_of<V>)) > static_cast<long long>(processor_caches.first)) {
            // An odd t is the odd one of its pair.
            const long long partner = swaps_pairs(Order) ? groups - 1 : groups / 2;
            for (long long t = 0; t < groups / 2; ++t) {
                const long long even = (t & 1) != 0 ? t ^ partner : t;
                group_turned<R, V, Order, butterflies, 0, width>(natural, out, even, h, mid, group_bits);
                group_turned<R, V, Order, butterflies, 1, width>(natural, out, even ^ partner, h, mid, group_bits);
            }
            return;
        }
    }
    for (long long g = 0; g < groups; g += 2) {
        group_turned<R, V, Order, butterflies, 0, width>(natural, out, g, h, mid, group_bits);
        group_turned<R, V, Order, butterflies, 1, width>(natural, out, g + 1, h, mid, group_bits);
    }
}

// Columns from memory fetch their input ahead: the turned network's stores keep the processor from
// fetching far enough ahead by itself. The column a thread takes next, when its caller names it, is
// fetched during this one's last leaf, as the next leaf of the same column would be: without it every
// column's first leaf would wait for memory (doc/performance.md has the figures).
template <typename V, ordering Order, bool Ahead, int width = 1>
struct turned_into {
    static constexpr bool turns = true, fetches_ahead = Ahead;
    sample_of<V>* out;
    const sample_of<V>* next;

    template <int R>
    QUELT_INLINE void step(sample_of<V>* natural, long long h) const
    {
        constexpr int turned = vector_shape<V>::lanes / width;
        const int k = bits_of(R) + __builtin_ctzll(static_cast<unsigned long long>(h));
        if constexpr (R < turned) {
            // Too few rows to hold a block: the step in place, then the buffer turned as it stands.
            stages_up<R, V>(natural, R * h, h);
            groups_turned<turned, V, Order, false, width>(natural, out, k);
        } else
            groups_turned<R, V, Order, true, width>(natural, out, k);
    }
};


// More than 8 vectors: natural order's network into `natural`, a buffer of n samples aligned to lines
// (each of its lines is read whole by a pair of groups), its last step turned into out.
template <typename V, ordering Order, bool Ahead, int width = 1>
static QUELT_INLINE void fwht_turned_buffered(const sample_of<V>* in, sample_of<V>* natural, sample_of<V>* out,
    long long n, const sample_of<V>* next)
{
    fwht_lanes<V, width>(in, natural, width * n, turned_into<V, Order, Ahead, width>{out, next});
}

// A column of up to 8 vectors, n >= 8, turned in registers; false for a longer one, which goes
// through the buffer.
template <typename V, ordering Order>
static QUELT_INLINE bool turned_in_registers(const sample_of<V>* in, sample_of<V>* out, long long n)
{
    constexpr long long lanes = vector_shape<V>::lanes;
    if constexpr (lanes == 4) {
        if (n == 8)
            return fwht_turned<V, Order, 2>(in, out), true;
    }
    if constexpr (lanes <= 4) {
        if (n == 4 * lanes)
            return fwht_turned<V, Order, 4>(in, out), true;
    }
    if (n == 8 * lanes)
        return fwht_turned<V, Order, 8>(in, out), true;
    return false;
}

} // namespace quelt
#endif
