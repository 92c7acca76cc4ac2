// The relabelled network in vectors, which gives sequency and dyadic order: natural order's nodes
// stored at bit-reversed positions, the first pass reading runs of the input through the reversal,
// the later passes from the widest span down.
#pragma once

#include "natural.h"
#include "plan.h"

#if defined(QUELT_VECTORS)
namespace quelt {

// Stages from the widest span of a step down to its narrowest, on R vectors whose samples lie one
// narrowest span apart. In sequency order a pair's outputs change places where the position bit above
// the pair's is set: for the widest span of the step that is the bit that tells odd blocks from even
// ones (odd), for the others a bit of the register's own number.
template <int R, typename V, ordering Order, bool odd>
static QUELT_INLINE void butterflies_down(V* x)
{
#pragma GCC unroll 8
    for (int d = R / 2; d >= 1; d /= 2) {
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m) {
            if ((m & d) != 0)
                continue;
            const V a = x[m];
            const V b = x[m + d];
            const bool swapped = swaps_pairs(Order) && (2 * d == R ? odd : (m & 2 * d) != 0);
            if (swapped) {
                x[m] = a - b;
                x[m + d] = a + b;
            } else {
                x[m] = a + b;
                x[m + d] = a - b;
            }
        }
    }
}

// One step on a block: spans R/2 * h down to h, R rows of h samples (h at least 8), the same lanes
// of every row in one register each, the rows cut as row_skew says. The column's last block, laid
// out half a vector on, has its last row's last vector in halves.
template <int R, typename V, ordering Order, bool odd, bool Laid>
static QUELT_INLINE void block_stages_down(sample_of<V>* block, long long h, const column_layout<V>& layout)
{
    const long long lanes = vector_shape<V>::lanes;
    const long long skew = row_skew<V>(block, h);
    const bool wraps = Laid && block + R * h - lanes == layout.last;
    V x[R];
    if constexpr (is_wide<V>()) {
        if (skew != 0) {
            load_row_ends<R>(x, block, h, h, skew);
            butterflies_down<R, V, Order, odd>(x);
            const rows_apart<R> rows(h);
            store_row_ends<R>(block, rows.offset, rows.offset, h, skew, x);
        }
    }
    const long long end = wraps ? h - lanes : h - skew;
    for (long long i = skew; i < end; i += lanes) {
        load_rows<R>(x, block + i, h);
        butterflies_down<R, V, Order, odd>(x);
        store_rows<R>(block + i, h, x);
    }
    if (wraps) {
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            load_laid(x[m], block + end + m * h, layout);
        butterflies_down<R, V, Order, odd>(x);
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            store_laid(block + end + m * h, x[m], layout);
    }
}

// One step on every block of size samples in [data, data + total); at is the position of data.
// Laid: the column may be laid out half a vector on.
template <int R, typename V, ordering Order, bool Laid>
static QUELT_INLINE void stages_down(sample_of<V>* data, long long total, long long size, long long at,
    const column_layout<V>& layout)
{
    for (long long base = 0; base < total; base += size) {
        if (swaps_pairs(Order) && ((at + base) & size) != 0)
            block_stages_down<R, V, Order, true, Laid>(data + base, size / R, layout);
        else
            block_stages_down<R, V, Order, false, Laid>(data + base, size / R, layout);
    }
}


// The last pass, on a group of R vectors of neighbouring positions read at p and stored at q: the
// spans from half the group down to a vector between the registers, then those within the vectors.
// odd: the bit above the group's widest span is set in its position. Laid: the group may hold the
// vector in halves, or be the column's first, whose first half vector is held until that one is read
// from where it goes.
template <int R, typename V, ordering Order, int width, bool odd, bool Laid = false>
static QUELT_INLINE void last_pass_group(const sample_of<V>* p, sample_of<V>* q,
    const column_layout<V>* layout = nullptr, sample_of<V>* held = nullptr)
{
    const long long lanes = vector_shape<V>::lanes;
    V v[R];
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        if constexpr (Laid)
            load_laid(v[m], p + lanes * m, *layout);
        else
            load_lanes(v[m], p + lanes * m);
    butterflies_down<R, V, Order, odd>(v);
#pragma GCC unroll 4
    for (int m = 0; m < R; m += 2)
        lane_butterflies_down<width, Order>(v[m], v[m + 1]);
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m) {
        if constexpr (is_wide<V>() && Laid) {
            if (m == 0 && q == layout->front) {
                store_halves(held, q + lanes / 2, v[0]);
                continue;
            }
        }
        store_lanes(q + lanes * m, v[m]);
    }
}

template <int R, typename V, ordering Order, int width, bool Laid = false>
static QUELT_INLINE void last_pass_group_at(const sample_of<V>* p, sample_of<V>* q, bool odd,
    const column_layout<V>* layout = nullptr, sample_of<V>* held = nullptr)
{
    if (swaps_pairs(Order) && odd)
        last_pass_group<R, V, Order, width, true, Laid>(p, q, layout, held);
    else
        last_pass_group<R, V, Order, width, false, Laid>(p, q, layout, held);
}

// The last pass on the positions [at, at + total), read where the layout keeps them (data) and
// stored where the column wants them (result). Where the two differ, the stores land on positions
// already read, lanes/2 before the group's: every group ascends, and the column's first half vector
// waits in `held` while the array's start still holds the last one.
template <int R, typename V, ordering Order, int width>
static QUELT_INLINE void last_pass(const sample_of<V>* data, sample_of<V>* result, long long total, long long at,
    long long n, const column_layout<V>& layout, sample_of<V>* held)
{
    const long long group = R * vector_shape<V>::lanes;
    // Only real samples in wide vectors are ever laid out half a vector on.
    const bool laid = width == 1 && is_wide<V>() && layout.last != nullptr;
    const long long first = laid && at == 0 ? group : 0, end = laid && at + total == n ? total - group : total;
    if (first != 0)
        last_pass_group_at<R, V, Order, width, true>(data, result, false, &layout, held);
    for (long long g = first; g < end; g += group)
        last_pass_group_at<R, V, Order, width>(data + g, result + g, ((at + g) & group) != 0);
    if (end != total && end >= first)
        last_pass_group_at<R, V, Order, width, true>(data + end, result + end, ((at + end) & group) != 0, &layout,
            held);
}

// The tiles are taken in blocks that read whole pages of input and write whole pages of output, so
// that a page, once its address is translated, is done with: a block's tile numbers differ in their
// top six bits, whose runs lie in one page of input, and in their bottom `bottom` bits, whose
// positions fill a page of output. Within a block the bottom bits go fastest, so that neighbouring
// tiles write neighbouring positions. Short columns, which the caches hold, take the tiles in order.
static QUELT_INLINE long long grouped_tile(long long j, int bits, int bottom, int top = 6)
{
    if (bits < bottom + top)
        return j;
    const long long low = j & ((1LL << bottom) - 1), high = (j >> bottom) & ((1LL << top) - 1),
                    middle = j >> (bottom + top);
    return (high << (bits - top)) | (middle << bottom) | low;
}

// Run number of each position of a tile of Tile runs: the position q + c is filled by the run
// rev_b(c) * n/Tile past the tile's first (b = log2 Tile), since rev_k(q + c) = rev_k(q) + rev_k(c).
template <int Tile>
struct tile_runs {
    int of[Tile];
    constexpr tile_runs()
        : of()
    {
        int bits = 0;
        while ((1 << bits) < Tile)
            ++bits;
        for (int c = 0; c < Tile; ++c)
            of[c] = reversed_bits(c, bits);
    }
};

// Interleaved samples: a pair vector is one whole sample, so the runs need no turning on their
// side. The eight samples of each run are eight registers, the three stages are butterflies between
// them, and offset t of the run that fills position c of the tile goes to position offset[t] + c of
// the line.
template <typename P, int Tile>
static QUELT_INLINE void first_pass_tile_interleaved(const sample_of<P>* runs, long long apart, sample_of<P>* line,
    const long long* offset)
{
    static constexpr tile_runs<Tile> order;
#pragma GCC unroll 1
    for (int c = 0; c < Tile; ++c) {
        P y[8];
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t)
            load_lanes(y[t], runs + 2 * (order.of[c] * apart + t));
        butterflies_up<8>(y);
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t)
            store_lanes(line + 2 * (offset[t] + c), y[t]);
    }
}

// The first pass on runs of Run samples, 64 or 32: spans 1 up to Run/2 of the natural network within
// each run, so that every run read is Run neighbouring samples (512 or 256 bytes of doubles) and the
// later passes have as many stages fewer. The Tile runs start n/Tile samples apart as above; the
// buffer holds Run rows of Tile samples, row j for offset j of every run. A run is two steps: spans 1,
// 2, 4 within each part of 8 samples, the runs turned on their side (runs_on_side) and stored in the
// buffer's rows; then spans 8 up to Run/2 between the parts, the same offset of each part in one
// register, read from the buffer and stored in the result's rows (to). Every lane adds and subtracts
// the same two samples, lower first, in the same stage order as the plain network.
template <int Run, int Tile, typename V, bool Laid = false>
static QUELT_INLINE void first_pass_tile_long(const sample_of<V>* runs, long long apart, sample_of<V>* buffer,
    sample_of<V>* const* to, long long to_at, const column_layout<V>* layout = nullptr)
{
    const long long lanes = vector_shape<V>::lanes;
    const int groups = Tile / static_cast<int>(lanes);
    constexpr int parts = Run / 8;
    static constexpr tile_runs<Tile> order;
#pragma GCC unroll 1
    for (int g = 0; g < groups; ++g) {
#pragma GCC unroll 1
        for (int part = 0; part < parts; ++part) {
            const sample_of<V>* run[lanes];
#pragma GCC unroll 8
            for (int l = 0; l < lanes; ++l)
                run[l] = runs + order.of[lanes * g + l] * apart + 8 * part;
            V y[8];
            runs_on_side<1>(run, y);
            butterflies_up<8>(y);
#pragma GCC unroll 8
            for (int t = 0; t < 8; ++t)
                store_lanes(buffer + (8 * part + t) * Tile + lanes * g, y[t]);
        }
    }
#pragma GCC unroll 1
    for (int t = 0; t < 8; ++t) {
#pragma GCC unroll 1
        for (int g = 0; g < groups; ++g) {
            V z[parts];
#pragma GCC unroll 8
            for (int part = 0; part < parts; ++part)
                load_lanes(z[part], buffer + (8 * part + t) * Tile + lanes * g);
            butterflies_up<parts>(z);
#pragma GCC unroll 8
            for (int part = 0; part < parts; ++part)
                if constexpr (Laid)
                    store_laid(to[8 * part + t] + to_at + lanes * g, z[part], *layout);
                else
                    store_lanes(to[8 * part + t] + to_at + lanes * g, z[part]);
        }
    }
}

// The first pass on runs of Run real samples: the natural stages within each aligned run of Run
// input samples, offset t of a run stored at offset[t] past the run's position (rev_k(t), or for
// sequency order its top bits as the swaps of the first stages leave them). The Tile runs of a tile
// start n/Tile samples apart and fill Tile neighbouring positions at each offset. The first three
// stages store in a buffer in the first-level cache, Run rows of the tile's positions; the others
// read it there and store in the result, at the places layout_of gives its positions. The plan's
// tiles keep each row of a tile either less than a page from the next or 512 bytes long, so that
// rows a page apart never evict each other's lines half written.
template <typename V, int Tile, int Run>
static QUELT_INLINE void first_pass_relabelled(const sample_of<V>* in, sample_of<V>* out, long long n,
    long long (*bitreverse)(long long), long long shift, const long long* offset)
{
    typedef sample_of<V> T;
    const long long rows = n / Run, apart = n / Tile, tiles = rows / Tile;
    const int bits = __builtin_ctzll(static_cast<unsigned long long>(tiles));
    // A page of 4 KiB holds the positions of 4096 / sizeof(T) / Tile tiles, and 512 / Run runs of
    // doubles.
    const int bottom = bits_of(4096 / sizeof(T)) - bits_of(Tile), top = bits_of(512 / Run);
    const column_layout<V> layout = layout_of<V>(out, n);
    T* to[Run];
    for (int t = 0; t < Run; ++t)
        to[t] = layout.base + offset[t];
    // One tile's rows end to end: the buffer then takes the same number of lines in every set of the
    // first-level cache. Rows of two tiles, a tile in each half of every row, would put a tile's lines
    // in half the sets, twice as many in each: every way of a 32 KiB cache of 8 ways for doubles in
    // tiles of 32, none left for the runs and the result. Aligned to a line in so many words: g++ for
    // 64-bit Windows does not realign the stack for a plain array, and lays this one 16 bytes past a
    // 32-byte boundary, where every other wide vector in it straddles two lines.
    alignas(64) T buffer[Run * Tile];
    for (long long j = 0; j < tiles; ++j) {
        const long long q = Tile * grouped_tile(j, bits, bottom, top);
        if (q + Tile == rows && layout.last != nullptr)
            first_pass_tile_long<Run, Tile, V, true>(in + bit_reversal(q, bitreverse, shift), apart, buffer, to, q, &layout);
        else
            first_pass_tile_long<Run, Tile, V>(in + bit_reversal(q, bitreverse, shift), apart, buffer, to, q);
    }
}

// The first pass on n interleaved samples: tiles of the plan's runs n/Tile apart, taken in the same
// page-wise blocks as for real samples; a run's samples are whole vectors already, and are stored
// through the caches.
template <typename T>
static QUELT_INLINE void first_pass_relabelled_interleaved(const T* in, T* out, long long n,
    long long (*bitreverse)(long long), long long shift, const long long* offset)
{
    constexpr int Tile = interleaved_tile(sizeof(T));
    const long long apart = n / Tile, tiles = n / 8 / Tile;
    const int bits = __builtin_ctzll(static_cast<unsigned long long>(tiles));
    // A page of 4 KiB holds the positions of 4096 / (2 sizeof(T)) / Tile tiles.
    const int bottom = bits_of(4096 / (2 * sizeof(T))) - bits_of(Tile);
    for (long long j = 0; j < tiles; ++j) {
        const long long q = Tile * grouped_tile(j, bits, bottom);
        first_pass_tile_interleaved<typename vectors_of<T>::pair, Tile>(in + 2 * bit_reversal(q, bitreverse, shift),
            apart, out + 2 * q, offset);
    }
}

// Where offset t of a run of the first pass goes, for t < run, relative to the run's position:
// rev_k(t), or in sequency order the inverse Gray code of its top bits, as the swaps of the stages
// within the run leave them.
template <ordering Order>
static QUELT_INLINE void first_pass_offsets(long long* offset, int run, long long n, const reversal& r)
{
    for (int t = 0; t < run; ++t) {
        const long long p = bit_reversal(t, r.bitreverse, r.shift);
        offset[t] = swaps_pairs(Order) ? gray_inverse(p) & ~(n / run - 1) : p;
    }
}

// The relabelled network's passes after a first pass of runs of `run` samples, on n samples of width
// values: the spans n/(2 run) down to a group of up to 8 vectors as planned, widest first, each step
// on blocks of the size it starts at, and last the spans within the groups. Every block larger than a
// leaf gets its step just before its first leaf. Everything counts values: on interleaved samples
// these stages are the real network's on twice as many values, whose position bits are the samples'
// shifted by one, without its last stage.
template <typename V, ordering Order, int width>
static QUELT_INLINE void relabelled_passes(sample_of<V>* out, long long n, int run)
{
    const long long lanes = vector_shape<V>::lanes;
    const long long values = width * n;
    long long group = 8 * lanes;
    while (group > values / run)
        group /= 2;
    const long long k = __builtin_ctzll(static_cast<unsigned long long>(values));
    const pass_plan plan = plan_passes<sample_of<V>>(__builtin_ctzll(static_cast<unsigned long long>(group)),
        k - bits_of(run));

    // Interleaved samples are whole pairs of lanes, and their vectors never straddle a line; only
    // wide vectors are ever laid out half a vector on.
    constexpr bool may_be_laid = width == 1 && is_wide<V>();
    const column_layout<V> layout = may_be_laid ? layout_of<V>(out, n) : column_layout<V> {out, nullptr, out};
    sample_of<V>* const data = layout.base;
    alignas(32) sample_of<V> held[vector_shape<V>::lanes] = {};
    const long long leaf = 1LL << plan.leaf_bits;
    for (long long f = 0; f < values; f += leaf) {
        for (int s = plan.steps - 1; s >= 0; --s) {
            const long long size = 1LL << plan.end[s];
            const bool in_leaf = s < plan.leaf_steps;
            if (!in_leaf && f % size != 0)
                continue;
            with_radix(1LL << plan.radix_bits[s], [&](auto r) QUELT_INLINE_LAMBDA {
                stages_down<decltype(r)::value, V, Order, may_be_laid>(data + f, in_leaf ? leaf : size, size, f,
                    layout);
            });
        }
        with_radix(group / lanes, [&](auto r) QUELT_INLINE_LAMBDA {
            last_pass<decltype(r)::value, V, Order, width>(data + f, out + f, leaf, f, values, layout, held);
        });
    }
    if constexpr (may_be_laid) {
        if (layout.last != nullptr) {
            typename vector_shape<V>::half first;
            load_lanes(first, held);
            store_lanes(out, first);
        }
    }
}

} // namespace quelt
#endif
