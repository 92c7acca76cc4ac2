// The moving passes: natural order's own passes, each node stored where sequency or dyadic order
// wants it, and the bit reversal done by exchanges within the steps.
#pragma once

#include "natural.h"
#include "plan.h"

#if defined(QUELT_VECTORS)
namespace quelt {

// ---- Long columns: natural order's passes, the reversal done on the way ---------------------------
//
// The relabelled network reads its input through the bit reversal, runs n/T samples apart, and on
// long columns that first pass costs several copies. The same coefficients come from natural
// order's passes, which read and write neighbouring samples, if each node moves as the network goes.
// Counted at natural positions, sequency order lets the two outputs of a stage of span 2^i change
// places wherever position bit i - 1 is set (the relabelled network's rule, read through the
// reversal), and dyadic order never. Both then need only the bit reversal of the positions:
// exchanging bits j and k-1-j for every j < (k-1)/2. A pass that does the stages of some high bits
// holds, in every tile of rows by neighbouring columns, the low bits they are exchanged with, so each
// pass above the middle exchanges its own bits' partners within its tiles once their stages are done.
// The values are untouched: only where each one is stored changes, and every node still adds and
// subtracts the natural network's two values, lower minus upper.

// What one step of R = 2^r stages, of spans 2^a up to 2^(a+r-1), does besides its butterflies.
// Register m's results go to the row at offset to[c][m] (sequency order's exchanges, c the position
// bit below the step's first span, at condition_bit, and the exchanges of bit-reversal partners that
// both lie among the step's rows); the columns go in stretches of one c. Then, in each tile of `tile`
// columns, the row bits whose partners are column bits change places with them: units of `unit`
// samples exchanged in pairs, from and to_place being their offsets in the tile. The last step's
// tiles of 8 by 8 do all of theirs in registers (reversed_tiles). Where the rows are not renamed and
// the condition bit is the highest of a row's columns, each half of a row has its own c (halves).
struct step_moves {
    bool plain, reversed_tiles, halves;
    long long h, tile, unit, group;
    int condition_bit;
    long long to[2][8];
    int exchanges;
    long long from[32], to_place[32];
};

// Filled in place: a copy of the whole description would be a call of memcpy, which the module
// does not import. Bits count values of sample_bytes, k of them; on interleaved samples (base 1)
// bit 0 is a sample's part, which takes no stage and no exchange, and the samples' bits are 1 ... k - 1.
static void describe_moves(step_moves& st, ordering order, int k, int a, int r, int sample_bytes, int base)
{
    st.h = 1LL << a;
    const int rows = 1 << r;
    const bool sequency = swaps_pairs(order);
    // Each row bit's partner among the row bits (or itself), and those whose partner is a column bit.
    int partner[3] = {0, 1, 2};
    int column_of[3] = {-1, -1, -1};
    int low = 64, high = -1;
    bool renamed = false;
    // Bits i and top - i are partners in the reversal.
    const int top = k - 1 + base;
    for (int t = 0; t < r; ++t) {
        const int i = a + t, j = top - i;
        if (j >= i)
            continue;
        if (j >= a) {
            partner[t] = j - a;
            partner[j - a] = t;
            renamed = true;
        } else {
            column_of[t] = j;
            low = j < low ? j : low;
            high = j > high ? j : high;
        }
    }
    // The bit below the first span, where the exchanges so far have put it.
    const int below = a - 1, its_partner = top - below;
    st.condition_bit = sequency && below >= base ? (its_partner < below ? its_partner : below) : 62;
    for (int c = 0; c < 2; ++c)
        for (int m = 0; m < rows; ++m) {
            const long long g = sequency ? gray_inverse_up(m, r, c) : m;
            long long d = 0;
            for (int t = 0; t < r; ++t)
                d |= ((g >> t) & 1) << partner[t];
            st.to[c][m] = d * st.h;
        }
    st.tile = high >= 0 ? 1LL << (high + 1) : st.h;
    st.unit = high >= 0 ? 1LL << low : 1;
    st.exchanges = 0;
    // The tiles' exchanges follow their butterflies in batches of columns whose rows take at most a
    // leaf's share of the first-level cache, so that they are still there.
    const long long batch_most = 1LL << bits_of(leaf_bytes() / static_cast<unsigned long long>(rows * sample_bytes));
    const long long batch = st.h < batch_most ? st.h : batch_most;
    st.group = st.tile > batch ? st.tile : batch;
    if (high >= 0) {
        const int units = 1 << (high - low + 1);
        for (int m = 0; m < rows; ++m)
            for (int u = 0; u < units; ++u) {
                int m2 = m, u2 = u;
                for (int t = 0; t < r; ++t)
                    if (column_of[t] >= 0) {
                        const int cb = column_of[t] - low;
                        m2 = (m2 & ~(1 << t)) | (((u >> cb) & 1) << t);
                        u2 = (u2 & ~(1 << cb)) | (((m >> t) & 1) << cb);
                    }
                if (m2 * units + u2 > m * units + u) {
                    st.from[st.exchanges] = m * st.h + u * st.unit;
                    st.to_place[st.exchanges] = m2 * st.h + u2 * st.unit;
                    ++st.exchanges;
                }
            }
    }
    st.plain = !sequency && !renamed && high < 0;
    st.halves = sequency && !renamed && high < 0 && st.condition_bit == below;
    st.reversed_tiles = r == 3 && low == base && high == base + 2;
}

// The butterflies between the column's last vector and the vectors at its offset in the other rows
// of its block, each register's results stored at its offset in `to`, where the column is laid out
// half a vector on: the one column of a step that takes a vector in halves.
template <int R, typename V>
static QUELT_INLINE void laid_column_up(sample_of<V>* rows, long long h, long long i, const long long* to,
    const column_layout<V>& layout)
{
    V x[R];
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_laid(x[m], rows + i + m * h, layout);
    butterflies_up<R>(x);
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        store_laid(rows + i + to[m], x[m], layout);
}

// The step's butterflies on `width` columns of R rows from column `at`, cut as row_skew says, each
// register's results stored in the rows that st.to gives for its columns' condition bit. The
// columns go in stretches of one condition bit each; a vector whose halves lie in two stretches
// stores each half to its own rows. The last `cut` columns are left to laid_column_up.
template <int R, typename V>
static QUELT_INLINE void columns_up(sample_of<V>* rows, long long width, long long at, const step_moves& st,
    long long cut = 0)
{
    const long long lanes = vector_shape<V>::lanes, h = st.h;
    const int bit = st.condition_bit;
    const long long stretch = bit < 62 && (1LL << bit) < width ? 1LL << bit : width;
    const long long skew = row_skew<V>(rows, width);
    V x[R];
    if constexpr (is_wide<V>()) {
        if (skew != 0) {
            load_row_ends<R>(x, rows, h, width, skew);
            butterflies_up<R>(x);
            store_row_ends<R>(rows, st.to[(at >> bit) & 1], st.to[((at + width - 1) >> bit) & 1], width, skew, x);
        }
    }
    for (long long c = 0; c < width; c += stretch) {
        long long to[R];
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            to[m] = st.to[((at + c) >> bit) & 1][m];
        vectors_up<R, V>(rows, h, c + skew, c + stretch - skew - (c + stretch == width ? cut : 0), to);
        if constexpr (is_wide<V>()) {
            if (skew != 0 && c + stretch < width) {
                const long long i = c + stretch - skew;
                const long long* const next = st.to[((at + c + stretch) >> bit) & 1];
#pragma GCC unroll 8
                for (int m = 0; m < R; ++m)
                    load_lanes(x[m], rows + i + m * h);
                butterflies_up<R>(x);
#pragma GCC unroll 8
                for (int m = 0; m < R; ++m)
                    store_halves(rows + i + to[m], rows + i + lanes / 2 + next[m], x[m]);
            }
        }
    }
}

// Where a step whose rows are not renamed stores its R registers' results, for the carry c: the
// rows of sequency order's exchanges, as describe_moves gives them, but known when compiled.
template <int R>
struct rows_exchanged {
    long long offset[R];
    QUELT_INLINE rows_exchanged(long long h, int carry)
    {
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            offset[m] = gray_inverse_up(m, bits_of(R), carry) * h;
    }
};

// The step's butterflies on R rows of h samples whose halves have c clear and set: every row a
// register's results go to is then known when the code is compiled, and one loop takes each half in
// turn. Done as columns_up does it, a first step of 32-sample rows would run loops of a few vectors,
// each with its rows read from the description, and cost nearly twice natural order's. A column of
// each half at once would put 2R lines into one set of the first-level cache wherever the halves lie
// a multiple of its way size apart (rows of 8 KiB of doubles), and the lines would evict each other.
// The set half's last `cut` columns are left to laid_column_up.
template <int R, typename V>
static QUELT_INLINE void halves_up(sample_of<V>* rows, long long h, long long skew, long long cut = 0)
{
    const long long lanes = vector_shape<V>::lanes, half = h / 2;
    const rows_exchanged<R> clear(h, 0), set(h, 1);
    V x[R];
    if constexpr (is_wide<V>()) {
        if (skew != 0) {
            load_row_ends<R>(x, rows, h, h, skew);
            butterflies_up<R>(x);
            store_row_ends<R>(rows, clear.offset, set.offset, h, skew, x);
            sample_of<V>* const middle = rows + half - skew;
            column_butterflies_up<R>(x, middle, h);
#pragma GCC unroll 8
            for (int m = 0; m < R; ++m)
                store_halves(middle + clear.offset[m], middle + lanes / 2 + set.offset[m], x[m]);
        }
    }
#pragma GCC unroll 2
    for (int c = 0; c < 2; ++c) {
        const long long* const to = c == 0 ? clear.offset : set.offset;
        const long long end = half - skew - (c == 1 ? cut : 0);
        for (long long i = skew; i < end; i += lanes) {
            sample_of<V>* const column = rows + c * half + i;
            column_butterflies_up<R>(x, column, h);
#pragma GCC unroll 8
            for (int m = 0; m < R; ++m)
                store_lanes(column + to[m], x[m]);
        }
    }
}

// The last step's tile, 8 rows of 8 samples (of `width` values) read at p, h apart, and stored at q,
// to_h apart: its butterflies, sequency order's exchanges (odd: the bit below the step's first span
// is set), then row bits and column bits exchanged, row t with column 2 - t, which turns the tile on
// its side with both its row and its column numbers reversed. Shift: q is half a vector, Shift
// samples, short of a vector's boundary, and each row is stored from there in whole vectors and
// halves, none across a line, its first Shift samples in the upper half of its last vector.
template <typename V, ordering Order, bool Odd, int width = 1, int Shift = 0>
static QUELT_INLINE void reversed_tile(const sample_of<V>* p, long long h, sample_of<V>* q, long long to_h)
{
    const int lanes = static_cast<int>(vector_shape<V>::lanes);
    constexpr int row_values = 8 * width, samples = static_cast<int>(vector_shape<V>::lanes) / width;
    alignas(64) sample_of<V> turned[8 * row_values];
#pragma GCC unroll 8
    for (int v = 0; v < row_values; v += lanes) {
        V x[8];
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m)
            load_lanes(x[m], p + m * h + v);
        butterflies_up<8>(x);
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m)
            store_lanes(turned + row_values * m + v, x[m]);
    }
    const sample_of<V>* row[8 + vector_shape<V>::lanes];
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m)
        row[reversed_bits(static_cast<int>(swaps_pairs(Order) ? gray_inverse_up(m, 3, Odd) : m), 3)] =
            turned + row_values * m;
    if constexpr (Shift != 0) {
#pragma GCC unroll 8
        for (int m = 0; m < lanes; ++m)
            row[8 + m] = row[m];
    }
#pragma GCC unroll 8
    for (int u = Shift; u < 8 + Shift; u += samples) {
        V y[8];
        runs_on_side<width>(row + u, y);
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) {
            sample_of<V>* const to = q + reversed_bits(t, 3) * to_h;
            if constexpr (is_wide<V>() && Shift != 0) {
                if (u + samples > 8) {
                    store_halves(to + width * u, to + width * (u + samples / 2 - 8), y[t]);
                    continue;
                }
            }
            store_lanes(to + width * u, y[t]);
        }
    }
}

template <typename V>
static QUELT_INLINE void exchange_units(sample_of<V>* tile, const step_moves& st)
{
    const long long lanes = vector_shape<V>::lanes;
    // Units shorter than a vector only come with the last step's tiles, which reversed_tile does.
    // A tile's last unit, whose row and column bits are all set, stays where it is: the column's
    // last vector, where it is laid out in halves, is never exchanged.
    for (int e = 0; e < st.exchanges; ++e) {
        sample_of<V>* const p = tile + st.from[e];
        sample_of<V>* const q = tile + st.to_place[e];
        for (long long o = 0; o < st.unit; o += lanes) {
            V x, y;
            load_lanes(x, p + o);
            load_lanes(y, q + o);
            store_lanes(p + o, y);
            store_lanes(q + o, x);
        }
    }
}

// One step on every block of R rows in [data, data + total). The last step, which reversed_tiles
// does, stores each tile where the column wants it (result), which differs from data where the
// column is laid out half a vector on; its tiles go in ascending order, so that each stores onto
// positions already read, but the first, whose stores land on the last tile's ends: that tile is
// read into `last` before any is stored.
template <int R, typename V, ordering Order, int width>
static QUELT_INLINE void step_moving(sample_of<V>* data, long long total, const step_moves& st,
    const column_layout<V>& layout)
{
    const long long lanes = vector_shape<V>::lanes, h = st.h;
    // Only wide vectors are ever laid out half a vector on.
    const bool ends = is_wide<V>() && data + total - lanes == layout.last;
    const long long cut = ends ? lanes : 0;
    // The last block's rows, whose last column takes the vector in halves.
    sample_of<V>* const last_rows = data + total - R * h;
    if (st.plain) {
        stages_up<R, V>(data, total, h, cut);
    } else if (R == 8 && st.reversed_tiles) {
        if constexpr (R == 8) {
            if (!ends) {
                for (long long base = 0; base < total; base += R * h)
                    for (long long c = 0; c < h; c += 8 * width) {
                        if (((c >> st.condition_bit) & 1) != 0)
                            reversed_tile<V, Order, true, width>(data + base + c, h, data + base + c, h);
                        else
                            reversed_tile<V, Order, false, width>(data + base + c, h, data + base + c, h);
                    }
                return;
            }
            // Half a vector, in samples.
            constexpr int shift = static_cast<int>(vector_shape<V>::lanes / (2 * width));
            constexpr long long row_values = 8 * width;
            const auto tile = [&](const sample_of<V>* p, long long from_h, long long c,
                                  sample_of<V>* q) QUELT_INLINE_LAMBDA {
                if (((c >> st.condition_bit) & 1) != 0)
                    reversed_tile<V, Order, true, width, shift>(p, from_h, q, h);
                else
                    reversed_tile<V, Order, false, width, shift>(p, from_h, q, h);
            };
            // The one block of the column's last step.
            sample_of<V>* const result = layout.front;
            alignas(64) sample_of<V> last[8 * row_values] = {};
#pragma GCC unroll 8
            for (int m = 0; m < 8; ++m)
#pragma GCC unroll 4
                for (long long v = 0; v < row_values; v += lanes) {
                    V x;
                    load_laid(x, data + m * h + h - row_values + v, layout);
                    store_lanes(last + row_values * m + v, x);
                }
            for (long long c = 0; c < h - row_values; c += row_values)
                tile(data + c, h, c, result + c);
            tile(last, row_values, h - row_values, result + h - row_values);
            return;
        }
    } else if (st.halves) {
        const long long skew = row_skew<V>(data, h);
        for (long long base = 0; base < total; base += R * h)
            halves_up<R, V>(data + base, h, skew, data + base == last_rows ? cut : 0);
    } else {
        for (long long base = 0; base < total; base += R * h) {
            sample_of<V>* const rows = data + base;
            for (long long g = 0; g < h; g += st.group) {
                const bool last = rows == last_rows && g + st.group == h;
                columns_up<R, V>(rows + g, st.group, g, st, last ? cut : 0);
                // Its units are exchanged once its last column is done.
                if (last && ends)
                    laid_column_up<R>(rows, h, h - lanes, st.to[((h - lanes) >> st.condition_bit) & 1], layout);
                if (st.exchanges != 0)
                    for (long long c = g; c < g + st.group; c += st.tile)
                        exchange_units<V>(rows + c, st);
            }
        }
        return;
    }
    // The plain and halved steps' last column, with the rows each register goes to in those steps.
    if (ends) {
        const rows_apart<R> apart(h);
        const rows_exchanged<R> set(h, 1);
        laid_column_up<R>(last_rows, h, h - lanes, st.plain ? apart.offset : set.offset, layout);
    }
}

// The whole network on n values, n / width samples, n >= moving_shortest, as fwht_lanes cuts it.
static const long long moving_shortest = 1LL << 12;
static_assert(2 * turned_least / sizeof(double) >= moving_shortest, "a column the plan gives the moving passes");

template <typename V, ordering Order, int width = 1>
static QUELT_INLINE void fwht_moving_lanes(const sample_of<V>* in, sample_of<V>* out, long long n)
{
    const long long lanes = vector_shape<V>::lanes;
    const int k = __builtin_ctzll(static_cast<unsigned long long>(n));
    const int first = __builtin_ctzll(static_cast<unsigned long long>(8 * lanes));
    const pass_plan plan = plan_passes<sample_of<V>>(first, k);
    step_moves moves[24];
    for (int s = 0; s < plan.steps; ++s)
        describe_moves(moves[s], Order, k, static_cast<int>(plan.end[s] - plan.radix_bits[s]),
            static_cast<int>(plan.radix_bits[s]), static_cast<int>(sizeof(sample_of<V>)), bits_of(width));

    // The last step puts a column laid out half a vector on back in place.
    const column_layout<V> layout =
        moves[plan.steps - 1].reversed_tiles ? layout_of<V>(out, n) : column_layout<V> {out, nullptr, out};
    sample_of<V>* const data = layout.base;
    const long long group = 1LL << first, leaf = 1LL << plan.leaf_bits;
    for (long long f = 0; f < n; f += leaf) {
        with_radix(group / lanes, [&](auto r) QUELT_INLINE_LAMBDA {
            constexpr int R = decltype(r)::value;
            if (!is_wide<V>() || layout.last == nullptr || f + leaf < n)
                return first_pass<R, V, width, Order>(in + f, data + f, leaf);
            first_pass<R, V, width, Order>(in + f, data + f, leaf - group);
            if constexpr (is_wide<V>())
                first_pass<R, V, width, Order, true>(in + n - group, data + n - group, group, &layout);
        });
        for (int s = 0; s < plan.steps; ++s) {
            const long long size = 1LL << plan.end[s];
            const bool in_leaf = s < plan.leaf_steps;
            if (!in_leaf && (f + leaf) % size != 0)
                break;
            sample_of<V>* const block = in_leaf ? data + f : data + f + leaf - size;
            with_radix(1LL << plan.radix_bits[s], [&](auto r) QUELT_INLINE_LAMBDA {
                step_moving<decltype(r)::value, V, Order, width>(block, in_leaf ? leaf : size, moves[s], layout);
            });
        }
    }
}

} // namespace quelt
#endif
