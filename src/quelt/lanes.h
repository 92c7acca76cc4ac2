// Every shuffle that depends on a vector's shape, one overload per vector type: the stages whose
// spans are shorter than a vector (up from natural positions, down from relabelled ones), the
// exchange of upper halves, the turn of L registers on their side and the runs of the first pass
// turned so. The networks call these and contain no picks of their own.
#pragma once

#include "plain.h"
#include "vectors.h"

#if defined(QUELT_VECTORS)
namespace quelt {

// The stages whose spans are shorter than a vector, smallest first, on two vectors at once. On
// interleaved samples (width 2) the stage of span 1 is left out: it would pair a real part with its
// own imaginary part. The picks keep every shuffle within the 16-byte halves of a wide vector where
// they can, which costs least.
template <int width, ordering Order = ordering::natural>
static QUELT_INLINE void lane_butterflies_up(lanes2& x, lanes2& y)
{
    if constexpr (width == 1)
        QUELT_LANE_STAGE(x, y, (0, 2), (1, 3), (0, 2), (1, 3));
}

// Four lanes, doubles in wide vectors or singles in narrow ones. In sequency order, at natural
// positions, the last stage also sends its lanes 1 and 3 where its exchanges put them. For wide
// vectors that is done in two picks: the sums and differences that stay together are first brought
// into one vector within each 16-byte half, which costs one cheap shuffle, and then the halves are
// put together as natural order puts them. Left to g++, the picks (0, 5, 4, 1) and (2, 7, 6, 3)
// cross the halves twice each, and the moving passes' first pass costs more. On interleaved samples
// the stage of span 2 is the samples' first, which exchanges nothing.
template <int width, ordering Order, typename V>
static QUELT_INLINE void lane_butterflies_up_four(V& x, V& y)
{
    if constexpr (width == 1) {
        if constexpr (is_wide<V>())
            QUELT_LANE_STAGE(x, y, (0, 4, 2, 6), (1, 5, 3, 7), (0, 4, 2, 6), (1, 5, 3, 7));
        else
            QUELT_LANE_STAGE(x, y, (0, 2, 4, 6), (1, 3, 5, 7), (0, 4, 1, 5), (2, 6, 3, 7));
    }
    if constexpr (width == 2) {
        QUELT_LANE_STAGE(x, y, (0, 1, 4, 5), (2, 3, 6, 7), (0, 1, 4, 5), (2, 3, 6, 7));
    } else if constexpr (is_wide<V>() && swaps_pairs(Order)) {
        const V lower = QUELT_SHUFFLE(x, y, 0, 1, 4, 5), upper = QUELT_SHUFFLE(x, y, 2, 3, 6, 7);
        const V sum = lower + upper, difference = lower - upper;
        const V kept = QUELT_SHUFFLE(sum, difference, 0, 5, 2, 7), sent = QUELT_SHUFFLE(sum, difference, 4, 1, 6, 3);
        x = QUELT_SHUFFLE(kept, sent, 0, 1, 4, 5);
        y = QUELT_SHUFFLE(kept, sent, 2, 3, 6, 7);
    } else {
        QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 1, 4, 5), (2, 3, 6, 7), (0, 1, 4, 5), (2, 3, 6, 7), (0, 5, 4, 1),
            (2, 7, 6, 3));
    }
}

template <int width, ordering Order = ordering::natural>
static QUELT_INLINE void lane_butterflies_up(lanes4f& x, lanes4f& y)
{
    lane_butterflies_up_four<width, Order>(x, y);
}

// The wide forms serve the AVX2 path, which only x86-64 has.
#if defined(__x86_64__)
template <int width, ordering Order = ordering::natural>
static QUELT_INLINE void lane_butterflies_up(lanes4& x, lanes4& y)
{
    lane_butterflies_up_four<width, Order>(x, y);
}

template <int width, ordering Order = ordering::natural>
static QUELT_INLINE void lane_butterflies_up(lanes8f& x, lanes8f& y)
{
    if constexpr (width == 1)
        QUELT_LANE_STAGE(x, y, (0, 2, 8, 10, 4, 6, 12, 14), (1, 3, 9, 11, 5, 7, 13, 15), (0, 8, 1, 9, 4, 12, 5, 13),
            (2, 10, 3, 11, 6, 14, 7, 15));
    QUELT_LANE_STAGE(x, y, (0, 1, 8, 9, 4, 5, 12, 13), (2, 3, 10, 11, 6, 7, 14, 15), (0, 1, 8, 9, 4, 5, 12, 13),
        (2, 3, 10, 11, 6, 7, 14, 15));
    // Interleaved samples' first stage is the one of span 2, so only span 4's own exchanges remain.
    if constexpr (width == 2)
        QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15),
            (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15), (0, 1, 10, 11, 8, 9, 2, 3),
            (4, 5, 14, 15, 12, 13, 6, 7));
    else
        QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15),
            (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15), (0, 3, 10, 9, 8, 11, 2, 1),
            (4, 7, 14, 13, 12, 15, 6, 5));
}
#endif

// The upper half of the lanes of x and y change places: the exchange of the first stage between
// vectors, whose bit below is the lanes' highest.
static QUELT_INLINE void exchange_upper_lanes(lanes2& x, lanes2& y)
{
    const lanes2 a = QUELT_SHUFFLE(x, y, 0, 3), b = QUELT_SHUFFLE(x, y, 2, 1);
    x = a;
    y = b;
}

static QUELT_INLINE void exchange_upper_lanes(lanes4f& x, lanes4f& y)
{
    const lanes4f a = QUELT_SHUFFLE(x, y, 0, 1, 6, 7), b = QUELT_SHUFFLE(x, y, 4, 5, 2, 3);
    x = a;
    y = b;
}

#if defined(__x86_64__)
static QUELT_INLINE void exchange_upper_lanes(lanes4& x, lanes4& y)
{
    const lanes4 a = QUELT_SHUFFLE(x, y, 0, 1, 6, 7), b = QUELT_SHUFFLE(x, y, 4, 5, 2, 3);
    x = a;
    y = b;
}

static QUELT_INLINE void exchange_upper_lanes(lanes8f& x, lanes8f& y)
{
    const lanes8f a = QUELT_SHUFFLE(x, y, 0, 1, 2, 3, 12, 13, 14, 15), b = QUELT_SHUFFLE(x, y, 8, 9, 10, 11, 4, 5, 6, 7);
    x = a;
    y = b;
}
#endif

// The spans within the vectors, widest first, on two vectors of neighbouring positions; on
// interleaved samples (width 2) without the last, of span 1. In sequency order a pair's outputs change
// places where the position bit above the pair's is set: at the widest span in the second vector,
// below it in every other stretch of lanes. Each stage has its picks back in place, and in sequency
// order its picks with those pairs' outputs exchanged.

template <int width, ordering Order>
static QUELT_INLINE void lane_butterflies_down(lanes2& x, lanes2& y)
{
    if constexpr (width == 1)
        QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 2), (1, 3), (0, 2), (1, 3), (0, 2), (3, 1));
}

// Four lanes, doubles in wide vectors or singles in narrow ones: span 2 takes the same picks in both,
// span 1 those that each one's shuffles take best.
template <int width, ordering Order, typename V>
static QUELT_INLINE void lane_butterflies_down_four(V& x, V& y)
{
    QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 1, 4, 5), (2, 3, 6, 7), (0, 1, 4, 5), (2, 3, 6, 7), (0, 1, 4, 5), (6, 7, 2, 3));
    if constexpr (width == 2)
        return;
    else if constexpr (is_wide<V>())
        QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 4, 2, 6), (1, 5, 3, 7), (0, 4, 2, 6), (1, 5, 3, 7), (0, 4, 6, 2),
            (1, 5, 7, 3));
    else
        QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 2, 4, 6), (1, 3, 5, 7), (0, 4, 1, 5), (2, 6, 3, 7), (0, 4, 5, 1),
            (2, 6, 7, 3));
}

template <int width, ordering Order>
static QUELT_INLINE void lane_butterflies_down(lanes4f& x, lanes4f& y)
{
    lane_butterflies_down_four<width, Order>(x, y);
}

#if defined(__x86_64__)
template <int width, ordering Order>
static QUELT_INLINE void lane_butterflies_down(lanes4& x, lanes4& y)
{
    lane_butterflies_down_four<width, Order>(x, y);
}

template <int width, ordering Order>
static QUELT_INLINE void lane_butterflies_down(lanes8f& x, lanes8f& y)
{
    QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15),
        (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15), (0, 1, 2, 3, 8, 9, 10, 11),
        (12, 13, 14, 15, 4, 5, 6, 7));
    QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 1, 8, 9, 4, 5, 12, 13), (2, 3, 10, 11, 6, 7, 14, 15),
        (0, 1, 8, 9, 4, 5, 12, 13), (2, 3, 10, 11, 6, 7, 14, 15), (0, 1, 8, 9, 12, 13, 4, 5),
        (2, 3, 10, 11, 14, 15, 6, 7));
    if constexpr (width == 1)
        QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 2, 8, 10, 4, 6, 12, 14), (1, 3, 9, 11, 5, 7, 13, 15),
            (0, 8, 1, 9, 4, 12, 5, 13), (2, 10, 3, 11, 6, 14, 7, 15), (0, 8, 9, 1, 4, 12, 13, 5),
            (2, 10, 11, 3, 6, 14, 15, 7));
}
#endif

// L registers turned on their side: lane c of w[j] becomes lane j of w[c]. The results flagged in
// Reversed then have their lanes in reverse order; two lanes reverse in the same shuffle.
template <unsigned Reversed>
static QUELT_INLINE void turn_lanes(lanes2* w)
{
    const lanes2 a = w[0], b = w[1];
    if constexpr ((Reversed & 1) != 0)
        w[0] = QUELT_SHUFFLE(b, a, 0, 2);
    else
        w[0] = QUELT_SHUFFLE(a, b, 0, 2);
    if constexpr ((Reversed & 2) != 0)
        w[1] = QUELT_SHUFFLE(b, a, 1, 3);
    else
        w[1] = QUELT_SHUFFLE(a, b, 1, 3);
}

// Lane reversal of the flagged results, after the turn.
template <unsigned Reversed, typename V>
static QUELT_INLINE void reverse_lanes(V* w)
{
    const int lanes = vector_shape<V>::lanes;
#pragma GCC unroll 8
    for (int c = 0; c < lanes; ++c)
        if (((Reversed >> c) & 1) != 0) {
            if constexpr (lanes == 4)
                w[c] = QUELT_SHUFFLE(w[c], w[c], 3, 2, 1, 0);
            else
                w[c] = QUELT_SHUFFLE(w[c], w[c], 7, 6, 5, 4, 3, 2, 1, 0);
        }
}

// Wide doubles: pairs within the 16-byte halves first, then the halves.
template <unsigned Reversed>
static QUELT_INLINE void turn_lanes(lanes4* w)
{
    const lanes4 low01 = QUELT_SHUFFLE(w[0], w[1], 0, 4, 2, 6), high01 = QUELT_SHUFFLE(w[0], w[1], 1, 5, 3, 7);
    const lanes4 low23 = QUELT_SHUFFLE(w[2], w[3], 0, 4, 2, 6), high23 = QUELT_SHUFFLE(w[2], w[3], 1, 5, 3, 7);
    w[0] = QUELT_SHUFFLE(low01, low23, 0, 1, 4, 5);
    w[1] = QUELT_SHUFFLE(high01, high23, 0, 1, 4, 5);
    w[2] = QUELT_SHUFFLE(low01, low23, 2, 3, 6, 7);
    w[3] = QUELT_SHUFFLE(high01, high23, 2, 3, 6, 7);
    reverse_lanes<Reversed>(w);
}

// Narrow singles: lanes interleaved, then pairs of lanes, the shuffles SSE and Advanced SIMD have.
template <unsigned Reversed>
static QUELT_INLINE void turn_lanes(lanes4f* w)
{
    const lanes4f low01 = QUELT_SHUFFLE(w[0], w[1], 0, 4, 1, 5), high01 = QUELT_SHUFFLE(w[0], w[1], 2, 6, 3, 7);
    const lanes4f low23 = QUELT_SHUFFLE(w[2], w[3], 0, 4, 1, 5), high23 = QUELT_SHUFFLE(w[2], w[3], 2, 6, 3, 7);
    w[0] = QUELT_SHUFFLE(low01, low23, 0, 1, 4, 5);
    w[1] = QUELT_SHUFFLE(low01, low23, 2, 3, 6, 7);
    w[2] = QUELT_SHUFFLE(high01, high23, 0, 1, 4, 5);
    w[3] = QUELT_SHUFFLE(high01, high23, 2, 3, 6, 7);
    reverse_lanes<Reversed>(w);
}

// Wide singles: lanes interleaved and pairs of lanes within the halves, then the halves.
template <unsigned Reversed>
static QUELT_INLINE void turn_lanes(lanes8f* w)
{
    lanes8f pairs[8], quads[8];
#pragma GCC unroll 4
    for (int m = 0; m < 8; m += 2) {
        pairs[m] = QUELT_SHUFFLE(w[m], w[m + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        pairs[m + 1] = QUELT_SHUFFLE(w[m], w[m + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
#pragma GCC unroll 2
    for (int m = 0; m < 8; m += 4) {
        quads[m] = QUELT_SHUFFLE(pairs[m], pairs[m + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        quads[m + 1] = QUELT_SHUFFLE(pairs[m], pairs[m + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        quads[m + 2] = QUELT_SHUFFLE(pairs[m + 1], pairs[m + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        quads[m + 3] = QUELT_SHUFFLE(pairs[m + 1], pairs[m + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        w[c] = QUELT_SHUFFLE(quads[c], quads[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        w[c + 4] = QUELT_SHUFFLE(quads[c], quads[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
    reverse_lanes<Reversed>(w);
}

// The same turn on interleaved complex samples, a sample (two lanes, real part first) taken as one:
// sample c of w[j] becomes sample j of w[c], and the flagged results have their samples, not their
// lanes, in reverse order. A narrow vector of doubles holds one sample, which stays where it is.
template <unsigned Reversed>
static QUELT_INLINE void turn_samples(lanes2*)
{
}

// Two samples a vector: the halves of the two vectors exchanged, a flagged result's taken the other
// way round.
template <unsigned Reversed, typename V>
static QUELT_INLINE void turn_two_samples(V* w)
{
    const V a = w[0], b = w[1];
    if constexpr ((Reversed & 1) != 0)
        w[0] = QUELT_SHUFFLE(a, b, 4, 5, 0, 1);
    else
        w[0] = QUELT_SHUFFLE(a, b, 0, 1, 4, 5);
    if constexpr ((Reversed & 2) != 0)
        w[1] = QUELT_SHUFFLE(a, b, 6, 7, 2, 3);
    else
        w[1] = QUELT_SHUFFLE(a, b, 2, 3, 6, 7);
}

template <unsigned Reversed>
static QUELT_INLINE void turn_samples(lanes4f* w)
{
    turn_two_samples<Reversed>(w);
}

#if defined(__x86_64__)
template <unsigned Reversed>
static QUELT_INLINE void turn_samples(lanes4* w)
{
    turn_two_samples<Reversed>(w);
}

// Four samples a vector: samples interleaved within the halves, then the halves.
template <unsigned Reversed>
static QUELT_INLINE void turn_samples(lanes8f* w)
{
    const lanes8f low01 = QUELT_SHUFFLE(w[0], w[1], 0, 1, 8, 9, 4, 5, 12, 13);
    const lanes8f high01 = QUELT_SHUFFLE(w[0], w[1], 2, 3, 10, 11, 6, 7, 14, 15);
    const lanes8f low23 = QUELT_SHUFFLE(w[2], w[3], 0, 1, 8, 9, 4, 5, 12, 13);
    const lanes8f high23 = QUELT_SHUFFLE(w[2], w[3], 2, 3, 10, 11, 6, 7, 14, 15);
    w[0] = QUELT_SHUFFLE(low01, low23, 0, 1, 2, 3, 8, 9, 10, 11);
    w[1] = QUELT_SHUFFLE(high01, high23, 0, 1, 2, 3, 8, 9, 10, 11);
    w[2] = QUELT_SHUFFLE(low01, low23, 4, 5, 6, 7, 12, 13, 14, 15);
    w[3] = QUELT_SHUFFLE(high01, high23, 4, 5, 6, 7, 12, 13, 14, 15);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
        if (((Reversed >> c) & 1) != 0)
            w[c] = QUELT_SHUFFLE(w[c], w[c], 6, 7, 4, 5, 2, 3, 0, 1);
}
#endif

// The turn of samples of `width` values: lanes for real samples, pairs of lanes for interleaved ones.
template <int width, unsigned Reversed, typename V>
static QUELT_INLINE void turn_values(V* w)
{
    if constexpr (width == 1)
        turn_lanes<Reversed>(w);
    else
        turn_samples<Reversed>(w);
}

// Runs of 8 samples of `width` values turned on their side, one run per sample of a vector: sample s
// of y[t] is sample t of run[s]. Every register then holds one offset of several runs, in the order
// of their positions. Each group of runs a vector holds is read whole before it is turned, so that
// every line read is done with at once.
template <int width, typename V>
static QUELT_INLINE void runs_on_side(const sample_of<V>* const* run, V* y)
{
    constexpr int samples = static_cast<int>(vector_shape<V>::lanes) / width;
#pragma GCC unroll 8
    for (int t = 0; t < 8; t += samples) {
#pragma GCC unroll 8
        for (int s = 0; s < samples; ++s)
            load_lanes(y[t + s], run[s] + width * t);
        turn_values<width, 0>(y + t);
    }
}

// Eight samples in two four-lane vectors, each picked straight to its place: position p takes natural
// coefficient rev_3(p) in dyadic order, rev_3(gray(p)) in sequency order.
template <ordering Order, typename V>
static QUELT_INLINE void eight_in_order(const V& x, const V& y, V& low, V& high)
{
    constexpr bool sequency = swaps_pairs(Order);
#define QUELT_EIGHT(p) reversed_bits(sequency ? (p) ^ ((p) >> 1) : (p), 3)
    low = QUELT_SHUFFLE(x, y, QUELT_EIGHT(0), QUELT_EIGHT(1), QUELT_EIGHT(2), QUELT_EIGHT(3));
    high = QUELT_SHUFFLE(x, y, QUELT_EIGHT(4), QUELT_EIGHT(5), QUELT_EIGHT(6), QUELT_EIGHT(7));
#undef QUELT_EIGHT
}

} // namespace quelt
#endif
