// quelt: the unnormalised fast Walsh-Hadamard transform of a double or single vector, or of every
// column of a double or single matrix, real or complex, computed in the input's own precision, with
// its coefficients in sequency, natural (Hadamard) or dyadic (Paley) order; a MEX module for MATLAB
// and Octave, and built with QUELT_OCTAVE_ENTRY defined, Octave's own function quelt.oct.
//
// The file reads the way the data flows: bit reversal; the SIMD vectors; the natural network, plain
// and in vectors; the relabelled networks that give sequency and dyadic order, plain and in vectors;
// the choice of path for the processor; the QUELT class, which performs one call; reading the
// arguments, one contract for both entries; the entry points. Every fast path sits beside the plain
// network it must equal bit for bit, for real parts and for Octave's interleaved complex samples.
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

// ==== Bit reversal ================================================================================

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

// rev_k(v): the call's bit reversal of width W, shifted right by W - k.
static long long bit_reversal(long long v, long long (*bitreverse)(long long), long long shift)
{
    return static_cast<long long>(static_cast<unsigned long long>(bitreverse(v)) >> shift);
}

// ==== SIMD vectors ================================================================================
//
// The fast paths do the same butterflies with the same operands in the same roles, and each sample
// meets its stages in the same order; only the order of butterflies that are independent of each other
// changes, and within a stage no butterfly reads what another one writes. Every result is therefore
// the plain networks' to the bit.
//
// Pairs are kept in vector registers: several stages are done on up to eight registers before they
// are stored, and whole blocks that fit a cache level are finished before or after the stages that
// span them. The vectors are the compilers' generic vector types, so that no intrinsics header is
// needed: two lanes are SSE2 on x86-64 and Advanced SIMD on AArch64; the four-lane form is compiled
// for AVX2 and taken only when the processor has it. A compiler without these types (or a build that
// defines QUELT_PLAIN_CXX) takes the plain networks.
#if defined(__GNUC__) && !defined(QUELT_PLAIN_CXX)
#define QUELT_VECTORS 1

// Narrow vectors (16 bytes) and wide ones (32 bytes) of doubles and of singles, and a single's pair:
// one of Octave's complex singles.
typedef double lanes2 __attribute__((vector_size(16)));
typedef double lanes4 __attribute__((vector_size(32)));
typedef float lanes2f __attribute__((vector_size(8)));
typedef float lanes4f __attribute__((vector_size(16)));
typedef float lanes8f __attribute__((vector_size(32)));
// The same vectors read from and written to any sample's address.
typedef double lanes2_at __attribute__((vector_size(16), aligned(8), may_alias));
typedef double lanes4_at __attribute__((vector_size(32), aligned(8), may_alias));
typedef float lanes2f_at __attribute__((vector_size(8), aligned(4), may_alias));
typedef float lanes4f_at __attribute__((vector_size(16), aligned(4), may_alias));
typedef float lanes8f_at __attribute__((vector_size(32), aligned(4), may_alias));

// Every helper of the fast paths is inlined by force into the few functions that are compiled for
// a processor (the AVX2 ones carry target("avx2")): only code inlined into such a function is
// compiled for its instructions. A helper left as a call would run as generic code, with four-lane
// vectors split in halves, at a fraction of the speed and across a calling convention that differs.
#define QUELT_INLINE inline __attribute__((always_inline))

// Lanes picked from two vectors, as clang's and g++ 12's __builtin_shufflevector picks them; g++
// before 12 has only __builtin_shuffle, whose picks are a vector of integers as wide as the lanes and
// whose result has as many lanes as its operands.
#if defined(__clang__) || __GNUC__ >= 12
#define QUELT_SHUFFLE(x, y, ...) __builtin_shufflevector(x, y, __VA_ARGS__)
#else
template <typename V>
struct picks_for;
template <typename V>
struct picks_for<V&> : picks_for<V> {
};
template <typename V>
struct picks_for<const V> : picks_for<V> {
};
template <>
struct picks_for<lanes2> {
    typedef long long type __attribute__((vector_size(16)));
};
template <>
struct picks_for<lanes4> {
    typedef long long type __attribute__((vector_size(32)));
};
template <>
struct picks_for<lanes4f> {
    typedef int type __attribute__((vector_size(16)));
};
template <>
struct picks_for<lanes8f> {
    typedef int type __attribute__((vector_size(32)));
};
#define QUELT_SHUFFLE(x, y, ...) __builtin_shuffle(x, y, typename picks_for<decltype(x)>::type{__VA_ARGS__})
#endif
#define QUELT_UNPACK(...) __VA_ARGS__

// One stage of spans shorter than a vector, on two vectors x and y at once: the lower and the upper
// samples of its pairs are gathered into two vectors by the picks lower and upper, added and
// subtracted, and put back in place by the picks to_x and to_y (which, for the relabelled network in
// sequency order, may send the sum to the upper position). Each lane adds or subtracts the same two
// samples as the plain loop, lower first.
#define QUELT_LANE_STAGE(x, y, lower, upper, to_x, to_y)                                                 \
    do {                                                                                                 \
        const auto lower_ = QUELT_SHUFFLE(x, y, QUELT_UNPACK lower);                                     \
        const auto upper_ = QUELT_SHUFFLE(x, y, QUELT_UNPACK upper);                                     \
        const auto sum_ = lower_ + upper_, difference_ = lower_ - upper_;                               \
        x = QUELT_SHUFFLE(sum_, difference_, QUELT_UNPACK to_x);                                         \
        y = QUELT_SHUFFLE(sum_, difference_, QUELT_UNPACK to_y);                                         \
    } while (0)

// The same stage with other picks in sequency order, where its exchanges send some sums to the upper
// position.
#define QUELT_LANE_STAGE_ORDERED(order, x, y, lower, upper, to_x, to_y, swapped_to_x, swapped_to_y)             \
    do {                                                                                                 \
        if constexpr (swaps_pairs(order))                                                                \
            QUELT_LANE_STAGE(x, y, lower, upper, swapped_to_x, swapped_to_y);                            \
        else                                                                                             \
            QUELT_LANE_STAGE(x, y, lower, upper, to_x, to_y);                                            \
    } while (0)

// The sample type and lanes of a vector, the type that reads and writes it at any sample's address,
// and for a wide vector the narrow one of its halves.
template <typename V>
struct vector_shape;
template <>
struct vector_shape<lanes2> {
    typedef double sample;
    typedef lanes2_at at;
    static const long long lanes = 2;
};
template <>
struct vector_shape<lanes4> {
    typedef double sample;
    typedef lanes4_at at;
    typedef lanes2 half;
    static const long long lanes = 4;
};
template <>
struct vector_shape<lanes2f> {
    typedef float sample;
    typedef lanes2f_at at;
    static const long long lanes = 2;
};
template <>
struct vector_shape<lanes4f> {
    typedef float sample;
    typedef lanes4f_at at;
    static const long long lanes = 4;
};
template <>
struct vector_shape<lanes8f> {
    typedef float sample;
    typedef lanes8f_at at;
    typedef lanes4f half;
    static const long long lanes = 8;
};

template <typename V>
using sample_of = typename vector_shape<V>::sample;

// The vectors of a sample type: narrow, wide, and the pair that holds one interleaved complex sample.
template <typename T>
struct vectors_of;
template <>
struct vectors_of<double> {
    typedef lanes2 narrow;
    typedef lanes4 wide;
    typedef lanes2 pair;
};
template <>
struct vectors_of<float> {
    typedef lanes4f narrow;
    typedef lanes8f wide;
    typedef lanes2f pair;
};

template <typename V>
static constexpr bool is_wide()
{
    return sizeof(V) == 32;
}

// Sizes that matter to the caches count bytes, so that a column of singles is cut as a column of
// doubles of the same size is. bits_of(x) is log2 of a power of two.
static constexpr int bits_of(unsigned long long x)
{
    return x <= 1 ? 0 : 1 + bits_of(x / 2);
}

// Chooses between the two- and four-lane forms of a function without passing a vector by value.
template <typename V>
struct vector_tag {
};

// Vectors only ever pass by reference: passed by value, the four-lane ones would change the calling
// convention between code compiled with and without AVX.
template <typename V>
static QUELT_INLINE void load_lanes(V& v, const sample_of<V>* p)
{
    v = *reinterpret_cast<const typename vector_shape<V>::at*>(p);
}

template <typename V>
static QUELT_INLINE void store_lanes(sample_of<V>* p, const V& v)
{
    *reinterpret_cast<typename vector_shape<V>::at*>(p) = v;
}

#if defined(__x86_64__)
// A wide vector whose halves are read from, or written to, two addresses.
#if defined(__clang__) || __GNUC__ >= 12
static QUELT_INLINE void join_halves(lanes4& v, const lanes2& low, const lanes2& high)
{
    v = __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

// The singles' forms are unused in a module whose entries take doubles only.
[[maybe_unused]] static QUELT_INLINE void join_halves(lanes8f& v, const lanes4f& low, const lanes4f& high)
{
    v = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

template <typename V>
static QUELT_INLINE void load_halves(V& v, const sample_of<V>* low, const sample_of<V>* high)
{
    typename vector_shape<V>::half a, b;
    load_lanes(a, low);
    load_lanes(b, high);
    join_halves(v, a, b);
}
#else
// Each half copied in whole: g++ 11 takes a vector built from lanes for a read of the old one.
template <typename V>
static QUELT_INLINE void load_halves(V& v, const sample_of<V>* low, const sample_of<V>* high)
{
    __builtin_memcpy(&v, low, sizeof(V) / 2);
    __builtin_memcpy(reinterpret_cast<char*>(&v) + sizeof(V) / 2, high, sizeof(V) / 2);
}
#endif

template <typename V>
static QUELT_INLINE void store_halves(sample_of<V>* low, sample_of<V>* high, const V& v)
{
    const long long lanes = vector_shape<V>::lanes;
    typename vector_shape<V>::half a, b;
    for (long long l = 0; l < lanes / 2; ++l) {
        a[l] = v[l];
        b[l] = v[lanes / 2 + l];
    }
    store_lanes(low, a);
    store_lanes(high, b);
}

#endif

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

// Streaming stores: whole cache lines written around the caches, for an output too long to stay in
// them until the next pass. A store through the caches must first fetch its line and later write it
// back; one around them only writes. Only the kind of store differs, never a value. They are weakly
// ordered, so streamed_stores_visible() must come between them and any later reader.
#if defined(__x86_64__)
// The VEX form of the wide store is compiled only into the AVX2 functions, which alone may use it. The
// instructions move bits: the same one serves doubles and singles.
template <typename V>
static QUELT_INLINE void stream_line(sample_of<V>* line, const sample_of<V>* from)
{
    const long long lanes = vector_shape<V>::lanes;
#pragma GCC unroll 4
    for (long long m = 0; m < 64 / static_cast<long long>(sizeof(V)); ++m) {
        V v;
        load_lanes(v, from + lanes * m);
#if defined(__clang__)
        // clang checks an asm operand against the instructions of the function it is written in, not
        // of the one it is inlined into, and refuses a wide vector outside the AVX2 functions; its
        // own streaming store, on a whole aligned vector, becomes the same instruction.
        __builtin_nontemporal_store(v, reinterpret_cast<V*>(line + lanes * m));
#else
        typedef typename vector_shape<V>::at at;
        if constexpr (is_wide<V>())
            __asm__("vmovntpd %1, %0" : "=m"(*reinterpret_cast<at*>(line + lanes * m)) : "x"(v));
        else
            __asm__("movntpd %1, %0" : "=m"(*reinterpret_cast<at*>(line + lanes * m)) : "x"(v));
#endif
    }
}

static QUELT_INLINE void streamed_stores_visible()
{
    __asm__ __volatile__("sfence" : : : "memory");
}
#elif defined(__aarch64__)
template <typename V>
static QUELT_INLINE void stream_line(sample_of<V>* line, const sample_of<V>* from)
{
    const long long lanes = vector_shape<V>::lanes;
#pragma GCC unroll 2
    for (int m = 0; m < 2; ++m) {
        V a, b;
        load_lanes(a, from + 2 * lanes * m);
        load_lanes(b, from + 2 * lanes * m + lanes);
        __asm__("stnp %q1, %q2, %0" : "=Q"(*reinterpret_cast<lanes4_at*>(line + 2 * lanes * m)) : "w"(a), "w"(b));
    }
}

static QUELT_INLINE void streamed_stores_visible()
{
    __asm__ __volatile__("dmb ishst" : : : "memory");
}
#else
template <typename V>
static QUELT_INLINE void stream_line(sample_of<V>* line, const sample_of<V>* from)
{
    const long long lanes = vector_shape<V>::lanes;
    for (long long m = 0; m < 64 / static_cast<long long>(sizeof(V)); ++m) {
        V v;
        load_lanes(v, from + lanes * m);
        store_lanes(line + lanes * m, v);
    }
}

static QUELT_INLINE void streamed_stores_visible()
{
}
#endif

// count samples from a buffer in the first-level cache to dst, the whole lines among them streamed.
// The lines at either end are shared with the neighbouring rows' stretches, and are stored through
// the caches by both, so that no line is ever half streamed and half cached.
template <typename V>
static QUELT_INLINE void stream_row(const sample_of<V>* from, sample_of<V>* dst, long long count)
{
    const int per_line = 64 / sizeof(sample_of<V>);
    const long long head = static_cast<long long>((64 - (reinterpret_cast<unsigned long long>(dst) & 63)) & 63)
        / static_cast<long long>(sizeof(sample_of<V>));
    // Fixed trip counts, so that no compiler turns the ends into a call of memcpy.
#pragma GCC unroll 16
    for (int i = 0; i < per_line; ++i)
        if (i < head && i < count)
            dst[i] = from[i];
    long long i = head;
    for (; i + per_line <= count; i += per_line)
        stream_line<V>(dst + i, from + i);
    const long long tail = i;
#pragma GCC unroll 16
    for (int m = 0; m < per_line; ++m)
        if (tail + m < count)
            dst[tail + m] = from[tail + m];
}

// count samples, a whole number of vectors, from a buffer in the first-level cache to dst, through
// the caches.
template <typename V>
static QUELT_INLINE void copy_row(const sample_of<V>* from, sample_of<V>* dst, long long count)
{
    const long long lanes = vector_shape<V>::lanes;
    for (long long i = 0; i < count; i += lanes) {
        V v;
        load_lanes(v, from + i);
        store_lanes(dst + i, v);
    }
}

// Hosts hand out long arrays 16 bytes past a 32-byte boundary, and there every other wide vector
// would straddle two cache lines, which costs nearly half the speed. Rows of such a block are then
// read as vectors that begin half a vector in, and each row's first and last half vectors travel
// together in one vector: the lanes still pair the same samples, only the rows are cut differently.
template <typename V>
static QUELT_INLINE long long row_skew(const sample_of<V>* block, long long h)
{
    const long long lanes = vector_shape<V>::lanes;
    const bool straddles = is_wide<V>() && (reinterpret_cast<unsigned long long>(block) & 31) == 16;
    return straddles && h >= 2 * lanes ? lanes / 2 : 0;
}

// The passes: how both networks cut their stages after the first pass, and the radix of each pass.
//
// The stages that take blocks of 2^low up to 2^high samples go in steps of three, or of two where the
// count needs it; the twos go where the blocks are smallest and a pass is cheapest. Blocks of up to
// 16 KiB (2^11 doubles or 2^12 singles, in the first-level cache) are the leaves and are done whole,
// one after another; every larger block gets its step while it is still in the nearest cache that
// holds it. Step s takes blocks of 2^end[s] samples, each made of 2^radix_bits[s] blocks of the step
// below.
struct pass_plan {
    int steps;
    long long end[64];
    long long radix_bits[64];
    // The steps 0 ... leaf_steps - 1 fit a leaf of 2^leaf_bits samples.
    int leaf_steps;
    long long leaf_bits;
};

static const unsigned long long leaf_bytes = 16 << 10;

template <typename T>
static QUELT_INLINE pass_plan plan_passes(long long low, long long high)
{
    const long long leaf_most = bits_of(leaf_bytes / sizeof(T));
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
#define QUELT_INLINE_LAMBDA __attribute__((always_inline))
#endif // vectors

// ==== The natural network =========================================================================
//
// Span 1 from the input into the output, then spans 2, 4, ..., n/2 in place, each butterfly writing
// a + b to the lower index and a - b to the upper one. Another stage order is the same sum in exact
// arithmetic but rounds differently, so every faster form keeps this one's stages, operands and
// roles, and is held to it bit for bit by the tests.

// A sample is width doubles: one for a real part, two for Octave's complex samples, whose real and
// imaginary parts lie side by side. A butterfly of span h on such samples is the butterfly of span
// width * h on their doubles, and the two parts of a sample never meet: each part gets exactly the
// additions and subtractions it would get alone. The networks on interleaved samples are the same
// code as on doubles with the spans scaled, and their vector forms leave out the stages below
// width, which would pair a real part with its own imaginary part.

enum class ordering { sequency, natural, dyadic };

// Whether the relabelled network lets a pair's outputs change places: in sequency order only.
static constexpr bool swaps_pairs(ordering order)
{
    return order == ordering::sequency;
}

// One stage in place, block by block of twice the span h: each block's two halves are the pairs.
// With swapped_in_odd_blocks (the relabelled network in sequency order), the pairs' outputs change
// places in every block whose position has the bit above the span set.
template <bool swapped_in_odd_blocks, typename T>
static void plain_stage(T* out, long long n, long long h)
{
    for (long long block = 0; block < n; block += 2 * h) {
        T* const lower = out + block;
        T* const upper = lower + h;
        if (swapped_in_odd_blocks && (block & 2 * h) != 0) {
            for (long long p = 0; p < h; ++p) {
                const T a = lower[p];
                const T b = upper[p];
                lower[p] = a - b;
                upper[p] = a + b;
            }
        } else {
            for (long long p = 0; p < h; ++p) {
                const T a = lower[p];
                const T b = upper[p];
                lower[p] = a + b;
                // a - b, never -(b - a): for equal a and b the latter would give -0 instead of +0.
                upper[p] = a - b;
            }
        }
    }
}

// n samples of width values each, in the arithmetic of their type T: every sum and difference rounds
// to T.
template <int width = 1, typename T>
[[maybe_unused]] static void fwht_plain(const T* in, T* out, long long n)
{
    for (long long i = 0; i < width * n; i += 2 * width) {
        for (int part = 0; part < width; ++part) {
            out[i + part] = in[i + part] + in[i + width + part];
            out[i + width + part] = in[i + part] - in[i + width + part];
        }
    }
    for (long long h = 2; h < n; h *= 2)
        plain_stage<false>(out, width * n, width * h);
}

#if defined(QUELT_VECTORS)
// Two and four samples: the plain loop's additions and subtractions written out, which costs less
// than setting up the passes.
template <typename T>
static inline void fwht_short(const T* in, T* out, long long n)
{
    if (n == 2) {
        out[0] = in[0] + in[1];
        out[1] = in[0] - in[1];
    } else {
        const T a = in[0] + in[1], b = in[0] - in[1], c = in[2] + in[3], d = in[2] - in[3];
        out[0] = a + c;
        out[1] = b + d;
        out[2] = a - c;
        out[3] = b - d;
    }
}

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
// cross the halves twice each, and the moving passes' first pass costs more.
template <int width, ordering Order, typename V>
static QUELT_INLINE void lane_butterflies_up_four(V& x, V& y)
{
    if constexpr (width == 1) {
        if constexpr (is_wide<V>())
            QUELT_LANE_STAGE(x, y, (0, 4, 2, 6), (1, 5, 3, 7), (0, 4, 2, 6), (1, 5, 3, 7));
        else
            QUELT_LANE_STAGE(x, y, (0, 2, 4, 6), (1, 3, 5, 7), (0, 4, 1, 5), (2, 6, 3, 7));
    }
    if constexpr (is_wide<V>() && swaps_pairs(Order)) {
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
    QUELT_LANE_STAGE_ORDERED(Order, x, y, (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15),
        (0, 1, 2, 3, 8, 9, 10, 11), (4, 5, 6, 7, 12, 13, 14, 15), (0, 3, 10, 9, 8, 11, 2, 1),
        (4, 7, 14, 13, 12, 15, 6, 5));
}
#endif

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
// unrolls, and its code is the one measured there.)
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
// choose where each register is stored, group_position.
template <int R, typename V, int width, ordering Order>
static QUELT_INLINE void group_butterflies(V* x)
{
#pragma GCC unroll 4
    for (int m = 0; m < R; m += 2)
        lane_butterflies_up<width, Order>(x[m], x[m + 1]);
    butterflies_up<R>(x);
    if constexpr (swaps_pairs(Order)) {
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

// The first pass, from the input into the output, on groups of R vectors.
template <int R, typename V, int width, ordering Order = ordering::natural>
static QUELT_INLINE void first_pass(const sample_of<V>* in, sample_of<V>* out, long long size)
{
    const long long lanes = vector_shape<V>::lanes;
    for (long long i = 0; i < size; i += R * lanes) {
        V x[R];
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            load_lanes(x[m], in + i + m * lanes);
        group_butterflies<R, V, width, Order>(x);
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            store_lanes(out + i + group_position<R, Order>(m) * lanes, x[m]);
    }
}

// The butterflies between R rows h apart on the vector at `column` of each, into x.
template <int R, typename V>
static QUELT_INLINE void column_butterflies_up(V* x, const sample_of<V>* column, long long h)
{
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_lanes(x[m], column + m * h);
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
// each register holds the same lanes of R rows of h samples.
template <int R, typename V>
static QUELT_INLINE void stages_up(sample_of<V>* data, long long size, long long h)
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
        vectors_up<R, V>(data + base, h, skew, h - skew, rows.offset);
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

// Narrow vectors: SSE2, which every x86-64 processor has, or Advanced SIMD on AArch64; n of at least
// two vectors, or of 2 and 4 samples.
template <typename T>
static void fwht_narrow(const T* in, T* out, long long n)
{
    if (n <= 4)
        fwht_short(in, out, n);
    else
        fwht_lanes<typename vectors_of<T>::narrow>(in, out, n);
}

// n interleaved samples, 2n values of at least two vectors.
template <typename T>
static void fwht_narrow_interleaved(const T* in, T* out, long long n)
{
    fwht_lanes<typename vectors_of<T>::narrow, 2>(in, out, 2 * n);
}
#endif // vectors

// ==== The relabelled networks: sequency and dyadic order ==========================================
//
// Sequency and dyadic order come from the natural network, relabelled, rather than from a reordering
// pass. Put node i of every stage at position rev_k(i). The first stage still adds and subtracts the
// input neighbours i and i + 1, and writes positions rev_k(i) and rev_k(i) + n/2; the stage of span
// 2^s pairs positions 2^(k-1-s) apart, the lower node (the one that receives a + b) at the lower
// position. After the last stage, position p holds natural coefficient rev_k(p): dyadic order.
//
// For sequency order every later stage also lets its two outputs change places wherever the position
// bit just above the pair's is set. A node can only move within its pair, so the lower node is still
// at the lower position when its own stage comes; at the end position p holds natural coefficient
// rev_k(gray(p)), sequency order. In both orders every node adds or subtracts the same two values as
// the natural network, lower minus upper, so each coefficient is bit for bit the natural network's
// followed by the permutation; only where it is stored changes. (The natural network run on a
// permuted input would give the same sums in exact arithmetic, but not the same rounding.)


// n samples of width values each; positions move whole samples.
template <ordering Order, int width = 1, typename T>
static void fwht_relabelled_plain(const T* in, T* out, long long n, long long (*bitreverse)(long long),
    long long shift)
{
    const long long half = n / 2;
    for (long long i = 0; i < n; i += 2) {
        const long long p = width * bit_reversal(i, bitreverse, shift);
        for (int part = 0; part < width; ++part) {
            out[p + part] = in[width * i + part] + in[width * (i + 1) + part];
            out[p + width * half + part] = in[width * i + part] - in[width * (i + 1) + part];
        }
    }
    // Whether a block's pairs change places is the block's alone.
    for (long long h = n / 4; h >= 1; h /= 2)
        plain_stage<swaps_pairs(Order)>(out, width * n, width * h);
}

// Two and four samples, as fwht_short: the relabelled network's additions and subtractions written
// out. At n = 4 dyadic order takes natural indices 0, 2, 1, 3 and sequency order 0, 2, 3, 1.
template <ordering Order, typename T>
static inline void fwht_relabelled_short(const T* in, T* out, long long n)
{
    const bool swapped = swaps_pairs(Order);
    if (n == 2) {
        out[0] = in[0] + in[1];
        out[1] = in[0] - in[1];
    } else {
        const T a = in[0] + in[1], b = in[2] + in[3], c = in[0] - in[1], d = in[2] - in[3];
        out[0] = a + b;
        out[1] = a - b;
        out[swapped ? 3 : 2] = c + d;
        out[swapped ? 2 : 3] = c - d;
    }
}

#if defined(QUELT_VECTORS)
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
// of every row in one register each, the rows cut as row_skew says.
template <int R, typename V, ordering Order, bool odd>
static QUELT_INLINE void block_stages_down(sample_of<V>* block, long long h)
{
    const long long lanes = vector_shape<V>::lanes;
    const long long skew = row_skew<V>(block, h);
    V x[R];
    if constexpr (is_wide<V>()) {
        if (skew != 0) {
            load_row_ends<R>(x, block, h, h, skew);
            butterflies_down<R, V, Order, odd>(x);
            const rows_apart<R> rows(h);
            store_row_ends<R>(block, rows.offset, rows.offset, h, skew, x);
        }
    }
    for (long long i = skew; i < h - skew; i += lanes) {
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            load_lanes(x[m], block + i + m * h);
        butterflies_down<R, V, Order, odd>(x);
#pragma GCC unroll 8
        for (int m = 0; m < R; ++m)
            store_lanes(block + i + m * h, x[m]);
    }
}

// One step on every block of size samples in [data, data + total); at is the position of data.
template <int R, typename V, ordering Order>
static QUELT_INLINE void stages_down(sample_of<V>* data, long long total, long long size, long long at)
{
    for (long long base = 0; base < total; base += size) {
        if (swaps_pairs(Order) && ((at + base) & size) != 0)
            block_stages_down<R, V, Order, true>(data + base, size / R);
        else
            block_stages_down<R, V, Order, false>(data + base, size / R);
    }
}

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

// The last pass, on a group of R vectors of neighbouring positions: the spans from half the group
// down to a vector between the registers, then those within the vectors. odd: the bit above the
// group's widest span is set in its position.
template <int R, typename V, ordering Order, int width, bool odd>
static QUELT_INLINE void last_pass_group(sample_of<V>* p)
{
    const long long lanes = vector_shape<V>::lanes;
    V v[R];
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_lanes(v[m], p + lanes * m);
    butterflies_down<R, V, Order, odd>(v);
#pragma GCC unroll 4
    for (int m = 0; m < R; m += 2)
        lane_butterflies_down<width, Order>(v[m], v[m + 1]);
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        store_lanes(p + lanes * m, v[m]);
}

template <int R, typename V, ordering Order, int width>
static QUELT_INLINE void last_pass(sample_of<V>* data, long long total, long long at)
{
    const long long group = R * vector_shape<V>::lanes;
    for (long long g = 0; g < total; g += group) {
        if (swaps_pairs(Order) && ((at + g) & group) != 0)
            last_pass_group<R, V, Order, width, true>(data + g);
        else
            last_pass_group<R, V, Order, width, false>(data + g);
    }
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

// Columns from 2 MiB on (2^18 doubles) outgrow the second-level cache, and there the runs some way
// ahead are asked for while a tile is done: no prefetcher follows the reversed order. The runs of
// neighbouring tiles lie a power of two apart and share their sets in the first-level cache, which
// would evict them before their turn, so they are asked for into the second level only.
static const unsigned long long prefetch_from_bytes = 2ULL << 20;
static const long long prefetch_runs_ahead = 32;

template <int Tile, typename T, int Lines = 1>
static QUELT_INLINE void prefetch_runs(const T* first, long long apart)
{
#pragma GCC unroll 32
    for (int c = 0; c < Tile; ++c)
#pragma GCC unroll 8
        for (int line = 0; line < Lines; ++line)
            __builtin_prefetch(first + c * apart + line * (64 / static_cast<int>(sizeof(T))), 0, 2);
}

// rev_bits(v) for v < 2^bits, worked out while compiling.
static constexpr int reversed_bits(int v, int bits)
{
    int r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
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

// Runs of 8 samples turned on their side, one run per lane: lane l of y[t] is sample t of run[l].
// Every register then holds one offset of several runs, in the order of their positions.
static QUELT_INLINE void runs_on_side(const double* const* run, lanes2* y)
{
#pragma GCC unroll 4
    for (int m = 0; m < 4; ++m) {
        load_lanes(y[2 * m], run[0] + 2 * m);
        load_lanes(y[2 * m + 1], run[1] + 2 * m);
        turn_lanes<0>(y + 2 * m);
    }
}

// Four lanes (doubles in wide vectors, singles in narrow ones): a 4 x 4 transpose for each half of
// the runs, in the shuffles of the vector type. Both halves of a run are read together, so that each line read is done with at once.
template <typename V>
static QUELT_INLINE void runs_on_side_four(const sample_of<V>* const* run, V* y)
{
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l)
            load_lanes(y[4 * half + l], run[l] + 4 * half);
        turn_lanes<0>(y + 4 * half);
    }
}

[[maybe_unused]] static QUELT_INLINE void runs_on_side(const float* const* run, lanes4f* y)
{
    runs_on_side_four(run, y);
}

#if defined(__x86_64__)
static QUELT_INLINE void runs_on_side(const double* const* run, lanes4* y)
{
    runs_on_side_four(run, y);
}

// Eight lanes: one 8 x 8 transpose.
[[maybe_unused]] static QUELT_INLINE void runs_on_side(const float* const* run, lanes8f* y)
{
#pragma GCC unroll 8
    for (int l = 0; l < 8; ++l)
        load_lanes(y[l], run[l]);
    turn_lanes<0>(y);
}
#endif

// Interleaved samples: a pair vector is one whole sample, so the runs need no turning on their
// side. The eight samples of each run are eight registers, the three stages are butterflies between
// them, and offset t of run c goes to position offset[t] + rev_3(c) of the line.
template <typename P>
static QUELT_INLINE void first_pass_tile_interleaved(const sample_of<P>* runs, long long apart, sample_of<P>* line,
    const long long* offset)
{
    static const int reversed3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) {
        P y[8];
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t)
            load_lanes(y[t], runs + 2 * (c * apart + t));
        butterflies_up<8>(y);
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t)
            store_lanes(line + 2 * (offset[t] + reversed3[c]), y[t]);
    }
}

// The first pass: spans 1, 2 and 4 of the natural network within each aligned run of 8 input
// samples, with the results stored at their positions. The Tile runs of a tile start n/Tile samples
// apart and fill Tile neighbouring positions at each offset, so the runs are turned on their side a
// vector's lanes at a time, and the three stages are butterflies between registers, each lane adding
// and subtracting the same two samples, lower first, as the plain network. Offset t of the tile goes
// to row[t] + at: the positions of offset t, or a buffer for them.
template <int Tile, typename V>
static QUELT_INLINE void first_pass_tile(const sample_of<V>* runs, long long apart, sample_of<V>* const* row,
    long long at)
{
    const long long lanes = vector_shape<V>::lanes;
    static constexpr tile_runs<Tile> order;
#pragma GCC unroll 16
    for (int g = 0; g < Tile / lanes; ++g) {
        const sample_of<V>* run[lanes];
#pragma GCC unroll 8
        for (int l = 0; l < lanes; ++l)
            run[l] = runs + order.of[lanes * g + l] * apart;
        V y[8];
        runs_on_side(run, y);
        butterflies_up<8>(y);
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t)
            store_lanes(row[t] + at + lanes * g, y[t]);
    }
}

// The first pass on runs of 64 samples: spans 1 up to 32 of the natural network within each run, so
// that every run read is 512 bytes (256 for singles) of neighbouring lines and the later passes have
// three stages fewer. The Tile runs start n/Tile samples apart as above; offset j of a run goes to
// row[j] + at, 64 rows now. A run is two steps of three stages: spans 1, 2, 4 within each eighth of
// it, turned on its side as in first_pass_tile and stored in the rows; then spans 8, 16, 32 between
// the eighths, in place in the rows, the same offset of each eighth in one register. Every lane adds
// and subtracts the same two samples, lower first, in the same stage order as the plain network.
template <int Tile, typename V>
static QUELT_INLINE void first_pass_tile_long(const sample_of<V>* runs, long long apart, sample_of<V>* const* row,
    long long at, sample_of<V>* const* to, long long to_at)
{
    const long long lanes = vector_shape<V>::lanes;
    const int groups = Tile / static_cast<int>(lanes);
    static constexpr tile_runs<Tile> order;
#pragma GCC unroll 1
    for (int g = 0; g < groups; ++g) {
#pragma GCC unroll 1
        for (int eighth = 0; eighth < 8; ++eighth) {
            const sample_of<V>* run[lanes];
#pragma GCC unroll 8
            for (int l = 0; l < lanes; ++l)
                run[l] = runs + order.of[lanes * g + l] * apart + 8 * eighth;
            V y[8];
            runs_on_side(run, y);
            butterflies_up<8>(y);
#pragma GCC unroll 8
            for (int t = 0; t < 8; ++t)
                store_lanes(row[8 * eighth + t] + at + lanes * g, y[t]);
        }
    }
#pragma GCC unroll 1
    for (int t = 0; t < 8; ++t) {
#pragma GCC unroll 1
        for (int g = 0; g < groups; ++g) {
            V z[8];
#pragma GCC unroll 8
            for (int eighth = 0; eighth < 8; ++eighth)
                load_lanes(z[eighth], row[8 * eighth + t] + at + lanes * g);
            butterflies_up<8>(z);
#pragma GCC unroll 8
            for (int eighth = 0; eighth < 8; ++eighth)
                store_lanes(to[8 * eighth + t] + to_at + lanes * g, z[eighth]);
        }
    }
}

// How the first pass stores: through the caches, or, for an output the caches cannot hold until the
// next pass, around them. The latter first gathers a stretch of tiles in a buffer on the stack, one
// row of neighbouring positions per offset of a run, so that whole lines can be streamed whatever
// the output's alignment. Which one runs changes the speed only.
enum class store_kind { cached, streaming };

// Run is 8 or 64 samples: the first pass does the natural stages within each aligned run of that
// many input samples. offset[t] is where offset t of a run goes, relative to the run's position:
// rev_k(t), or for sequency order its top bits as the swaps of the first stages leave them.
template <typename V, int Tile, store_kind Store, int Run>
static QUELT_INLINE void first_pass_relabelled(const sample_of<V>* in, sample_of<V>* out, long long n,
    long long (*bitreverse)(long long), long long shift, const long long* offset)
{
    typedef sample_of<V> T;
    const long long rows = n / Run, apart = n / Tile, tiles = rows / Tile;
    const int bits = __builtin_ctzll(static_cast<unsigned long long>(tiles));
    // A page of 4 KiB holds the positions of 4096 / sizeof(T) / Tile tiles, and 512 / Run runs of
    // doubles.
    const int bottom = bits_of(4096 / sizeof(T)) - bits_of(Tile), top = bits_of(512 / Run);
    // The buffer holds Run rows of a stretch of tiles: 8 tiles of runs of 8, 4 KiB of doubles per
    // tile of 8; for runs of 64, rows of 64 samples, 32 KiB of doubles.
    constexpr long long most = Run == 8 ? 8 : Tile < 64 ? 64 / Tile : 1;
    const long long stretch = tiles < most ? tiles : most;
    const long long ahead = prefetch_runs_ahead / Tile > 0 ? prefetch_runs_ahead / Tile : 1;
    const bool prefetching = n * sizeof(T) >= prefetch_from_bytes;
    const bool streaming = Store == store_kind::streaming;
    // Runs of 64 fill 64 rows n/64 apart, always through the buffer: the first three stages store
    // there and the last three read there. Once the rows are a page or more apart, they share their
    // sets in the first-level cache and would evict each other's lines between the stores that fill
    // them, so the last three stages store in the buffer too, and it is written out a row at a time.
    const bool buffered = streaming || Run == 64;
    const bool direct = Run == 64 && !streaming && (rows * sizeof(T) < 4096 || Tile * sizeof(T) >= 512);
    T* to[Run];
    for (int t = 0; t < Run; ++t)
        to[t] = out + offset[t];
    constexpr int lines = Run * sizeof(T) / 64 > 0 ? Run * sizeof(T) / 64 : 1;
    T buffer[buffered ? Run * most * Tile : 1];
    T* row[Run];
    for (int t = 0; t < Run; ++t)
        row[t] = buffered ? buffer + t * stretch * Tile : out + offset[t];
    for (long long j = 0; j < tiles; j += stretch) {
        for (long long s = 0; s < stretch; ++s) {
            const long long q = Tile * grouped_tile(j + s, bits, bottom, top);
            if (prefetching && j + s + ahead < tiles)
                prefetch_runs<Tile, T, lines>(
                    in + bit_reversal(Tile * grouped_tile(j + s + ahead, bits, bottom, top), bitreverse, shift), apart);
            if constexpr (Run == 8)
                first_pass_tile<Tile, V>(in + bit_reversal(q, bitreverse, shift), apart, row, buffered ? s * Tile : q);
            else
                first_pass_tile_long<Tile, V>(in + bit_reversal(q, bitreverse, shift), apart, row, s * Tile,
                    direct ? to : row, direct ? q : s * Tile);
        }
        if (buffered && !direct) {
            const long long q = Tile * grouped_tile(j, bits, bottom, top);
            for (int t = 0; t < Run; ++t) {
                if (streaming)
                    stream_row<V>(row[t], out + offset[t] + q, stretch * Tile);
                else
                    copy_row<V>(row[t], out + offset[t] + q, stretch * Tile);
            }
        }
    }
    if (streaming)
        streamed_stores_visible();
}

// The first pass on n interleaved samples: tiles of 8 runs, taken in the same page-wise blocks as
// for real samples; a run's samples are whole vectors already, and are stored through the caches.
template <typename T>
static QUELT_INLINE void first_pass_relabelled_interleaved(const T* in, T* out, long long n,
    long long (*bitreverse)(long long), long long shift, const long long* offset)
{
    const long long eighth = n / 8, tiles = eighth / 8;
    const int bits = __builtin_ctzll(static_cast<unsigned long long>(tiles));
    // A page of 4 KiB holds the positions of 4096 / (2 sizeof(T)) / 8 tiles.
    const int bottom = bits_of(4096 / (2 * sizeof(T))) - 3;
    const long long ahead = prefetch_runs_ahead / 8;
    const bool prefetching = 2 * n * sizeof(T) >= prefetch_from_bytes;
    for (long long j = 0; j < tiles; ++j) {
        const long long q = 8 * grouped_tile(j, bits, bottom);
        if (prefetching && j + ahead < tiles)
            prefetch_runs<8>(in + 2 * bit_reversal(8 * grouped_tile(j + ahead, bits, bottom), bitreverse, shift),
                2 * eighth);
        first_pass_tile_interleaved<typename vectors_of<T>::pair>(in + 2 * bit_reversal(q, bitreverse, shift), eighth,
            out + 2 * q, offset);
    }
}

// The tile, the kind of store and the run a first pass takes; the tile is made smaller for short
// columns, and so is the run where the later passes would not have two vectors left.
struct first_pass_shape {
    int tile;
    store_kind store;
    int run = 8;
};

template <typename V, store_kind Store, int Run>
static QUELT_INLINE void first_pass_relabelled(const sample_of<V>* in, sample_of<V>* out, long long n,
    long long (*bitreverse)(long long), long long shift, const long long* offset, int tile)
{
    // Runs of 64 may take tiles whose rows are 512 bytes: 64 doubles, 128 singles.
    const int widest = 512 / sizeof(sample_of<V>);
    if constexpr (Run == 64)
        if (tile >= widest && n >= Run * widest)
            return first_pass_relabelled<V, widest, Store, Run>(in, out, n, bitreverse, shift, offset);
    if (tile >= 32 && n >= Run * 32)
        first_pass_relabelled<V, 32, Store, Run>(in, out, n, bitreverse, shift, offset);
    else if (tile >= 16 && n >= Run * 16)
        first_pass_relabelled<V, 16, Store, Run>(in, out, n, bitreverse, shift, offset);
    else
        first_pass_relabelled<V, 8, Store, Run>(in, out, n, bitreverse, shift, offset);
}

// The run a first pass on n real samples can take: runs of 64 leave 2^(k-6) positions to the later
// passes, which need two vectors of them, and at least one tile of 8.
template <typename V>
static QUELT_INLINE int first_pass_run(long long n, int asked)
{
    const long long lanes = vector_shape<V>::lanes;
    return asked >= 64 && n >= 64 * 8 && n >= 64 * 2 * lanes ? 64 : 8;
}

template <store_kind Store>
struct store_of {
    static const store_kind value = Store;
};

template <int Run>
struct run_of {
    static const int value = Run;
};

// Runs pass with the kind of store and the run as constants.
template <typename Pass>
static QUELT_INLINE void with_store_and_run(store_kind store, int run, const Pass& pass)
{
    if (store == store_kind::streaming)
        run == 64 ? pass(store_of<store_kind::streaming>(), run_of<64>()) : pass(store_of<store_kind::streaming>(), run_of<8>());
    else
        run == 64 ? pass(store_of<store_kind::cached>(), run_of<64>()) : pass(store_of<store_kind::cached>(), run_of<8>());
}

// The inverse of the reflected Gray code: bit b of the result is the exclusive or of bits b and up.
static constexpr long long gray_inverse(long long v)
{
    // Written out, not looped: g++ then folds a call on a known v to a constant.
    unsigned long long u = static_cast<unsigned long long>(v);
    u ^= u >> 1;
    u ^= u >> 2;
    u ^= u >> 4;
    u ^= u >> 8;
    u ^= u >> 16;
    u ^= u >> 32;
    return static_cast<long long>(u);
}

// The first pass of one vector type, kind of store and run, as a function of its own: it is the
// same for both orders (the offsets carry the order), and inlined into each order's network it
// would be compiled, and carried in the module, twice. The wide vectors' form is compiled for AVX2,
// as the networks that call it are.
template <typename V, store_kind Store, int Run>
__attribute__((noinline)) static void first_pass_narrow(const sample_of<V>* in, sample_of<V>* out, long long n,
    long long (*bitreverse)(long long), long long shift, const long long* offset, int tile)
{
    first_pass_relabelled<V, Store, Run>(in, out, n, bitreverse, shift, offset, tile);
}

#if defined(__x86_64__)
template <typename V, store_kind Store, int Run>
__attribute__((noinline, target("avx2"))) static void first_pass_wide(const sample_of<V>* in, sample_of<V>* out,
    long long n, long long (*bitreverse)(long long), long long shift, const long long* offset, int tile)
{
    first_pass_relabelled<V, Store, Run>(in, out, n, bitreverse, shift, offset, tile);
}
#endif

template <typename V, store_kind Store, int Run>
static QUELT_INLINE void first_pass_apart(const sample_of<V>* in, sample_of<V>* out, long long n,
    long long (*bitreverse)(long long), long long shift, const long long* offset, int tile)
{
#if defined(__x86_64__)
    if constexpr (is_wide<V>())
        first_pass_wide<V, Store, Run>(in, out, n, bitreverse, shift, offset, tile);
    else
#endif
        first_pass_narrow<V, Store, Run>(in, out, n, bitreverse, shift, offset, tile);
}

// The whole relabelled network with vectors of V, for n >= 64 samples of width values (and a last
// group of at least two vectors): the first pass, then the spans n/16 down to a group of up to 8
// vectors as planned, widest first, each step on blocks of the size it starts at, and last the spans
// within the groups. Every block larger than a leaf gets its step just before its first leaf. After
// the first pass everything counts values: on interleaved samples those stages are the real network's
// on twice as many values, whose position bits are the samples' shifted by one, without its last stage.
template <typename V, ordering Order, int width = 1>
static QUELT_INLINE void fwht_relabelled_lanes(const sample_of<V>* in, sample_of<V>* out, long long n,
    long long (*bitreverse)(long long), long long shift, first_pass_shape shape)
{
    const long long lanes = vector_shape<V>::lanes;
    const int run = width == 2 ? 8 : first_pass_run<V>(n, shape.run);
    long long offset[64];
    for (int t = 0; t < run; ++t) {
        const long long p = bit_reversal(t, bitreverse, shift);
        offset[t] = swaps_pairs(Order) ? gray_inverse(p) & ~(n / run - 1) : p;
    }
    if constexpr (width == 2)
        first_pass_relabelled_interleaved(in, out, n, bitreverse, shift, offset);
    else
        with_store_and_run(shape.store, run, [&](auto store, auto runs) QUELT_INLINE_LAMBDA {
            first_pass_apart<V, decltype(store)::value, decltype(runs)::value>(in, out, n, bitreverse, shift, offset,
                shape.tile);
        });

    const long long values = width * n;
    long long group = 8 * lanes;
    while (group > values / run)
        group /= 2;
    const long long k = __builtin_ctzll(static_cast<unsigned long long>(values));
    const pass_plan plan = plan_passes<sample_of<V>>(__builtin_ctzll(static_cast<unsigned long long>(group)),
        k - bits_of(run));

    const long long leaf = 1LL << plan.leaf_bits;
    for (long long f = 0; f < values; f += leaf) {
        for (int s = plan.steps - 1; s >= 0; --s) {
            const long long size = 1LL << plan.end[s];
            const bool in_leaf = s < plan.leaf_steps;
            if (!in_leaf && f % size != 0)
                continue;
            with_radix(1LL << plan.radix_bits[s], [&](auto r) QUELT_INLINE_LAMBDA {
                stages_down<decltype(r)::value, V, Order>(out + f, in_leaf ? leaf : size, size, f);
            });
        }
        with_radix(group / lanes, [&](auto r) QUELT_INLINE_LAMBDA {
            last_pass<decltype(r)::value, V, Order, width>(out + f, leaf, f);
        });
    }
}

// ---- Short columns: natural order, then turned on their side --------------------------------------
//
// Up to 64 KiB a column and its coefficients stay in the first- and second-level caches, and the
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
template <typename V, ordering Order, bool odd_block>
static QUELT_INLINE void store_turned(V* w, sample_of<V>* out, int mid, long long at)
{
    constexpr int lanes = vector_shape<V>::lanes, lane_bits = bits_of(lanes);
    turn_lanes<reversed_results<lanes, Order, odd_block>()>(w);
    const long long flipped = at ^ ((1LL << mid) - 1);
#pragma GCC unroll 8
    for (int c = 0; c < lanes; ++c) {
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
        constexpr bool sequency = swaps_pairs(Order);
#define QUELT_EIGHT(p) reversed_bits(sequency ? (p) ^ ((p) >> 1) : (p), 3)
        const V low = QUELT_SHUFFLE(x[0], x[1], QUELT_EIGHT(0), QUELT_EIGHT(1), QUELT_EIGHT(2), QUELT_EIGHT(3));
        const V high = QUELT_SHUFFLE(x[0], x[1], QUELT_EIGHT(4), QUELT_EIGHT(5), QUELT_EIGHT(6), QUELT_EIGHT(7));
#undef QUELT_EIGHT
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
template <int R, typename V, ordering Order, int odd_group, int q = 0>
static QUELT_INLINE void store_group_turned(const V* x, sample_of<V>* out, int mid, long long at)
{
    constexpr int lanes = vector_shape<V>::lanes, lane_bits = bits_of(lanes), low = bits_of(R) - lane_bits;
    constexpr int top_of_low = low > 0 ? odd_group << (low - 1) : 0;
    constexpr int m = reversed_bits(swaps_pairs(Order) ? (q ^ (q >> 1) ^ top_of_low) : q, low);
    constexpr bool odd = swaps_pairs(Order) && ((low > 0 ? q : odd_group) & 1) != 0;
    V w[lanes];
#pragma GCC unroll 8
    for (int j = 0; j < lanes; ++j)
        w[j] = x[(turned_row<lane_bits, Order>(j) << low) | m];
    store_turned<V, Order, odd>(w, out, mid, at + q);
    if constexpr (q + 1 < 1 << low)
        store_group_turned<R, V, Order, odd_group, q + 1>(x, out, mid, at);
}

template <int R, typename V, ordering Order, bool butterflies, int odd_group>
static QUELT_INLINE void group_turned(const sample_of<V>* natural, sample_of<V>* out, long long g, long long h,
    int mid, int group_bits)
{
    constexpr int lanes = vector_shape<V>::lanes, low = bits_of(R) - bits_of(lanes);
    const long long i = lanes * (bitreverse16(swaps_pairs(Order) ? g ^ (g >> 1) : g) >> (16 - group_bits));
    V x[R];
#pragma GCC unroll 8
    for (int m = 0; m < R; ++m)
        load_lanes(x[m], natural + i + m * h);
    if constexpr (butterflies)
        butterflies_up<R>(x);
    store_group_turned<R, V, Order, odd_group>(x, out, mid, g << low);
}

// Every group of a column of 2^k samples in `natural`, R rows apart, with the step's butterflies or,
// R = L, none: the column's natural coefficients turned as they stand. n > 8L leaves h > L, so there
// are at least two groups.
template <int R, typename V, ordering Order, bool butterflies>
static QUELT_INLINE void groups_turned(const sample_of<V>* natural, sample_of<V>* out, int k)
{
    constexpr int lane_bits = bits_of(vector_shape<V>::lanes);
    const int mid = k - 2 * lane_bits, group_bits = k - bits_of(R) - lane_bits;
    const long long h = 1LL << (k - bits_of(R));
    for (long long g = 0; g < 1LL << group_bits; g += 2) {
        group_turned<R, V, Order, butterflies, 0>(natural, out, g, h, mid, group_bits);
        group_turned<R, V, Order, butterflies, 1>(natural, out, g + 1, h, mid, group_bits);
    }
}

// Columns from memory fetch their input ahead: the turned network's stores keep the processor from
// fetching far enough ahead by itself. On 4096-sample columns the turn then costs 1.0 to 1.2 times
// natural order's time (measured here, 1 to 15 threads), against 1.1 to 1.6 times without. The
// column a thread takes next, when its caller names it, is fetched during this one's last leaf, as
// the next leaf of the same column would be: without it every column's first leaf waits for memory,
// and a 4096 x 4096 matrix took 1.0 to 1.3 times natural order's time (1 to 15 threads) instead of
// 0.9 to 1.1.
template <typename V, ordering Order, bool Ahead>
struct turned_into {
    static constexpr bool turns = true, fetches_ahead = Ahead;
    sample_of<V>* out;
    const sample_of<V>* next;

    template <int R>
    QUELT_INLINE void step(sample_of<V>* natural, long long h) const
    {
        constexpr int lanes = vector_shape<V>::lanes;
        const int k = bits_of(R) + __builtin_ctzll(static_cast<unsigned long long>(h));
        if constexpr (R < lanes) {
            // Too few rows to hold a block: the step in place, then the buffer turned as it stands.
            stages_up<R, V>(natural, R * h, h);
            groups_turned<lanes, V, Order, false>(natural, out, k);
        } else
            groups_turned<R, V, Order, true>(natural, out, k);
    }
};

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
// does not import.
static void describe_moves(step_moves& st, ordering order, int k, int a, int r)
{
    st.h = 1LL << a;
    const int rows = 1 << r;
    const bool sequency = swaps_pairs(order);
    // Each row bit's partner among the row bits (or itself), and those whose partner is a column bit.
    int partner[3] = {0, 1, 2};
    int column_of[3] = {-1, -1, -1};
    int low = 64, high = -1;
    bool renamed = false;
    for (int t = 0; t < r; ++t) {
        const int i = a + t, j = k - 1 - i;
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
    const int below = a - 1, its_partner = k - 1 - below;
    st.condition_bit = sequency && a > 0 ? (its_partner < below ? its_partner : below) : 62;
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
    // The tiles' exchanges follow their butterflies in batches that the first-level cache holds.
    const long long batch = st.h < 512 ? st.h : 512;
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
    st.reversed_tiles = r == 3 && low == 0 && high == 2;
}

// The step's butterflies on `width` columns of R rows from column `at`, cut as row_skew says, each
// register's results stored in the rows that st.to gives for its columns' condition bit. The
// columns go in stretches of one condition bit each; a vector whose halves lie in two stretches
// stores each half to its own rows.
template <int R, typename V>
static QUELT_INLINE void columns_up(sample_of<V>* rows, long long width, long long at, const step_moves& st)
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
        vectors_up<R, V>(rows, h, c + skew, c + stretch - skew, to);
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
// register's results go to is then known when the code is compiled, and one loop takes a column of
// each half. Done as columns_up does it, a first step of 32-sample rows would run loops of a few
// vectors, each with its rows read from the description, and cost nearly twice natural order's.
template <int R, typename V>
static QUELT_INLINE void halves_up(sample_of<V>* rows, long long h, long long skew)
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
    for (long long i = skew; i < half - skew; i += lanes) {
#pragma GCC unroll 2
        for (int c = 0; c < 2; ++c) {
            sample_of<V>* const column = rows + c * half + i;
            const long long* const to = c == 0 ? clear.offset : set.offset;
            column_butterflies_up<R>(x, column, h);
#pragma GCC unroll 8
            for (int m = 0; m < R; ++m)
                store_lanes(column + to[m], x[m]);
        }
    }
}

// The last step's tile, 8 rows of 8 samples: its butterflies, sequency order's exchanges (odd: the
// bit below the step's first span is set), then row bits and column bits exchanged, row t with column
// 2 - t, which turns the tile on its side with both its row and its column numbers reversed.
template <typename V, ordering Order, bool Odd>
static QUELT_INLINE void reversed_tile(sample_of<V>* p, long long h)
{
    const int lanes = static_cast<int>(vector_shape<V>::lanes);
    alignas(64) sample_of<V> turned[64];
#pragma GCC unroll 4
    for (int v = 0; v < 8; v += lanes) {
        V x[8];
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m)
            load_lanes(x[m], p + m * h + v);
        butterflies_up<8>(x);
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m)
            store_lanes(turned + 8 * m + v, x[m]);
    }
    const sample_of<V>* row[8];
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m)
        row[reversed_bits(static_cast<int>(swaps_pairs(Order) ? gray_inverse_up(m, 3, Odd) : m), 3)] = turned + 8 * m;
#pragma GCC unroll 4
    for (int u = 0; u < 8; u += lanes) {
        V y[8];
        runs_on_side(row + u, y);
#pragma GCC unroll 8
        for (int q = 0; q < 8; ++q)
            store_lanes(p + reversed_bits(q, 3) * h + u, y[q]);
    }
}

template <typename V>
static QUELT_INLINE void exchange_units(sample_of<V>* tile, const step_moves& st)
{
    const long long lanes = vector_shape<V>::lanes;
    // Units shorter than a vector only come with the last step's tiles, which reversed_tile does.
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

// One step on every block of R rows in [data, data + total).
template <int R, typename V, ordering Order>
static QUELT_INLINE void step_moving(sample_of<V>* data, long long total, const step_moves& st)
{
    if (st.plain)
        return stages_up<R, V>(data, total, st.h);
    const long long h = st.h;
    if constexpr (R == 8) {
        if (st.reversed_tiles) {
            for (long long base = 0; base < total; base += R * h)
                for (long long c = 0; c < h; c += 8) {
                    if (((c >> st.condition_bit) & 1) != 0)
                        reversed_tile<V, Order, true>(data + base + c, h);
                    else
                        reversed_tile<V, Order, false>(data + base + c, h);
                }
            return;
        }
    }
    if (st.halves) {
        const long long skew = row_skew<V>(data, h);
        for (long long base = 0; base < total; base += R * h)
            halves_up<R, V>(data + base, h, skew);
        return;
    }
    for (long long base = 0; base < total; base += R * h) {
        sample_of<V>* const rows = data + base;
        for (long long g = 0; g < h; g += st.group) {
            columns_up<R, V>(rows + g, st.group, g, st);
            if (st.exchanges != 0)
                for (long long c = g; c < g + st.group; c += st.tile)
                    exchange_units<V>(rows + c, st);
        }
    }
}

// The whole network on n real samples, n >= moving_shortest, as fwht_lanes cuts it.
static const long long moving_shortest = 1LL << 12;

template <typename V, ordering Order>
static QUELT_INLINE void fwht_moving_lanes(const sample_of<V>* in, sample_of<V>* out, long long n)
{
    const long long lanes = vector_shape<V>::lanes;
    const int k = __builtin_ctzll(static_cast<unsigned long long>(n));
    const int first = __builtin_ctzll(static_cast<unsigned long long>(8 * lanes));
    const pass_plan plan = plan_passes<sample_of<V>>(first, k);
    step_moves moves[24];
    for (int s = 0; s < plan.steps; ++s)
        describe_moves(moves[s], Order, k, static_cast<int>(plan.end[s] - plan.radix_bits[s]),
            static_cast<int>(plan.radix_bits[s]));

    const long long group = 1LL << first, leaf = 1LL << plan.leaf_bits;
    for (long long f = 0; f < n; f += leaf) {
        with_radix(group / lanes, [&](auto r) QUELT_INLINE_LAMBDA {
            first_pass<decltype(r)::value, V, 1, Order>(in + f, out + f, leaf);
        });
        for (int s = 0; s < plan.steps; ++s) {
            const long long size = 1LL << plan.end[s];
            const bool in_leaf = s < plan.leaf_steps;
            if (!in_leaf && (f + leaf) % size != 0)
                break;
            sample_of<V>* const block = in_leaf ? out + f : out + f + leaf - size;
            with_radix(1LL << plan.radix_bits[s], [&](auto r) QUELT_INLINE_LAMBDA {
                step_moving<decltype(r)::value, V, Order>(block, in_leaf ? leaf : size, moves[s]);
            });
        }
    }
}

template <ordering Order, typename T>
static void fwht_relabelled_narrow(const T* in, T* out, long long n, long long (*bitreverse)(long long),
    long long shift, first_pass_shape shape)
{
    fwht_relabelled_lanes<typename vectors_of<T>::narrow, Order>(in, out, n, bitreverse, shift, shape);
}

template <ordering Order, typename T>
static void fwht_moving_narrow(const T* in, T* out, long long n)
{
    fwht_moving_lanes<typename vectors_of<T>::narrow, Order>(in, out, n);
}

// n interleaved samples, n >= 64.
template <ordering Order, typename T>
static void fwht_relabelled_narrow_interleaved(const T* in, T* out, long long n,
    long long (*bitreverse)(long long), long long shift)
{
    fwht_relabelled_lanes<typename vectors_of<T>::narrow, Order, 2>(in, out, n, bitreverse, shift,
        first_pass_shape{8, store_kind::cached});
}
#endif // vectors

// ==== Dispatch: the path for this processor =======================================================

#if defined(QUELT_VECTORS) && defined(__x86_64__)
// Wide vectors, on processors with AVX2 only: natural order from two vectors on, the relabelled
// network beyond the gathered columns; the same for n interleaved samples.
template <typename T>
__attribute__((target("avx2"))) static void fwht_wide(const T* in, T* out, long long n)
{
    fwht_lanes<typename vectors_of<T>::wide>(in, out, n);
}

template <ordering Order, typename T>
__attribute__((target("avx2"))) static void fwht_relabelled_wide(const T* in, T* out, long long n,
    long long (*bitreverse)(long long), long long shift, first_pass_shape shape)
{
    fwht_relabelled_lanes<typename vectors_of<T>::wide, Order>(in, out, n, bitreverse, shift, shape);
}

template <ordering Order, typename T>
__attribute__((target("avx2"))) static void fwht_moving_wide(const T* in, T* out, long long n)
{
    fwht_moving_lanes<typename vectors_of<T>::wide, Order>(in, out, n);
}

template <typename T>
__attribute__((target("avx2"))) static void fwht_wide_interleaved(const T* in, T* out, long long n)
{
    fwht_lanes<typename vectors_of<T>::wide, 2>(in, out, 2 * n);
}

template <ordering Order, typename T>
__attribute__((target("avx2"))) static void fwht_relabelled_wide_interleaved(const T* in, T* out, long long n,
    long long (*bitreverse)(long long), long long shift)
{
    fwht_relabelled_lanes<typename vectors_of<T>::wide, Order, 2>(in, out, n, bitreverse, shift,
        first_pass_shape{8, store_kind::cached});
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

// The largest data cache the processor describes, in bytes: Intel lists its caches in leaf 4, AMD in
// leaf 0x8000001D, in the same form. Read once at load time, as avx2_usable.
static unsigned long long largest_cache()
{
    unsigned r[4];
    cpuid(0, 0, r);
    const unsigned basic = r[0];
    cpuid(0x80000000u, 0, r);
    const unsigned extended = r[0];
    const unsigned leaves[2] = {4u, 0x8000001Du};
    const bool listed[2] = {basic >= 4u, extended >= 0x8000001Du};
    unsigned long long largest = 0;
    for (int l = 0; l < 2; ++l) {
        for (unsigned level = 0; listed[l] && level < 16; ++level) {
            cpuid(leaves[l], level, r);
            const unsigned type = r[0] & 31u;
            if (type == 0)
                break;
            const unsigned long long ways = (r[1] >> 22) + 1, partitions = ((r[1] >> 12) & 1023u) + 1,
                                     line = (r[1] & 4095u) + 1, sets = static_cast<unsigned long long>(r[2]) + 1;
            const unsigned long long size = ways * partitions * line * sets;
            if (type != 2 && size > largest)
                largest = size;
        }
    }
    return largest;
}
#endif

#if defined(QUELT_VECTORS)
// A processor that describes no cache is taken to have 8 MiB. AArch64 keeps its cache sizes from
// programs outside the kernel; 8 MiB is the last level of the larger phones and laptops, and a smaller
// cache only costs columns between its size and 8 MiB some speed.
static const unsigned long long assumed_cache = 8ULL << 20;
#if defined(__x86_64__)
static const unsigned long long last_level_cache = largest_cache() != 0 ? largest_cache() : assumed_cache;
#else
static const unsigned long long last_level_cache = assumed_cache;
#endif
#endif

#if defined(QUELT_VECTORS)
// Whether a vector path takes n values: the networks need at least two vectors of them.
template <typename V>
static constexpr bool fills_two_vectors(long long values)
{
    return values >= 2 * vector_shape<V>::lanes;
}
#endif

// Natural-order Walsh-Hadamard coefficients of the n samples at in, written to out (n = 2^k, k >= 1,
// no overlap), in the arithmetic of the samples' type T, double or float: every sum and difference
// rounds to T. The first stage reads the input and writes the output, so the data reach the result
// without a separate copy; every later stage works in place. Nothing is allocated.
template <typename T>
static void fwht(const T* in, T* out, long long n)
{
#if defined(QUELT_VECTORS)
    if (n <= 4)
        fwht_short(in, out, n);
#if defined(__x86_64__)
    else if (avx2_usable && fills_two_vectors<typename vectors_of<T>::wide>(n))
        fwht_wide(in, out, n);
#endif
    else
        fwht_narrow(in, out, n);
#else
    fwht_plain(in, out, n);
#endif
}

#if defined(QUELT_VECTORS)
// Columns up to turned_bytes are turned, wherever they come from; the buffer on the stack is that
// long. Measured here, in the caches, sequency order then costs 1.1 to 1.2 times natural order's
// time from 1024 samples to 64 KiB, against 1.1 to 1.75 for the relabelled network; from memory,
// 1.05 to 1.25 against 1.2 to 1.5 for the moving passes. At 128 KiB the turn still costs less from
// memory and on singles, but no less than the relabelled network on doubles in the caches, and the
// buffer would take a larger share of a thread's stack.
static const unsigned long long turned_bytes = 64 << 10;

// Whether a column of n samples is turned, wherever it comes from.
template <typename T>
static bool turned_whole(long long n)
{
    return static_cast<unsigned long long>(n) * sizeof(T) <= turned_bytes;
}

// Whether vectors of V turn a column of n >= 8 samples: at least L of them, or the eight samples of
// two vectors of four lanes.
template <typename V>
static constexpr bool turns(long long n)
{
    return n >= vector_shape<V>::lanes * vector_shape<V>::lanes || (n == 8 && vector_shape<V>::lanes == 4);
}

// More than 8 vectors: natural order's network into a buffer on the stack, its last step turned.
template <typename V, ordering Order, bool Ahead>
static QUELT_INLINE void fwht_turned_buffered(const sample_of<V>* in, sample_of<V>* out, long long n,
    const sample_of<V>* next)
{
    alignas(32) sample_of<V> natural[turned_bytes / sizeof(sample_of<V>)];
    fwht_lanes<V>(in, natural, n, turned_into<V, Order, Ahead>{out, next});
}

// The buffered columns are functions of their own. Inlined beside the columns held in registers,
// they changed the order in which g++ gave the operands of those columns' sums, and so which of two
// NaNs of opposite signs a sum passes on; and the register forms need no frame of 64 KiB.
template <ordering Order, bool Ahead, typename T>
__attribute__((noinline)) static void fwht_turned_buffered_narrow(const T* in, T* out, long long n, const T* next)
{
    fwht_turned_buffered<typename vectors_of<T>::narrow, Order, Ahead>(in, out, n, next);
}

#if defined(__x86_64__)
template <ordering Order, bool Ahead, typename T>
__attribute__((noinline, target("avx2"))) static void fwht_turned_buffered_wide(const T* in, T* out, long long n,
    const T* next)
{
    fwht_turned_buffered<typename vectors_of<T>::wide, Order, Ahead>(in, out, n, next);
}
#endif

// A column in dyadic or sequency order, 8 <= n, n samples of at most turned_bytes: natural order's
// network in registers up to 8 vectors, or into a buffer on the stack, then turned. next is the
// input the caller transforms after this one, or null; only a column that fetches ahead reads it.
template <typename V, ordering Order, bool Ahead>
static QUELT_INLINE void fwht_turned_column(const sample_of<V>* in, sample_of<V>* out, long long n,
    const sample_of<V>* next)
{
    constexpr long long lanes = vector_shape<V>::lanes;
    if constexpr (lanes == 4) {
        if (n == 8)
            return fwht_turned<V, Order, 2>(in, out);
    }
    if constexpr (lanes <= 4) {
        if (n == 4 * lanes)
            return fwht_turned<V, Order, 4>(in, out);
    }
    if (n == 8 * lanes)
        return fwht_turned<V, Order, 8>(in, out);
#if defined(__x86_64__)
    if constexpr (is_wide<V>())
        return fwht_turned_buffered_wide<Order, Ahead>(in, out, n, next);
#endif
    fwht_turned_buffered_narrow<Order, Ahead>(in, out, n, next);
}

template <ordering Order, bool Ahead = false, typename T>
static void fwht_turned_narrow(const T* in, T* out, long long n, const T* next = nullptr)
{
    fwht_turned_column<typename vectors_of<T>::narrow, Order, Ahead>(in, out, n, next);
}

#if defined(__x86_64__)
template <ordering Order, bool Ahead = false, typename T>
__attribute__((target("avx2"))) static void fwht_turned_wide(const T* in, T* out, long long n, const T* next = nullptr)
{
    if (turns<typename vectors_of<T>::wide>(n))
        fwht_turned_column<typename vectors_of<T>::wide, Order, Ahead>(in, out, n, next);
    else
        fwht_turned_column<typename vectors_of<T>::narrow, Order, Ahead>(in, out, n, next);
}
#endif

template <ordering Order, bool Ahead = false, typename T>
static void fwht_turned_short(const T* in, T* out, long long n, const T* next = nullptr)
{
#if defined(__x86_64__)
    if (avx2_usable)
        return fwht_turned_wide<Order, Ahead>(in, out, n, next);
#endif
    fwht_turned_narrow<Order, Ahead>(in, out, n, next);
}

// Whether the first pass streams its stores: once the output is more than half the last-level cache,
// the input and output together outgrow it, and the lines stored would be written back to memory
// before the next pass reads them anyway. Where several threads share the cache, each has less of
// it; the columns long enough to stream are then few, and so are the threads working on them, and a
// column that fits the threshold still finishes its later passes in the lower caches, so the one
// threshold serves every team. Runs of 64 pay from 128 KiB on (measured here), where the column and
// its result are well beyond the first-level cache: reading a line a run costs more there than the
// three stages runs of 64 take from the later passes; but not between a quarter and a half of the
// last-level cache, where their stores through the caches cost more than the reads they save. Tiles of 32 runs of 8 are the cheapest through
// the caches, of 16 around them; of runs of 64, tiles of 32 while the rows are less than a page
// apart, then rows of 512 bytes, and tiles of 8 around the caches. None of these changes a value.
// The module's calls take only the shapes below a quarter of the cache: longer columns go to the
// moving passes (fwht_relabelled). The longer shapes serve the benchmarks and the tests, which call
// the relabelled network itself.
template <typename T>
static first_pass_shape first_pass_for(long long n)
{
    const unsigned long long bytes = static_cast<unsigned long long>(n) * sizeof(T);
    const bool beyond = bytes > last_level_cache / 2;
    const bool long_runs = bytes >= (128 << 10) && (beyond || bytes <= last_level_cache / 4);
    if (beyond)
        return long_runs ? first_pass_shape{8, store_kind::streaming, 64} : first_pass_shape{16, store_kind::streaming, 8};
    if (!long_runs)
        return first_pass_shape{32, store_kind::cached, 8};
    return first_pass_shape{bytes < (256 << 10) ? 32 : static_cast<int>(512 / sizeof(T)), store_kind::cached, 64};
}
// Whether a call's samples, all columns and parts, come from memory: they take half the last-level
// cache. There the relabelled network's first pass reads runs that lie a power of two apart, each
// line on its own, and writes its result in the same scattered order; natural order's network,
// turned through a buffer (columns up to turned_bytes) or moving its nodes as its passes go (longer
// ones), reads and writes lines in order. Measured here on columns from memory: sequency order 1.2 to
// 1.5 times natural order's time on the moving passes against 1.7 to 2.8 for the relabelled
// network, but 1.4 to 1.8 against 1.1 to 1.4 on a column the caches hold; on columns of 4096 to
// 16384 samples turned and fetched ahead, 1.0 to 1.2 against 1.2 to 1.5 on the moving passes.
template <typename T>
static bool from_memory(long long call_samples)
{
    return static_cast<unsigned long long>(call_samples) * sizeof(T) >= last_level_cache / 2;
}

template <ordering Order, typename T>
static void fwht_moving(const T* in, T* out, long long n)
{
#if defined(__x86_64__)
    if (avx2_usable)
        return fwht_moving_wide<Order>(in, out, n);
#endif
    fwht_moving_narrow<Order>(in, out, n);
}

// A column of a call from memory, n >= 8; next is the input the caller transforms after it, or null.
template <ordering Order, typename T>
static void fwht_from_memory(const T* in, T* out, long long n, const T* next)
{
    static_assert(2 * turned_bytes / sizeof(double) >= moving_shortest, "the moving passes' shortest column");
    if (turned_whole<T>(n))
        fwht_turned_short<Order, true>(in, out, n, next);
    else
        fwht_moving<Order>(in, out, n);
}
#endif


// The same coefficients in dyadic or sequency order, from the relabelled network: no reordering pass
// and nothing allocated. Up to turned_bytes natural order's network, turned on its side, costs less
// than the relabelled passes. A column whose input and result together take half the last-level
// cache leaves it between the relabelled first pass and the passes after it, and the moving passes
// cost less there: measured at 2^20 doubles, 1.44 times natural order's time against 1.85 (sequency),
// and 1.40 against 1.40 (dyadic).
template <ordering Order, typename T>
static void fwht_relabelled(const T* in, T* out, long long n, long long (*bitreverse)(long long), long long shift)
{
#if defined(QUELT_VECTORS)
    if (n <= 4)
        fwht_relabelled_short<Order>(in, out, n);
    else if (turned_whole<T>(n))
        fwht_turned_short<Order>(in, out, n);
    else if (from_memory<T>(2 * n))
        fwht_moving<Order>(in, out, n);
#if defined(__x86_64__)
    else if (avx2_usable)
        fwht_relabelled_wide<Order>(in, out, n, bitreverse, shift, first_pass_for<T>(n));
#endif
    else
        fwht_relabelled_narrow<Order>(in, out, n, bitreverse, shift, first_pass_for<T>(n));
#else
    fwht_relabelled_plain<Order>(in, out, n, bitreverse, shift);
#endif
}

// Both for n interleaved samples (Octave's complex arrays, n >= 2): each part's coefficients are
// the ones fwht and fwht_relabelled give for that part alone, to the bit.
template <typename T>
[[maybe_unused]] static void fwht_interleaved(const T* in, T* out, long long n)
{
#if defined(QUELT_VECTORS) && defined(__x86_64__)
    if (avx2_usable && fills_two_vectors<typename vectors_of<T>::wide>(2 * n))
        return fwht_wide_interleaved(in, out, n);
#endif
#if defined(QUELT_VECTORS)
    if (fills_two_vectors<typename vectors_of<T>::narrow>(2 * n))
        return fwht_narrow_interleaved(in, out, n);
#endif
    fwht_plain<2>(in, out, n);
}

template <ordering Order, typename T>
static void fwht_relabelled_interleaved(const T* in, T* out, long long n, long long (*bitreverse)(long long),
    long long shift)
{
#if defined(QUELT_VECTORS)
    if (n >= 64) {
#if defined(__x86_64__)
        if (avx2_usable)
            return fwht_relabelled_wide_interleaved<Order>(in, out, n, bitreverse, shift);
#endif
        return fwht_relabelled_narrow_interleaved<Order>(in, out, n, bitreverse, shift);
    }
#endif
    fwht_relabelled_plain<Order, 2>(in, out, n, bitreverse, shift);
}

// ==== The QUELT class: one call ===================================================================

// The class of a call's samples. Each entry reads it from its own host, through the one contract
// below.
enum class sample_class { real_double, complex_double, real_single, complex_single };

static bool is_single_class(sample_class kind)
{
    return kind == sample_class::real_single || kind == sample_class::complex_single;
}

static bool is_complex_class(sample_class kind)
{
    return kind == sample_class::complex_double || kind == sample_class::complex_single;
}

// One call as the argument contract reads it from either host: the class of the samples, the shape
// (rows by the product of the other dimensions), the transform length n = 2^bits, and the order.
struct call_description {
    sample_class kind;
    long long rows;
    long long columns;
    long long length;
    long long bits;
    ordering order;
};

// Where a call's samples are, once its entry has created the result; T is double or float, the
// precision of the input and of the result. Through the MEX interface a complex array keeps its
// parts in arrays of their own, the imaginary ones at in_imaginary and out_imaginary; Octave's own
// complex arrays interleave them, each sample's real and imaginary part side by side (width 2
// numbers a sample), and leave those null.
template <typename T>
struct call_samples {
    const T* in;
    T* out;
    const T* in_imaginary;
    T* out_imaginary;
    long long width;
};

class QUELT {
public:
#if defined(QUELT_OCTAVE_ENTRY)
    QUELT(const octave_value_list& args, int nargout, octave_value& result);
#else
    QUELT(int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs);
#endif

private:
    // Transforms one column, or one part of it, of samples of type T and of the call's width. The
    // last argument is the input the same thread transforms next, or null: a column from memory
    // fetches its start ahead.
    template <typename T>
    using column_transform = void (QUELT::*)(const T*, T*, long long, const T*) const;

#if defined(QUELT_OCTAVE_ENTRY)
    template <typename Samples>
    void transform_call(const call_description& call, const octave_value& input, octave_value& result);
#else
    template <typename T>
    void transform_call(const call_description& call, mxArray** plhs, const mxArray** prhs);
#endif
    template <typename T>
    void plan(const call_description& call, long long width);
    template <typename T>
    void transform(const call_samples<T>& samples, long long rows, long long columns) const;
    template <typename T>
    void transform_column(const call_samples<T>& samples, long long offset, bool followed) const;
    template <typename T, long long width>
    void order_natural(const T* in, T* out, long long n, const T* next) const;
    template <typename T, long long width>
    void order_sequency_single(const T* in, T* out, long long n, const T* next) const;
    template <typename T, long long width>
    void order_dyadic(const T* in, T* out, long long n, const T* next) const;
    template <typename T, ordering Order>
    void order_from_memory(const T* in, T* out, long long n, const T* next) const;
    void choose(column_transform<double> chosen) { order = chosen; }
    void choose(column_transform<float> chosen) { order_single = chosen; }
    column_transform<double> order_for(const double*) const { return order; }
    column_transform<float> order_for(const float*) const { return order_single; }

    bool is_complex = false;
    bool is_vector = false;
    long long (*bitreverse)(long long) = nullptr;
    // The ordering of a call on double samples, and of one on single samples; plan sets the one the
    // call's precision needs, so no loop asks which precision it has.
    column_transform<double> order = &QUELT::order_natural<double, 1>;
    column_transform<float> order_single = &QUELT::order_natural<float, 1>;
    // W - k, the right shift that turns the W-bit reversal of a k-bit value into its k-bit reversal;
    // set with bitreverse, in sequency and dyadic order only.
    long long shift = 0;
    long long length = 0;
};

// Each ordering transforms one column and part from the input into the result; the chosen one is
// called through order (order_single for single samples) for every column, so no loop asks which
// order was wanted. width is 1 for a real or separate part, 2 for interleaved samples; the kernels'
// overloads for T keep a single call in float arithmetic throughout.
template <typename T, long long width>
void QUELT::order_natural(const T* in, T* out, long long n, const T*) const
{
    if constexpr (width == 1)
        fwht(in, out, n);
    else
        fwht_interleaved(in, out, n);
}

// The relabelled network on samples of width values: a real or separate part (1), or interleaved (2).
template <ordering Order, long long width, typename T>
static void fwht_relabelled_samples(const T* in, T* out, long long n, long long (*bitreverse)(long long),
    long long shift)
{
    if constexpr (width == 1)
        fwht_relabelled<Order>(in, out, n, bitreverse, shift);
    else
        fwht_relabelled_interleaved<Order>(in, out, n, bitreverse, shift);
}

// Position s holds natural coefficient rev_k(gray(s)).
template <typename T, long long width>
void QUELT::order_sequency_single(const T* in, T* out, long long n, const T*) const
{
    fwht_relabelled_samples<ordering::sequency, width>(in, out, n, bitreverse, shift);
}

// Position p holds natural coefficient rev_k(p).
template <typename T, long long width>
void QUELT::order_dyadic(const T* in, T* out, long long n, const T*) const
{
    fwht_relabelled_samples<ordering::dyadic, width>(in, out, n, bitreverse, shift);
}

// Either order of a call whose samples come from memory, on real or separate parts.
template <typename T, ordering Order>
void QUELT::order_from_memory(const T* in, T* out, long long n, [[maybe_unused]] const T* next) const
{
#if defined(QUELT_VECTORS)
    fwht_from_memory<Order>(in, out, n, next);
#else
    fwht_relabelled<Order>(in, out, n, bitreverse, shift);
#endif
}

// What the transform needs of a described call whose samples are of type T and have the given
// width.
template <typename T>
void QUELT::plan(const call_description& call, long long width)
{
    is_complex = is_complex_class(call.kind);
    is_vector = call.rows == 1 || call.columns == 1;
    length = call.length;
    if (call.order == ordering::natural) {
        choose(width == 1 ? &QUELT::order_natural<T, 1> : &QUELT::order_natural<T, 2>);
        return;
    }
    const bool sequency = call.order == ordering::sequency;
    if (sequency)
        choose(width == 1 ? &QUELT::order_sequency_single<T, 1> : &QUELT::order_sequency_single<T, 2>);
    else
        choose(width == 1 ? &QUELT::order_dyadic<T, 1> : &QUELT::order_dyadic<T, 2>);
#if defined(QUELT_VECTORS)
    const long long parts = is_complex ? 2 : 1;
    if (width == 1 && call.length >= 8 && from_memory<T>(call.rows * call.columns * parts))
        choose(sequency ? &QUELT::order_from_memory<T, ordering::sequency>
                        : &QUELT::order_from_memory<T, ordering::dyadic>);
#endif
    // The contract has refused lengths beyond 2^32 in these orders.
    const long long k = call.bits;
    bitreverse = k <= 8 ? bitreverse8 : k <= 16 ? bitreverse16 : k <= 24 ? bitreverse24 : bitreverse32;
    shift = (k <= 8 ? 8 : k <= 16 ? 16 : k <= 24 ? 24 : 32) - k;
}

#define QUELT_STRING(x) #x
#define QUELT_EXPANDED_STRING(x) QUELT_STRING(x)

// The runtime's default team size. With GNU compilers it is declared here under a name of its own,
// bound to the runtime's symbol: omp.h is not at hand in every build (the macOS cross build has no C
// library headers for it), and a declaration of the runtime's own name would clash with omp.h's
// wherever both are seen.
#if defined(_OPENMP) && defined(__GNUC__)
extern "C" int default_team_size(void) __asm__(QUELT_EXPANDED_STRING(__USER_LABEL_PREFIX__) "omp_get_max_threads");
#elif defined(_OPENMP)
#include <omp.h>
static int default_team_size()
{
    return omp_get_max_threads();
}
#else
static int default_team_size()
{
    return 1;
}
#endif

// A child made by fork() has none of its parent's team threads, but GNU libgomp still counts them:
// the child's first region of more than one thread waits for them forever. So a process other than
// the one that loaded the module runs every call on its calling thread. The process is asked for its
// number, under a name of our own for the C library's getpid as above, once as the module is loaded
// (a constant from then on) and at every call that would start a team. Windows has no fork.
#if defined(_OPENMP) && defined(__GNUC__) && !defined(_WIN32)
#define QUELT_FORK_CHECK 1
extern "C" int process_number(void) __asm__(QUELT_EXPANDED_STRING(__USER_LABEL_PREFIX__) "getpid");
static const int loading_process = process_number();
#endif

// Below this many samples a matrix costs less on the calling thread alone than waking a team, and
// a narrow matrix needs no more threads than it has columns: a team the work cannot use would only
// cost time, and starting it can fail where the process has little address space left, which ends
// the whole host inside the OpenMP runtime. Measured (bench/threads): a team of two first beats one
// thread between 2^13 and 2^15 samples (short columns first), but a team of all the processors, or
// of twice as many threads, still loses to one thread below 2^17 samples, by up to several times.
static const long long team_from_samples = 1LL << 17;

static int team_size(long long rows, long long total)
{
    if (total < team_from_samples)
        return 1;
#if defined(QUELT_FORK_CHECK)
    if (process_number() != loading_process)
        return 1;
#endif
    const long long columns = total / rows;
    const int most = default_team_size();
    return columns < most ? static_cast<int>(columns) : most;
}

// One column, every part of it, offset samples into the call's arrays; followed if another column
// comes after it.
template <typename T>
void QUELT::transform_column(const call_samples<T>& samples, long long offset, bool followed) const
{
    const column_transform<T> chosen = order_for(samples.in);
    const T* const following = followed ? samples.in + samples.width * (offset + length) : nullptr;
    const bool parts = samples.in_imaginary != nullptr;
    (this->*chosen)(samples.in + samples.width * offset, samples.out + samples.width * offset, length,
        parts ? samples.in_imaginary + offset : following);
    if (parts)
        (this->*chosen)(samples.in_imaginary + offset, samples.out_imaginary + offset, length, following);
}

// A vector on the calling thread; the columns of a matrix split statically into one contiguous block
// per thread of the team. Each column is computed by one thread exactly as a vector would be, so the
// result does not depend on the number of threads.
template <typename T>
void QUELT::transform(const call_samples<T>& samples, long long rows, long long columns) const
{
    if (is_vector) {
        transform_column(samples, 0, false);
        return;
    }
    const long long total = rows * columns;
#pragma omp parallel num_threads(team_size(rows, total))
    {
#pragma omp for schedule(static)
        for (long long offset = 0; offset < total; offset += rows)
            transform_column(samples, offset, offset + rows < total);
    }
}

// ==== Reading the arguments =======================================================================
//
// The contract of a call, written once for both entries. Each entry hands it its host's arguments
// through a small view (the MEX interface's mxArray, Octave's own octave_value) that answers the
// same questions with the host's own functions and raises the host's error; the rules, their order
// and the messages are all here.

static const char* const message_arguments = "One output and one input required.";
static const char* const message_class = "Input must be a full double or single array.";
static const char* const message_length = "Number of elements must be a power of 2 greater than 0.";
static const char* const message_too_long = "Number of elements exceeds 2^32-1.";
static const char* const message_order_name = "Order must be 'sequency', 'hadamard', 'natural', 'dyadic' or 'paley'.";
static const char* const message_order_class =
    "Order must be a number or one of 'sequency', 'hadamard', 'natural', 'dyadic', 'paley'.";
static const char* const message_order_sparse = "Order must be full, not sparse.";

static long long text_length(const char* text)
{
    long long length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Whether text, compared without regard to case, is name (given in lower case).
static bool equals_ignoring_case(const char* text, const char* name)
{
    for (; *name != '\0'; ++text, ++name) {
        const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *name)
            return false;
    }
    return *text == '\0';
}

// The order a call asks for. An empty order argument stands for the default. A number or a logical
// counts by the real part of its first element, and the ordered comparison sends NaN to natural
// order; a text names the order. Nothing else is read, so no argument can be read beyond its data.
// The host's error does not return; the values after it only end the function.
template <typename Arguments>
static ordering order_asked(const Arguments& arguments)
{
    if (arguments.inputs() < 2)
        return ordering::sequency;
    const auto choice = arguments.argument(1);
    if (choice.is_empty())
        return ordering::sequency;
    if (choice.is_sparse()) {
        arguments.refuse(message_order_sparse);
        return ordering::sequency;
    }
    if (choice.is_number())
        return choice.first_real() < 2.0 ? ordering::sequency : ordering::natural;
    if (!choice.is_text()) {
        arguments.refuse(message_order_class);
        return ordering::sequency;
    }
    // A name is one row of text. The buffer is longer than any name, so that a longer text cannot
    // pass for one cut short, and a text is only as long as its characters up to the first NUL, so
    // that one with a NUL inside cannot pass for what comes before it.
    char text[16];
    if (choice.dimensions() != 2 || choice.rows() != 1 || !choice.text(text, sizeof text)
        || text_length(text) != choice.columns()) {
        arguments.refuse(message_order_name);
        return ordering::sequency;
    }
    if (equals_ignoring_case(text, "sequency"))
        return ordering::sequency;
    if (equals_ignoring_case(text, "hadamard") || equals_ignoring_case(text, "natural"))
        return ordering::natural;
    if (equals_ignoring_case(text, "dyadic") || equals_ignoring_case(text, "paley"))
        return ordering::dyadic;
    arguments.refuse(message_order_name);
    return ordering::sequency;
}

// The whole contract. Every refusal comes before the entry creates the result, so a refused call
// leaves nothing behind.
template <typename Arguments>
static call_description read_call(const Arguments& arguments)
{
    call_description call{sample_class::real_double, 0, 0, 0, 0, ordering::sequency};
    if (arguments.outputs() > 1 || arguments.inputs() < 1) {
        arguments.refuse(message_arguments);
        return call;
    }

    // Other classes and sparse storage hold something else than M*N doubles or floats where the
    // samples would be read, so they are refused before any of their data is touched.
    const auto input = arguments.argument(0);
    if (!(input.is_double() || input.is_single()) || input.is_sparse()) {
        arguments.refuse(message_class);
        return call;
    }

    if (input.is_single())
        call.kind = input.is_complex() ? sample_class::complex_single : sample_class::real_single;
    else
        call.kind = input.is_complex() ? sample_class::complex_double : sample_class::real_double;
    call.rows = input.rows();
    call.columns = input.columns();
    call.length = call.rows == 1 ? call.columns : call.rows;

    if (call.length <= 1) {
        arguments.refuse(message_length);
        return call;
    }
    long long odd = call.length;
    while (odd % 2 == 0) {
        odd /= 2;
        ++call.bits;
    }
    if (odd > 1) {
        arguments.refuse(message_length);
        return call;
    }

    // The bit reversal of sequency and dyadic order is at most 32 bits wide.
    call.order = order_asked(arguments);
    if (call.order != ordering::natural && call.bits > 32)
        arguments.refuse(message_too_long);
    return call;
}

// ==== The entry points ============================================================================

#if defined(QUELT_OCTAVE_ENTRY)
// ---- Octave's own entry: quelt.oct -----------------------------------------------------------
//
// Octave's arrays are read where they are and the result is created uninitialised and written once:
// no copy of the input, no zero-filled result and no copy of it on return, which the MEX interface
// costs in Octave. Every answer below is the one Octave's own MEX interface gives for the same value
// (mxIsDouble, mxGetN, mxGetScalar, mxGetString), so both entries read every argument alike.

// One argument as Octave holds it.
class octave_argument {
public:
    explicit octave_argument(const octave_value& value) : value(value) {}
    bool is_empty() const { return value.isempty(); }
    bool is_sparse() const { return value.issparse(); }
    bool is_double() const { return value.is_double_type(); }
    bool is_single() const { return value.is_single_type(); }
    bool is_complex() const { return value.iscomplex(); }
    bool is_number() const { return value.isnumeric() || value.islogical(); }
    bool is_text() const { return value.is_string(); }
    long long dimensions() const { return value.ndims(); }
    long long rows() const { return value.dims()(0); }
    // The product of every dimension but the first, as mxGetN counts an N-D array's columns.
    long long columns() const
    {
        const dim_vector shape = value.dims();
        long long product = 1;
        for (int d = 1; d < shape.ndims(); ++d)
            product *= shape(d);
        return product;
    }
    double first_real() const { return value.scalar_value(true); }
    // The characters and a NUL, when they fit in size bytes.
    bool text(char* buffer, long long size) const
    {
        if (value.numel() >= size)
            return false;
        const charNDArray characters = value.char_array_value();
        const char* const c = characters.data();
        for (long long i = 0; i < characters.numel(); ++i)
            buffer[i] = c[i];
        buffer[characters.numel()] = '\0';
        return true;
    }

private:
    const octave_value& value;
};

class octave_arguments {
public:
    octave_arguments(const octave_value_list& args, int nargout) : args(args), nargout(nargout) {}
    int outputs() const { return nargout; }
    int inputs() const { return args.length(); }
    octave_argument argument(int i) const { return octave_argument(args(i)); }
    // Octave's error, with the command's name, as Octave's MEX interface raises mexErrMsgTxt's.
    void refuse(const char* message) const { error("quelt: %s", message); }

private:
    const octave_value_list& args;
    int nargout;
};

// The allocator an Octave array frees its storage with: std::allocator, or the polymorphic one of an
// Octave built with it.
template <typename T, typename Allocator>
static Allocator array_allocator(const Array<T, Allocator>&);

// An array of the call's shape whose samples are left for the transform to write: Array takes over
// storage from its own allocator without writing it, where NDArray (dim_vector) would first fill it
// with zeros. Octave's out-of-memory error comes from here when there is no room.
template <typename Samples>
static Samples uninitialised(long long rows, long long columns)
{
    typedef typename Samples::element_type sample;
    typedef decltype(array_allocator(std::declval<const Samples&>())) allocator;
    typedef std::allocator_traits<allocator> traits;
    allocator memory;
    const long long count = rows * columns;
    sample* const storage = traits::allocate(memory, count);
    try {
        return Samples(Array<sample, allocator>(storage, dim_vector(rows, columns)));
    } catch (...) {
        traits::deallocate(memory, storage, count);
        throw;
    }
}

// Octave's four arrays of samples, each read where it is, without a copy.
template <typename Samples>
static Samples samples_of(const octave_value& value);
template <>
NDArray samples_of<NDArray>(const octave_value& value) { return value.array_value(); }
template <>
ComplexNDArray samples_of<ComplexNDArray>(const octave_value& value) { return value.complex_array_value(); }
template <>
FloatNDArray samples_of<FloatNDArray>(const octave_value& value) { return value.float_array_value(); }
template <>
FloatComplexNDArray samples_of<FloatComplexNDArray>(const octave_value& value) { return value.float_complex_array_value(); }

// The number (double or float) an element of an array is made of: itself, or each part of a
// complex one, whose parts are interleaved.
template <typename T>
struct number_of {
    typedef T type;
};
template <typename T>
struct number_of<std::complex<T>> {
    typedef T type;
};

template <typename Samples>
void QUELT::transform_call(const call_description& call, const octave_value& input, octave_value& result)
{
    typedef typename Samples::element_type element;
    typedef typename number_of<element>::type number;
    const long long width = sizeof(element) / sizeof(number);
    plan<number>(call, width);
    const Samples x = samples_of<Samples>(input);
    Samples y = uninitialised<Samples>(call.rows, call.columns);
    transform(call_samples<number>{reinterpret_cast<const number*>(x.data()), reinterpret_cast<number*>(y.fortran_vec()),
                  nullptr, nullptr, width},
        call.rows, call.columns);
    // Octave narrows a complex value whose imaginary part is all zero to a real one, as it does a
    // MEX function's result, in either precision.
    result = octave_value(y);
}

QUELT::QUELT(const octave_value_list& args, int nargout, octave_value& result)
{
    const call_description call = read_call(octave_arguments(args, nargout));
    const bool complex = is_complex_class(call.kind);
    if (is_single_class(call.kind))
        complex ? transform_call<FloatComplexNDArray>(call, args(0), result)
                : transform_call<FloatNDArray>(call, args(0), result);
    else
        complex ? transform_call<ComplexNDArray>(call, args(0), result) : transform_call<NDArray>(call, args(0), result);
}

DEFUN_DLD(quelt, args, nargout, quelt_help)
{
    octave_value result;
    QUELT call(args, nargout, result);
    (void)call;
    return ovl(result);
}

#else
// ---- The MEX entry ---------------------------------------------------------------------------

// One argument as the MEX interface shows it.
class mex_argument {
public:
    explicit mex_argument(const mxArray* array) : array(array) {}
    bool is_empty() const { return mxIsEmpty(array); }
    bool is_sparse() const { return mxIsSparse(array); }
    bool is_double() const { return mxIsDouble(array); }
    bool is_single() const { return mxIsSingle(array); }
    bool is_complex() const { return mxIsComplex(array); }
    bool is_number() const { return mxIsNumeric(array) || mxIsLogical(array); }
    bool is_text() const { return mxIsChar(array); }
    long long dimensions() const { return static_cast<long long>(mxGetNumberOfDimensions(array)); }
    long long rows() const { return static_cast<long long>(mxGetM(array)); }
    long long columns() const { return static_cast<long long>(mxGetN(array)); }
    double first_real() const { return mxGetScalar(array); }
    bool text(char* buffer, long long size) const { return mxGetString(array, buffer, static_cast<mwSize>(size)) == 0; }

private:
    const mxArray* array;
};

class mex_arguments {
public:
    mex_arguments(int nlhs, int nrhs, const mxArray** prhs) : nlhs(nlhs), nrhs(nrhs), prhs(prhs) {}
    int outputs() const { return nlhs; }
    int inputs() const { return nrhs; }
    mex_argument argument(int i) const { return mex_argument(prhs[i]); }
    // mexErrMsgTxt does not return.
    void refuse(const char* message) const { mexErrMsgTxt(message); }

private:
    int nlhs;
    int nrhs;
    const mxArray** prhs;
};

// How the MEX interface creates a result of double or single samples and where it keeps their
// parts. Double keeps the interface's own double functions.
template <typename T>
struct mex_samples;

template <>
struct mex_samples<double> {
    static mxArray* create(mwSize rows, mwSize columns, mxComplexity complexity)
    {
        return mxCreateDoubleMatrix(rows, columns, complexity);
    }
    static double* real(const mxArray* array) { return mxGetPr(array); }
    static double* imaginary(const mxArray* array) { return mxGetPi(array); }
};

template <>
struct mex_samples<float> {
    static mxArray* create(mwSize rows, mwSize columns, mxComplexity complexity)
    {
        return mxCreateNumericMatrix(rows, columns, mxSINGLE_CLASS, complexity);
    }
    static float* real(const mxArray* array) { return static_cast<float*>(mxGetData(array)); }
    static float* imaginary(const mxArray* array) { return static_cast<float*>(mxGetImagData(array)); }
};

template <typename T>
void QUELT::transform_call(const call_description& call, mxArray** plhs, const mxArray** prhs)
{
    typedef mex_samples<T> samples;
    plan<T>(call, 1);
    // The host ends the call itself when it cannot create the array; nothing after it can fail.
    plhs[0] = samples::create(static_cast<mwSize>(call.rows), static_cast<mwSize>(call.columns),
        is_complex ? mxCOMPLEX : mxREAL);
    call_samples<T> parts{samples::real(prhs[0]), samples::real(plhs[0]), nullptr, nullptr, 1};
    if (is_complex) {
        parts.in_imaginary = samples::imaginary(prhs[0]);
        parts.out_imaginary = samples::imaginary(plhs[0]);
    }
    transform(parts, call.rows, call.columns);
}

QUELT::QUELT(int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs)
{
    const call_description call = read_call(mex_arguments(nlhs, nrhs, prhs));
    if (is_single_class(call.kind))
        transform_call<float>(call, plhs, prhs);
    else
        transform_call<double>(call, plhs, prhs);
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
#endif
