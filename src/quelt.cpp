// quelt: the unnormalised fast Walsh-Hadamard transform of a double vector, or of every column of a
// double matrix, real or complex, in sequency or natural order, as a MEX module for MATLAB and Octave.
//
// The file reads the way the data flows: bit reversal, butterfly, orderings, the transform object and
// the entry point. Only mex.h is included (and, on Windows, the system's own header), so that every
// platform's build has as little as possible to provide.

#include "mex.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#endif

// Entry i is i with its eight bits in reverse order.
static const unsigned char bitreverse_lut[256] = {
    0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0,
    0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, 0xF0,
    0x08, 0x88, 0x48, 0xC8, 0x28, 0xA8, 0x68, 0xE8,
    0x18, 0x98, 0x58, 0xD8, 0x38, 0xB8, 0x78, 0xF8,
    0x04, 0x84, 0x44, 0xC4, 0x24, 0xA4, 0x64, 0xE4,
    0x14, 0x94, 0x54, 0xD4, 0x34, 0xB4, 0x74, 0xF4,
    0x0C, 0x8C, 0x4C, 0xCC, 0x2C, 0xAC, 0x6C, 0xEC,
    0x1C, 0x9C, 0x5C, 0xDC, 0x3C, 0xBC, 0x7C, 0xFC,
    0x02, 0x82, 0x42, 0xC2, 0x22, 0xA2, 0x62, 0xE2,
    0x12, 0x92, 0x52, 0xD2, 0x32, 0xB2, 0x72, 0xF2,
    0x0A, 0x8A, 0x4A, 0xCA, 0x2A, 0xAA, 0x6A, 0xEA,
    0x1A, 0x9A, 0x5A, 0xDA, 0x3A, 0xBA, 0x7A, 0xFA,
    0x06, 0x86, 0x46, 0xC6, 0x26, 0xA6, 0x66, 0xE6,
    0x16, 0x96, 0x56, 0xD6, 0x36, 0xB6, 0x76, 0xF6,
    0x0E, 0x8E, 0x4E, 0xCE, 0x2E, 0xAE, 0x6E, 0xEE,
    0x1E, 0x9E, 0x5E, 0xDE, 0x3E, 0xBE, 0x7E, 0xFE,
    0x01, 0x81, 0x41, 0xC1, 0x21, 0xA1, 0x61, 0xE1,
    0x11, 0x91, 0x51, 0xD1, 0x31, 0xB1, 0x71, 0xF1,
    0x09, 0x89, 0x49, 0xC9, 0x29, 0xA9, 0x69, 0xE9,
    0x19, 0x99, 0x59, 0xD9, 0x39, 0xB9, 0x79, 0xF9,
    0x05, 0x85, 0x45, 0xC5, 0x25, 0xA5, 0x65, 0xE5,
    0x15, 0x95, 0x55, 0xD5, 0x35, 0xB5, 0x75, 0xF5,
    0x0D, 0x8D, 0x4D, 0xCD, 0x2D, 0xAD, 0x6D, 0xED,
    0x1D, 0x9D, 0x5D, 0xDD, 0x3D, 0xBD, 0x7D, 0xFD,
    0x03, 0x83, 0x43, 0xC3, 0x23, 0xA3, 0x63, 0xE3,
    0x13, 0x93, 0x53, 0xD3, 0x33, 0xB3, 0x73, 0xF3,
    0x0B, 0x8B, 0x4B, 0xCB, 0x2B, 0xAB, 0x6B, 0xEB,
    0x1B, 0x9B, 0x5B, 0xDB, 0x3B, 0xBB, 0x7B, 0xFB,
    0x07, 0x87, 0x47, 0xC7, 0x27, 0xA7, 0x67, 0xE7,
    0x17, 0x97, 0x57, 0xD7, 0x37, 0xB7, 0x77, 0xF7,
    0x0F, 0x8F, 0x4F, 0xCF, 0x2F, 0xAF, 0x6F, 0xEF,
    0x1F, 0x9F, 0x5F, 0xDF, 0x3F, 0xBF, 0x7F, 0xFF,
};

// Reversals of the low 8, 16, 24 or 32 bits of v, one table lookup per byte; higher bits of v are
// ignored and the result is never negative.
static long long bitreverse8(long long v)
{
    return bitreverse_lut[v & 0xFF];
}

static long long bitreverse16(long long v)
{
    return (static_cast<long long>(bitreverse_lut[v & 0xFF]) << 8) | bitreverse_lut[(v >> 8) & 0xFF];
}

static long long bitreverse24(long long v)
{
    return (static_cast<long long>(bitreverse_lut[v & 0xFF]) << 16)
        | (static_cast<long long>(bitreverse_lut[(v >> 8) & 0xFF]) << 8) | bitreverse_lut[(v >> 16) & 0xFF];
}

static long long bitreverse32(long long v)
{
    // Built as an unsigned 32-bit value: bit 0 of v lands on bit 31 and must not become a sign.
    const unsigned int r = (static_cast<unsigned int>(bitreverse_lut[v & 0xFF]) << 24)
        | (static_cast<unsigned int>(bitreverse_lut[(v >> 8) & 0xFF]) << 16)
        | (static_cast<unsigned int>(bitreverse_lut[(v >> 16) & 0xFF]) << 8)
        | static_cast<unsigned int>(bitreverse_lut[(v >> 24) & 0xFF]);
    return static_cast<long long>(r);
}

// ---- The butterfly ---------------------------------------------------------------------------------
//
// The plain form, kept in tests/reference.h, runs one pass over the column per stage: span 1 from the
// input into the output, then spans 2, 4, ..., n/2 in place, each butterfly writing a + b to the lower
// index and a - b to the upper one. The passes below do the same butterflies with the same operands in
// the same roles, and each sample meets its stages in the same order, span 1 first; only the order of
// butterflies that are independent of each other changes. Every result is therefore the plain form's
// to the bit: within a stage no butterfly reads what another one writes.
//
// Pairs are kept in vector registers: several stages are done on eight registers before they are
// stored, and whole blocks that fit a cache level are finished up to their own size before the stages
// that join blocks run. The vectors are the compilers' generic vector types, so that no intrinsics
// header is needed; the four-lane form is compiled for AVX2 and taken only when the processor has it.

typedef double lanes2 __attribute__((vector_size(16)));
typedef double lanes4 __attribute__((vector_size(32)));
// The same vectors read from and written to any double's address.
typedef double lanes2_at __attribute__((vector_size(16), aligned(8), may_alias));
typedef double lanes4_at __attribute__((vector_size(32), aligned(8), may_alias));

#define QUELT_INLINE inline __attribute__((always_inline))

// Lanes picked from two vectors, as clang's and g++ 12's __builtin_shufflevector picks them; g++
// before 12 has only __builtin_shuffle, whose picks are a vector of integers as wide as the lanes and
// whose result has as many lanes as its operands.
#if defined(__clang__) || __GNUC__ >= 12
#define QUELT_SHUFFLE2(x, y, a, b) __builtin_shufflevector(x, y, a, b)
#define QUELT_SHUFFLE4(x, y, a, b, c, d) __builtin_shufflevector(x, y, a, b, c, d)
#define QUELT_HALF(v, first) __builtin_shufflevector(v, v, first, first + 1)
#else
typedef long long picks2 __attribute__((vector_size(16)));
typedef long long picks4 __attribute__((vector_size(32)));
#define QUELT_SHUFFLE2(x, y, a, b) __builtin_shuffle(x, y, picks2{a, b})
#define QUELT_SHUFFLE4(x, y, a, b, c, d) __builtin_shuffle(x, y, picks4{a, b, c, d})
#define QUELT_HALF(v, first) lanes2{v[first], v[first + 1]}
#endif

// Lanes per vector, and the type that reads and writes them at any double's address.
template <typename V>
struct vector_shape;
template <>
struct vector_shape<lanes2> {
    typedef lanes2_at at;
    static const long long lanes = 2;
};
template <>
struct vector_shape<lanes4> {
    typedef lanes4_at at;
    static const long long lanes = 4;
};

// Vectors only ever pass by reference: passed by value, the four-lane ones would change the calling
// convention between code compiled with and without AVX.
template <typename V>
static QUELT_INLINE void load_lanes(V& v, const double* p)
{
    v = *reinterpret_cast<const typename vector_shape<V>::at*>(p);
}

template <typename V>
static QUELT_INLINE void store_lanes(double* p, const V& v)
{
    *reinterpret_cast<typename vector_shape<V>::at*>(p) = v;
}

// The stages whose spans are shorter than a vector, on two vectors at once: the lower and the upper
// samples of every pair are gathered into two vectors, added and subtracted, and put back in place.
// Each lane adds or subtracts the same two samples as the plain loop, lower first.
static QUELT_INLINE void butterflies_within(lanes2& x, lanes2& y)
{
    const lanes2 lower = QUELT_SHUFFLE2(x, y, 0, 2), upper = QUELT_SHUFFLE2(x, y, 1, 3);
    const lanes2 sum = lower + upper, difference = lower - upper;
    x = QUELT_SHUFFLE2(sum, difference, 0, 2);
    y = QUELT_SHUFFLE2(sum, difference, 1, 3);
}

static QUELT_INLINE void butterflies_within(lanes4& x, lanes4& y)
{
    lanes4 lower = QUELT_SHUFFLE4(x, y, 0, 4, 2, 6), upper = QUELT_SHUFFLE4(x, y, 1, 5, 3, 7);
    lanes4 sum = lower + upper, difference = lower - upper;
    x = QUELT_SHUFFLE4(sum, difference, 0, 4, 2, 6);
    y = QUELT_SHUFFLE4(sum, difference, 1, 5, 3, 7);
    lower = QUELT_SHUFFLE4(x, y, 0, 1, 4, 5);
    upper = QUELT_SHUFFLE4(x, y, 2, 3, 6, 7);
    sum = lower + upper;
    difference = lower - upper;
    x = QUELT_SHUFFLE4(sum, difference, 0, 1, 4, 5);
    y = QUELT_SHUFFLE4(sum, difference, 2, 3, 6, 7);
}

// log2(R) stages between R vectors whose samples lie one span apart, smallest span first.
template <int R, typename V>
static QUELT_INLINE void butterflies_across(V* x)
{
#pragma GCC unroll 8
    for (int d = 1; d < R; d *= 2) {
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m) {
            if ((m & d) != 0)
                continue;
            const V a = x[m];
            const V b = x[m + d];
            x[m] = a + b;
            // a - b, never -(b - a): for equal a and b the latter would give -0 instead of +0.
            x[m + d] = a - b;
        }
    }
}

// The first stages, from the input into the output, on groups of R >= 2 vectors: spans 1 up to
// R * lanes / 2.
template <int R, typename V>
static QUELT_INLINE void first_stages(const double* in, double* out, long long size)
{
    const long long lanes = vector_shape<V>::lanes;
    for (long long i = 0; i < size; i += R * lanes) {
        V x[R];
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            load_lanes(x[m], in + i + m * lanes);
#pragma GCC unroll 4
        for (int m = 0; m < R; m += 2)
            butterflies_within(x[m], x[m + 1]);
        butterflies_across<R>(x);
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            store_lanes(out + i + m * lanes, x[m]);
    }
}

// A four-lane vector whose halves are read from, or written to, two addresses.
static QUELT_INLINE void load_halves(lanes4& v, const double* low, const double* high)
{
#if defined(__clang__) || __GNUC__ >= 12
    lanes2 a, b;
    load_lanes(a, low);
    load_lanes(b, high);
    v = __builtin_shufflevector(a, b, 0, 1, 2, 3);
#else
    // Each half copied in whole: g++ 11 takes a vector built from lanes for a read of the old one.
    __builtin_memcpy(&v, low, 2 * sizeof(double));
    __builtin_memcpy(reinterpret_cast<double*>(&v) + 2, high, 2 * sizeof(double));
#endif
}

static QUELT_INLINE void store_halves(double* low, double* high, const lanes4& v)
{
    store_lanes(low, lanes2(QUELT_HALF(v, 0)));
    store_lanes(high, lanes2(QUELT_HALF(v, 2)));
}

// Spans h, 2h, ..., (R/2)h in place over size samples (h at least a vector), R registers at a time:
// each register holds the same lanes of R rows of h samples.
//
// Hosts hand out long arrays 16 bytes past a 32-byte boundary, and there every other four-lane vector
// would straddle two cache lines, which costs nearly half the speed. Each row is then read as vectors
// that begin two samples in, and its first two and last two samples travel together in one vector: the
// lanes still pair the same samples, only the rows are cut differently.
template <int R, typename V>
static QUELT_INLINE void stages_across(double* data, long long size, long long h)
{
    const long long lanes = vector_shape<V>::lanes;
    long long skew = 0;
    if (lanes == 4 && h >= 8 && (reinterpret_cast<unsigned long long>(data) & 31) == 16)
        skew = 2;
    for (long long base = 0; base < size; base += R * h) {
        V x[R];
        if constexpr (vector_shape<V>::lanes == 4) {
            if (skew != 0) {
#pragma GCC unroll 8
                for (int m = 0; m < R; ++m)
                    load_halves(x[m], data + base + m * h, data + base + m * h + h - 2);
                butterflies_across<R>(x);
#pragma GCC unroll 8
                for (int m = 0; m < R; ++m)
                    store_halves(data + base + m * h, data + base + m * h + h - 2, x[m]);
            }
        }
        for (long long i = base + skew; i < base + h - skew; i += lanes) {
#pragma GCC unroll 8
            for (int m = 0; m < R; ++m)
                load_lanes(x[m], data + i + m * h);
            butterflies_across<R>(x);
#pragma GCC unroll 8
            for (int m = 0; m < R; ++m)
                store_lanes(data + i + m * h, x[m]);
        }
    }
}

// Spans h up to radix * h / 2 over size samples, in one pass.
template <typename V>
static QUELT_INLINE void stages_step(double* data, long long size, long long h, long long radix)
{
    if (radix == 8)
        stages_across<8, V>(data, size, h);
    else if (radix == 4)
        stages_across<4, V>(data, size, h);
    else
        stages_across<2, V>(data, size, h);
}

// The whole butterfly with vectors of V, for n of at least two vectors.
//
// The first pass takes the samples from the input through the stages within a vector and three more.
// The stages after it are cut into steps of three, or of two where the count needs it (lowest, where
// they are cheapest), and each step runs on blocks of the size it ends at. Blocks of up to 2^11
// samples (16 KiB, in the first-level cache) are the leaves and are done whole, one after another;
// every larger block gets its step as soon as its last leaf is done, so that it is still in the
// nearest cache that holds it.
template <typename V>
static QUELT_INLINE void fwht_lanes(const double* in, double* out, long long n)
{
    const long long lanes = vector_shape<V>::lanes;
    const long long k = __builtin_ctzll(static_cast<unsigned long long>(n));
    long long first = __builtin_ctzll(static_cast<unsigned long long>(8 * lanes));
    if (first > k)
        first = k;
    // One stage alone would cost a whole pass; the first pass does one stage less instead.
    if (k - first == 1 && (1LL << (first - 1)) >= 2 * lanes)
        --first;

    long long ends[64];
    int steps = 0;
    const long long rest = k - first;
    int twos = rest % 3 == 1 ? 2 : rest % 3 == 2 ? 1 : 0;
    for (long long done = first; done < k; ++steps) {
        long long step = twos > 0 ? 2 : 3;
        if (twos > 0)
            --twos;
        if (step > k - done)
            step = k - done;
        done += step;
        ends[steps] = done;
    }
    int leaf_steps = 0;
    long long leaf_bits = first;
    while (leaf_steps < steps && ends[leaf_steps] <= 11)
        leaf_bits = ends[leaf_steps++];

    const long long group = 1LL << first, leaf = 1LL << leaf_bits;
    for (long long f = 0; f < n; f += leaf) {
        switch (group / lanes) {
        case 2:
            first_stages<2, V>(in + f, out + f, leaf);
            break;
        case 4:
            first_stages<4, V>(in + f, out + f, leaf);
            break;
        default:
            first_stages<8, V>(in + f, out + f, leaf);
            break;
        }
        long long below = group;
        for (int s = 0; s < leaf_steps; ++s) {
            stages_step<V>(out + f, leaf, below, (1LL << ends[s]) / below);
            below = 1LL << ends[s];
        }
        for (int s = leaf_steps; s < steps; ++s) {
            const long long size = 1LL << ends[s];
            if ((f + leaf) % size != 0)
                break;
            stages_step<V>(out + f + leaf - size, size, below, size / below);
            below = size;
        }
    }
}

// Two lanes: SSE2, which every x86-64 processor has.
// Two and four samples: the plain loop's additions and subtractions written out, which costs less
// than setting up the passes.
static QUELT_INLINE void fwht_short(const double* in, double* out, long long n)
{
    if (n == 2) {
        out[0] = in[0] + in[1];
        out[1] = in[0] - in[1];
    } else {
        const double a = in[0] + in[1], b = in[0] - in[1], c = in[2] + in[3], d = in[2] - in[3];
        out[0] = a + c;
        out[1] = b + d;
        out[2] = a - c;
        out[3] = b - d;
    }
}

static void fwht_sse2(const double* in, double* out, long long n)
{
    if (n <= 4)
        fwht_short(in, out, n);
    else
        fwht_lanes<lanes2>(in, out, n);
}

#if defined(__x86_64__)
// Four lanes, for n >= 8, on processors with AVX2 only.
__attribute__((target("avx2"))) static void fwht_avx2(const double* in, double* out, long long n)
{
    fwht_lanes<lanes4>(in, out, n);
}

// Whether the processor has AVX2 and the operating system saves the 256-bit registers on a switch
// (OSXSAVE, then XCR0 bits 1 and 2). Asked directly, so that no header or runtime library is needed.
static void cpuid(unsigned leaf, unsigned subleaf, unsigned* r)
{
    __asm__ __volatile__("cpuid" : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3]) : "a"(leaf), "c"(subleaf));
}

static bool processor_has_avx2()
{
    unsigned r[4];
    cpuid(0, 0, r);
    if (r[0] < 7)
        return false;
    cpuid(1, 0, r);
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((r[2] & osxsave) == 0 || (r[2] & avx) == 0)
        return false;
    unsigned xcr0, xcr0_high;
    __asm__ __volatile__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    if ((xcr0 & 6u) != 6u)
        return false;
    cpuid(7, 0, r);
    return (r[1] & (1u << 5)) != 0;
}

// Read once as the module is loaded and constant from then on: a processor's features do not change
// while a program runs, and asking costs microseconds in a virtual machine, where cpuid traps to the
// hypervisor, more than the whole transform of a thousand samples. No call ever writes it.
static const bool avx2_usable = processor_has_avx2();
#else
// Elsewhere the two-lane vectors are the processor's own (Advanced SIMD on AArch64), and there is no
// wider path to choose.
static const bool avx2_usable = false;
#define fwht_avx2 fwht_sse2
#endif

// Natural-order Walsh-Hadamard coefficients of the n samples at in, written to out (n = 2^k, k >= 1,
// no overlap). The first stage reads the input and writes the output, so the data reach the result
// without a separate copy; every later stage works in place. Stages run from span 1 up to span n/2:
// another stage order is the same sum in exact arithmetic but rounds differently. Nothing is
// allocated.
static void fwht(const double* in, double* out, long long n)
{
    if (n <= 4)
        fwht_short(in, out, n);
    else if (n >= 8 && avx2_usable)
        fwht_avx2(in, out, n);
    else
        fwht_sse2(in, out, n);
}

// ---- Sequency order ------------------------------------------------------------------------------
//
// The plain reordering (kept in tests/reference.h) writes the column in ascending order, reading the
// copy at rev_k(gray(j)) for position j: once the column outgrows the caches, nearly every read
// fetches a cache line for a single sample. The map j -> rev_k(gray(j)) is linear over the bits
// (exclusive or), so the positions can be taken in tiles of 64 whose sources are 8 runs of 8
// neighbouring samples, while the positions themselves are 8 runs of 8: every line read or written
// is used whole while it is in the cache. Each position still takes the sample the plain loop puts
// there; only the order of the copies changes.

// The natural index that sequency position j takes, from the call's bit reversal and shift.
static QUELT_INLINE long long sequency_source(long long j, long long (*bitreverse)(long long), long long shift)
{
    return static_cast<long long>(static_cast<unsigned long long>(bitreverse(j ^ (j >> 1))) >> shift);
}

// Tile t holds the positions t ^ row[r] ^ b for r, b in 0 .. 7, t a multiple of 8 below n / 8: rows
// r and r + 2 differ in bit k - 2 and rows 2i and 2i + 1 in bits 3 .. k - 3. By linearity a
// position's source is source(t) ^ source(row[r]) ^ source(b); source(b) lies in the top three bits,
// and the rows were chosen so that their sources, together with those, cover the top three and the
// low three bits: the tile's sources are 8 runs of 8. The sources of the rows, of b and of each tile
// come from the call's bit reversal and shift; nothing is kept from one call to the next.
//
// For the vector moves the layout also says, for each offset o within a source run, which row takes
// the samples at that offset (the row whose source has o in its low three bits) and whether it takes
// them in lane order or mirrored (the rest of the row's source maps lane b's run onto lane 7 - b's).
// Whether the sources have that shape is read from them, not assumed; when they do not, only the
// scalar tiles are used.
struct tile_layout {
    long long row[8], row_source[8], lane_source[8];
    long long row_at_offset[8];
    bool mirrored_at_offset[8];
    bool in_vectors;
};

static tile_layout layout_of_tiles(long long n, long long (*bitreverse)(long long), long long shift)
{
    tile_layout layout;
    const int k = __builtin_ctzll(static_cast<unsigned long long>(n));
    const long long middle = ((1LL << (k - 2)) - 1) & ~7LL;
    for (int r = 0; r < 8; ++r) {
        layout.row[r] = (static_cast<long long>(r >> 1) << (k - 2)) ^ ((r & 1) != 0 ? middle : 0);
        layout.row_source[r] = sequency_source(layout.row[r], bitreverse, shift);
        layout.lane_source[r] = sequency_source(r, bitreverse, shift);
    }
    // Every run starts at a multiple of 8: the lanes' sources and, by linearity, those of all tiles.
    bool shaped = true;
    for (int b = 0; b < 8; ++b)
        shaped = shaped && (layout.lane_source[b] & 7) == 0;
    for (long long bit = 8; bit < n / 8; bit *= 2)
        shaped = shaped && (sequency_source(bit, bitreverse, shift) & 7) == 0;
    unsigned offsets_taken = 0;
    for (int r = 0; r < 8; ++r) {
        const long long offset = layout.row_source[r] & 7, rest = layout.row_source[r] & ~7LL;
        bool mirrored = rest != 0;
        for (int b = 0; b < 8; ++b)
            mirrored = mirrored && (layout.lane_source[b] ^ rest) == layout.lane_source[7 - b];
        shaped = shaped && (rest == 0 || mirrored) && (offsets_taken & (1u << offset)) == 0;
        offsets_taken |= 1u << offset;
        layout.row_at_offset[offset] = layout.row[r];
        layout.mirrored_at_offset[offset] = mirrored;
    }
    layout.in_vectors = shaped;
    return layout;
}

// Columns from 2^20 samples on, with their copy, outgrow the second-level caches of every core and
// much of the third: there the source lines of a tile a few tiles ahead are asked for while this one
// is moved. In the caches the requests cost more than they save.
static const long long prefetch_from = 1LL << 20, prefetch_tiles_ahead = 2;

static QUELT_INLINE void prefetch_tile(const double* scratch, const tile_layout& layout, long long t,
    long long (*bitreverse)(long long), long long shift)
{
    const long long tile_source = sequency_source(t, bitreverse, shift);
#pragma GCC unroll 8
    for (int b = 0; b < 8; ++b) {
        // A run of 8 samples lies across two cache lines unless the scratch is 64-byte aligned.
        __builtin_prefetch(scratch + (tile_source ^ layout.lane_source[b]));
        __builtin_prefetch(scratch + (tile_source ^ layout.lane_source[b]) + 7);
    }
}

// column[j] = scratch[sequency_source(j)] for every j, tile by tile, one sample at a time, for
// n = 2^k >= 64.
static void gather_sequency_scalar(double* column, const double* scratch, long long n, const tile_layout& layout,
    long long (*bitreverse)(long long), long long shift)
{
    for (long long t = 0; t < n / 8; t += 8) {
        const long long tile_source = sequency_source(t, bitreverse, shift);
        for (int r = 0; r < 8; ++r) {
            double* run = column + (t ^ layout.row[r]);
            const long long source = tile_source ^ layout.row_source[r];
#pragma GCC unroll 8
            for (int b = 0; b < 8; ++b)
                run[b] = scratch[source ^ layout.lane_source[b]];
        }
    }
}

// The same moves, a vector at a time, for layouts in_vectors: the 8 source runs of a tile are the rows
// of an 8 x 8 block whose transpose, row o mirrored where the layout says so, is the tile's rows. The
// vectors only carry samples; every position gets the same sample as in the scalar tiles.
static QUELT_INLINE void tile_in_pairs(double* column, const double* scratch, const tile_layout& layout,
    long long t, long long tile_source)
{
    const double* run[8];
#pragma GCC unroll 8
    for (int b = 0; b < 8; ++b)
        run[b] = scratch + (tile_source ^ layout.lane_source[b]);
#pragma GCC unroll 4
    for (int q = 0; q < 8; q += 2) {
        double* even = column + (t ^ layout.row_at_offset[q]);
        double* odd = column + (t ^ layout.row_at_offset[q + 1]);
        // Samples q and q + 1 of lanes p and p + 1, as two rows of two lanes.
#pragma GCC unroll 4
        for (int p = 0; p < 8; p += 2) {
            lanes2 a, b;
            load_lanes(a, run[p] + q);
            load_lanes(b, run[p + 1] + q);
            if (layout.mirrored_at_offset[q])
                store_lanes(even + 6 - p, lanes2(QUELT_SHUFFLE2(a, b, 2, 0)));
            else
                store_lanes(even + p, lanes2(QUELT_SHUFFLE2(a, b, 0, 2)));
            if (layout.mirrored_at_offset[q + 1])
                store_lanes(odd + 6 - p, lanes2(QUELT_SHUFFLE2(a, b, 3, 1)));
            else
                store_lanes(odd + p, lanes2(QUELT_SHUFFLE2(a, b, 1, 3)));
        }
    }
}

static QUELT_INLINE void tile_in_quads(double* column, const double* scratch, const tile_layout& layout,
    long long t, long long tile_source)
{
    const double* run[8];
#pragma GCC unroll 8
    for (int b = 0; b < 8; ++b)
        run[b] = scratch + (tile_source ^ layout.lane_source[b]);
    // Four 4 x 4 blocks: samples h .. h + 3 of lanes g .. g + 3.
#pragma GCC unroll 2
    for (int h = 0; h < 8; h += 4) {
#pragma GCC unroll 2
        for (int g = 0; g < 8; g += 4) {
            lanes4 x0, x1, x2, x3;
            load_lanes(x0, run[g] + h);
            load_lanes(x1, run[g + 1] + h);
            load_lanes(x2, run[g + 2] + h);
            load_lanes(x3, run[g + 3] + h);
            const lanes4 low01 = QUELT_SHUFFLE4(x0, x1, 0, 4, 2, 6);
            const lanes4 high01 = QUELT_SHUFFLE4(x0, x1, 1, 5, 3, 7);
            const lanes4 low23 = QUELT_SHUFFLE4(x2, x3, 0, 4, 2, 6);
            const lanes4 high23 = QUELT_SHUFFLE4(x2, x3, 1, 5, 3, 7);
            lanes4 y[4];
            y[0] = QUELT_SHUFFLE4(low01, low23, 0, 1, 4, 5);
            y[1] = QUELT_SHUFFLE4(high01, high23, 0, 1, 4, 5);
            y[2] = QUELT_SHUFFLE4(low01, low23, 2, 3, 6, 7);
            y[3] = QUELT_SHUFFLE4(high01, high23, 2, 3, 6, 7);
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                double* row = column + (t ^ layout.row_at_offset[h + i]);
                if (layout.mirrored_at_offset[h + i])
                    store_lanes(row + 4 - g, lanes4(QUELT_SHUFFLE4(y[i], y[i], 3, 2, 1, 0)));
                else
                    store_lanes(row + g, y[i]);
            }
        }
    }
}

template <typename V>
static QUELT_INLINE void gather_sequency_lanes(double* column, const double* scratch, long long n,
    const tile_layout& layout, long long (*bitreverse)(long long), long long shift)
{
    const long long ahead = n >= prefetch_from ? 8 * prefetch_tiles_ahead : 0;
    for (long long t = 0; t < n / 8; t += 8) {
        if (ahead != 0 && t + ahead < n / 8)
            prefetch_tile(scratch, layout, t + ahead, bitreverse, shift);
        const long long tile_source = sequency_source(t, bitreverse, shift);
        if constexpr (vector_shape<V>::lanes == 4)
            tile_in_quads(column, scratch, layout, t, tile_source);
        else
            tile_in_pairs(column, scratch, layout, t, tile_source);
    }
}

// Two lanes: SSE2, on every x86-64 processor.
static void gather_sequency_sse2(double* column, const double* scratch, long long n, const tile_layout& layout,
    long long (*bitreverse)(long long), long long shift)
{
    gather_sequency_lanes<lanes2>(column, scratch, n, layout, bitreverse, shift);
}

#if defined(__x86_64__)
// Four lanes, on processors with AVX2 only.
__attribute__((target("avx2"))) static void gather_sequency_avx2(double* column, const double* scratch,
    long long n, const tile_layout& layout, long long (*bitreverse)(long long), long long shift)
{
    gather_sequency_lanes<lanes4>(column, scratch, n, layout, bitreverse, shift);
}
#else
#define gather_sequency_avx2 gather_sequency_sse2
#endif

// The n samples at from copied to to, n a multiple of 8, eight samples at a time. Written out rather
// than left to memcpy: the C library copies long arrays with stores that bypass the caches, and the
// tiles would then read the whole scratch back from memory (a quarter of their time at 2^20 samples).
// The empty asm keeps the compiler from turning the loop back into a call to memcpy.
static void copy_through_caches(double* to, const double* from, long long n)
{
    for (long long j = 0; j < n; j += 8) {
        lanes2 a, b, c, d;
        load_lanes(a, from + j);
        load_lanes(b, from + j + 2);
        load_lanes(c, from + j + 4);
        load_lanes(d, from + j + 6);
        store_lanes(to + j, a);
        store_lanes(to + j + 2, b);
        store_lanes(to + j + 4, c);
        store_lanes(to + j + 6, d);
        __asm__ __volatile__("" : : : "memory");
    }
}

// The column into sequency order through scratch, a buffer of n samples. The whole column is copied,
// position 0 too: the tiles copy it back onto itself. Short columns fit the cache whole and take the
// plain loop, which leaves position 0 alone.
static QUELT_INLINE void reorder_sequency(double* column, double* scratch, long long n,
    long long (*bitreverse)(long long), long long shift)
{
    if (n < 64) {
        for (long long j = 0; j < n; ++j)
            scratch[j] = column[j];
        for (long long j = 1; j < n; ++j)
            column[j] = scratch[sequency_source(j, bitreverse, shift)];
        return;
    }
    copy_through_caches(scratch, column, n);
    const tile_layout layout = layout_of_tiles(n, bitreverse, shift);
    if (!layout.in_vectors)
        gather_sequency_scalar(column, scratch, n, layout, bitreverse, shift);
    else if (avx2_usable)
        gather_sequency_avx2(column, scratch, n, layout, bitreverse, shift);
    else
        gather_sequency_sse2(column, scratch, n, layout, bitreverse, shift);
}

class QUELT {
public:
    QUELT(int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs);

private:
    void order_natural(double* column, long long n) const;
    void order_sequency_single(double* column, long long n) const;
    bool transform_column(const double* in, double* out, long long n) const;
    bool transform_columns_real(const double* xr, double* yr, long long rows, long long total) const;
    bool transform_columns_complex(const double* xr, double* yr, const double* xi, double* yi,
        long long rows, long long total) const;

    bool is_complex = false;
    bool is_vector = false;
    long long (*bitreverse)(long long) = nullptr;
    void (QUELT::*order)(double*, long long) const = &QUELT::order_natural;
    long long shift = 0;
    long long length = 0;
};

void QUELT::order_natural(double*, long long) const
{
}

// Position s of sequency order holds natural coefficient rev_k(gray(s)). The W-bit reversal of a
// k-bit value has the k-bit reversal in its top k bits, so shifting right by W - k recovers it. The
// scratch copy is allocated before anything is written, so a failed allocation leaves the column as
// it was.
void QUELT::order_sequency_single(double* column, long long n) const
{
    double* scratch = new double[n];
    reorder_sequency(column, scratch, n, bitreverse, shift);
    delete[] scratch;
}

// One column and part: the butterfly, then the chosen ordering. Returns false when the ordering could
// not get its scratch buffer. The exception is only recorded here, never carried further: it must not
// leave an OpenMP region, and the host's error function must not run while it is active, since a host
// may leave the call by longjmp.
bool QUELT::transform_column(const double* in, double* out, long long n) const
{
    fwht(in, out, n);
    try {
        (this->*order)(out, n);
    } catch (...) {
        // The scratch allocation is the only thing in the module that can throw.
        return false;
    }
    return true;
}

#if defined(_OPENMP)
extern "C" int omp_get_max_threads(void);
#else
static int omp_get_max_threads()
{
    return 1;
}
#endif

// Below this many samples a matrix costs less on the calling thread alone than waking a team, and
// a narrow matrix needs no more threads than it has columns: a team the work cannot use would only
// cost time, and starting it can fail where the process has little address space left, which ends
// the whole host inside the OpenMP runtime.
static const long long team_from_samples = 1LL << 15;

static int team_size(long long rows, long long total)
{
    if (total < team_from_samples)
        return 1;
    const long long columns = total / rows;
    const int most = omp_get_max_threads();
    return columns < most ? static_cast<int>(columns) : most;
}

// The columns are split statically into one contiguous block per thread of the team; each column is
// computed by one thread exactly as a vector would be, so the result does not depend on the number
// of threads.
bool QUELT::transform_columns_real(const double* xr, double* yr, long long rows, long long total) const
{
    bool failed = false;
#pragma omp parallel num_threads(team_size(rows, total)) reduction(|| : failed)
    {
#pragma omp for schedule(static)
        for (long long offset = 0; offset < total; offset += rows) {
            if (!failed)
                failed = !transform_column(xr + offset, yr + offset, rows);
        }
    }
    return failed;
}

bool QUELT::transform_columns_complex(const double* xr, double* yr, const double* xi, double* yi,
    long long rows, long long total) const
{
    bool failed = false;
#pragma omp parallel num_threads(team_size(rows, total)) reduction(|| : failed)
    {
#pragma omp for schedule(static)
        for (long long offset = 0; offset < total; offset += rows) {
            if (!failed)
                failed = !transform_column(xr + offset, yr + offset, rows)
                    || !transform_column(xi + offset, yi + offset, rows);
        }
    }
    return failed;
}

static const char* const message_arguments = "One output and one input required.";
static const char* const message_class = "Input must be a full double array.";
static const char* const message_length = "Number of elements must be a power of 2 greater than 0.";
static const char* const message_too_long = "Number of elements exceeds 2^32-1.";
static const char* const message_order = "Order must be numeric.";
static const char* const message_memory = "Out of memory.";

// The whole call. Every refusal comes before the result array is created, so a refused call leaves
// nothing behind; mexErrMsgTxt does not return.
QUELT::QUELT(int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs)
{
    if (nlhs > 1 || nrhs < 1)
        mexErrMsgTxt(message_arguments);

    // Other classes and sparse storage hold something else than M*N doubles where the samples
    // would be read, so they are refused before any of their data is touched.
    const mxArray* input = prhs[0];
    if (!mxIsDouble(input) || mxIsSparse(input))
        mexErrMsgTxt(message_class);

    is_complex = mxIsComplex(input);
    const long long rows = static_cast<long long>(mxGetM(input));
    const long long columns = static_cast<long long>(mxGetN(input));
    length = rows == 1 ? columns : rows;

    if (length <= 1)
        mexErrMsgTxt(message_length);
    long long odd = length;
    while (odd % 2 == 0) {
        odd /= 2;
        ++shift;
    }
    if (odd > 1)
        mexErrMsgTxt(message_length);
    const long long k = shift;

    is_vector = rows == 1 || columns == 1;

    // An empty order argument stands for the default. Otherwise only the real part of its first
    // element counts; the ordered comparison sends NaN to natural order.
    bool sequency = true;
    if (nrhs >= 2 && !mxIsEmpty(prhs[1])) {
        const mxArray* choice = prhs[1];
        if (mxIsSparse(choice) || !(mxIsNumeric(choice) || mxIsLogical(choice)))
            mexErrMsgTxt(message_order);
        sequency = mxGetScalar(choice) < 2.0;
    }
    if (sequency) {
        order = &QUELT::order_sequency_single;
        if (k <= 8) {
            bitreverse = bitreverse8;
            shift = 8 - k;
        } else if (k <= 16) {
            bitreverse = bitreverse16;
            shift = 16 - k;
        } else if (k <= 24) {
            bitreverse = bitreverse24;
            shift = 24 - k;
        } else if (k <= 32) {
            bitreverse = bitreverse32;
            shift = 32 - k;
        } else {
            mexErrMsgTxt(message_too_long);
        }
    }

    // The host ends the call itself when it cannot create the array.
    plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns),
        is_complex ? mxCOMPLEX : mxREAL);
    const double* xr = mxGetPr(input);
    double* yr = mxGetPr(plhs[0]);
    const double* xi = nullptr;
    double* yi = nullptr;
    if (is_complex) {
        xi = mxGetPi(input);
        yi = mxGetPi(plhs[0]);
    }

    bool failed;
    if (is_vector) {
        failed = !transform_column(xr, yr, length);
        if (!failed && is_complex)
            failed = !transform_column(xi, yi, length);
    } else if (is_complex) {
        failed = transform_columns_complex(xr, yr, xi, yi, rows, rows * columns);
    } else {
        failed = transform_columns_real(xr, yr, rows, rows * columns);
    }
    if (failed)
        mexErrMsgTxt(message_memory);
}

#if defined(_WIN32)
// The module carries its own OpenMP runtime, whose idle team threads outlive a call. Pinned, the
// module stays mapped when a host unloads it (clear mex), so their code is not pulled away from
// under them. (On Linux the link marks the module not to be unloaded, for the same reason.)
static void pin_module()
{
    HMODULE self;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
        reinterpret_cast<LPCWSTR>(&pin_module), &self);
}
#endif

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
#if defined(_WIN32)
    pin_module();
#endif
    QUELT call(nlhs, plhs, nrhs, prhs);
    (void)call;
}
