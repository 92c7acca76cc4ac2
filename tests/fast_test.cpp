// The module's fast paths, compiled into the test and each called directly, held bit for bit to the
// plain loops of reference.h, in double and in single precision: the same networks, each run in the
// arithmetic of its samples.
#include "../src/quelt.cpp"

#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

bool wide_vectors_usable()
{
#if defined(QUELT_VECTORS) && defined(__x86_64__)
    return avx2_usable;
#else
    return false;
#endif
}

template <typename T>
const char* precision()
{
    return sizeof(T) == sizeof(double) ? "double" : "single";
}

// The fewest samples a wide vector path takes: two vectors of them.
template <typename T>
long long two_wide_vectors()
{
#if defined(QUELT_VECTORS)
    return 2 * vector_shape<typename vectors_of<T>::wide>::lanes;
#else
    return 8;
#endif
}

// Samples of one kind; the nonfinite ones spread through the whole column (every output depends on
// every input), so they are only worth it in short columns.
template <typename T>
struct sample_kind {
    const char* name;
    int longest_k;
    std::vector<T> (*make)(std::mt19937_64&, long long);
};

template <typename T>
std::vector<sample_kind<T>> sample_kinds()
{
    return {
        // Exponents from 2^-60 to 2^60 with signed zeros and subnormals: any change in which samples
        // meet, in which stage order or with which operand first, shows in the rounding.
        {"wide_values", 22, [](std::mt19937_64& rng, long long n) { return random_samples<T>(rng, n); }},
        {"infinities_and_nans", 10, [](std::mt19937_64& rng, long long n) { return random_samples<T>(rng, n, true); }},
        // Only zeros: every result is a zero whose sign tells a - b from -(b - a) and a + b from b + a.
        {"signed_zeros", 22,
            [](std::mt19937_64& rng, long long n) {
                std::vector<T> x(n);
                for (T& v : x)
                    v = (rng() & 1) != 0 ? -T(0) : T(0);
                return x;
            }},
        // Values within a few doublings of the largest: sums overflow to infinity, and infinities
        // of both signs meet in NaN, wherever the arithmetic of T overflows and no sooner.
        {"overflowing_sums", 12,
            [](std::mt19937_64& rng, long long n) {
                std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
                std::uniform_int_distribution<int> below(0, 3);
                std::vector<T> x(n);
                for (T& v : x)
                    v = static_cast<T>(std::ldexp(mantissa(rng), std::numeric_limits<T>::max_exponent - below(rng)));
                return x;
            }},
    };
}

// Placements in bytes past a 64-byte boundary: 32-byte aligned, 16 bytes past (where long arrays
// from malloc start), 8 bytes past, and for singles 4 bytes past; a placement a sample's size does
// not divide is left out.
const long long placements[][2] = {{0, 0}, {16, 16}, {0, 16}, {16, 0}, {8, 24}, {4, 12}};

// An input and an output of n samples at one of the placements within in and out. The inputs
// overlap one another, so each is filled just before it is used.
template <typename T>
struct placed_pair {
    T* input;
    T* output;
    std::string where;
};

template <typename T>
T* placed(std::vector<T>& buffer, long long bytes)
{
    return reinterpret_cast<T*>((reinterpret_cast<unsigned long long>(buffer.data()) + 63) & ~63ULL)
        + bytes / static_cast<long long>(sizeof(T));
}

template <typename T>
std::vector<placed_pair<T>> placed_pairs(std::vector<T>& in, std::vector<T>& out, long long n)
{
    std::vector<placed_pair<T>> pairs;
    for (const auto& placement : placements) {
        if (placement[0] % sizeof(T) != 0 || placement[1] % sizeof(T) != 0)
            continue;
        T* const input = placed(in, placement[0]);
        T* const output = placed(out, placement[1]);
        if (input + n > in.data() + in.size() || output + n > out.data() + out.size())
            continue;
        pairs.push_back(placed_pair<T>{input, output,
            ", input +" + std::to_string(placement[0]) + " bytes, output +" + std::to_string(placement[1]) + " bytes"});
    }
    return pairs;
}

// Room for n samples at every placement.
template <typename T>
std::vector<T> room_for(long long n)
{
    return std::vector<T>(n + 64 / sizeof(T) + 32 / sizeof(T));
}

// ---------------------------------------------------------------------------------------------
// The butterfly: every path, every length from 2 to 2^22 and two beyond, at every placement of
// the input and the output that changes how the vectors meet the cache lines.

template <typename T>
struct butterfly_path {
    const char* name;
    void (*run)(const T*, T*, long long);
    long long shortest;
    bool needs_avx2;
};

template <typename T>
std::vector<butterfly_path<T>> butterfly_paths()
{
    return {
        {"plain", fwht_plain<1, T>, 2, false},
#if defined(QUELT_VECTORS)
        {"narrow vectors", fwht_narrow<T>, 2, false},
#if defined(__x86_64__)
        {"wide vectors", fwht_wide<T>, two_wide_vectors<T>(), true},
#endif
#endif
        {"dispatched", fwht<T>, 2, false},
    };
}

template <typename T>
void expect_butterflies_at_every_length()
{
    std::mt19937_64 rng(11);
    for (const sample_kind<T>& kind : sample_kinds<T>()) {
        for (int k = 1; k <= kind.longest_k; ++k) {
            const long long n = 1LL << k;
            const std::vector<T> x = kind.make(rng, n);
            std::vector<T> expected(n);
            reference::fwht(x.data(), expected.data(), n);
            std::vector<T> in = room_for<T>(n), out = room_for<T>(n);
            for (const butterfly_path<T>& path : butterfly_paths<T>()) {
                if (n < path.shortest || (path.needs_avx2 && !wide_vectors_usable()))
                    continue;
                for (const placed_pair<T>& p : placed_pairs(in, out, n)) {
                    std::copy(x.begin(), x.end(), p.input);
                    std::fill(p.output, p.output + n, T(1));
                    path.run(p.input, p.output, n);
                    const long long at = first_difference_at(expected, p.output);
                    ASSERT_EQ(at, -1) << precision<T>() << ", " << path.name << ", " << kind.name << ", n = 2^" << k
                                      << p.where << ": " << show_first_difference(expected, p.output, at);
                    ASSERT_EQ(first_difference_at(x, p.input), -1) << path.name << " wrote to its input";
                }
            }
        }
    }
}

TEST(Butterfly, EveryPathMatchesThePlainLoopAtEveryLength)
{
    expect_butterflies_at_every_length<double>();
}

TEST(Butterfly, InSinglePrecisionEveryPathMatchesThePlainLoopAtEveryLength)
{
    expect_butterflies_at_every_length<float>();
}

// Beyond 2^22 the top stages reach memory the caches cannot hold; these columns are allocated
// exactly as long as they are, as the host hands them out.
template <typename T>
void expect_the_longest_butterflies()
{
    std::mt19937_64 rng(12);
    for (int k : {23, 24}) {
        const long long n = 1LL << k;
        const std::vector<T> x = random_samples<T>(rng, n);
        std::vector<T> expected(n);
        reference::fwht(x.data(), expected.data(), n);
        for (const butterfly_path<T>& path : butterfly_paths<T>()) {
            if (path.needs_avx2 && !wide_vectors_usable())
                continue;
            std::vector<T> output(n);
            path.run(x.data(), output.data(), n);
            const long long at = first_difference_at(expected, output.data());
            ASSERT_EQ(at, -1) << precision<T>() << ", " << path.name << ", n = 2^" << k << ": "
                              << show_first_difference(expected, output.data(), at);
        }
    }
}

TEST(Butterfly, TheLongestColumnsMatchAsAllocated)
{
    SKIP_UNDER_SLOW_RUNNER("2^23 samples and more");
    expect_the_longest_butterflies<double>();
    expect_the_longest_butterflies<float>();
}

#if defined(QUELT_VECTORS) && defined(__x86_64__)
// An independent reading of the same processor features: the compiler runtime's.
TEST(Butterfly, TheAvx2PathIsTakenExactlyWhereTheProcessorAndSystemAllowIt)
{
    __builtin_cpu_init();
    EXPECT_EQ(avx2_usable, __builtin_cpu_supports("avx2") != 0);
}
#endif

// ---------------------------------------------------------------------------------------------
// Sequency and dyadic order: the relabelled network on every path, held bit for bit to the natural
// plain loop followed by the plain reordering, for every length from 2 to 2^22 and beyond the widths
// of the bit reversal in use, at every placement of input and output.

long long (*width_for(int k, long long* shift))(long long)
{
    const int width = k <= 8 ? 8 : k <= 16 ? 16 : k <= 24 ? 24 : 32;
    *shift = width - k;
    return k <= 8 ? bitreverse8 : k <= 16 ? bitreverse16 : k <= 24 ? bitreverse24 : bitreverse32;
}

template <typename T>
using relabelled = void (*)(const T*, T*, long long, long long (*)(long long), long long);

template <typename T>
struct relabelled_path {
    const char* name;
    relabelled<T> sequency, dyadic;
    long long shortest;
    bool needs_avx2;
    long long longest = 1LL << 62;
};

#if defined(QUELT_VECTORS)
// The vector forms with the first pass's tile, kind of store and run forced, whatever the column's
// length and the cache: both sides of every threshold at every length.
template <ordering Order, int Tile, store_kind Store, int Run, typename T>
void narrow_as(const T* in, T* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    fwht_relabelled_narrow<Order>(in, out, n, bitreverse, shift, first_pass_shape{Tile, Store, Run});
}

#if defined(__x86_64__)
template <ordering Order, int Tile, store_kind Store, int Run, typename T>
void wide_as(const T* in, T* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    fwht_relabelled_wide<Order>(in, out, n, bitreverse, shift, first_pass_shape{Tile, Store, Run});
}
#endif

// Columns up to 64 KiB, natural order turned on their side, with the narrow vectors or with the wide
// ones where they turn the column; Ahead as columns from memory take it.
template <ordering Order, typename T, bool Ahead = false>
void turned_narrow(const T* in, T* out, long long n, long long (*)(long long), long long)
{
    fwht_turned_narrow<Order, Ahead>(in, out, n);
}

#if defined(__x86_64__)
template <ordering Order, typename T, bool Ahead = false>
void turned_wide(const T* in, T* out, long long n, long long (*)(long long), long long)
{
    fwht_turned_wide<Order, Ahead>(in, out, n);
}
#endif

template <ordering Order, typename T>
void moving_narrow(const T* in, T* out, long long n, long long (*)(long long), long long)
{
    fwht_moving_narrow<Order>(in, out, n);
}

#if defined(__x86_64__)
template <ordering Order, typename T>
void moving_wide(const T* in, T* out, long long n, long long (*)(long long), long long)
{
    fwht_moving_wide<Order>(in, out, n);
}
#endif

constexpr store_kind cached = store_kind::cached, streaming = store_kind::streaming;
#define QUELT_SHAPED(form, name, tile, store, run, shortest, avx2)                                               \
    {name, form<ordering::sequency, tile, store, run, T>, form<ordering::dyadic, tile, store, run, T>, shortest, avx2}
#endif

template <typename T>
std::vector<relabelled_path<T>> relabelled_paths()
{
#if defined(QUELT_VECTORS) && defined(__x86_64__)
    // The wide relabelled network needs a last group of two vectors: 128 singles.
    const long long wide = 8 * two_wide_vectors<T>() < 64 ? 64 : 8 * two_wide_vectors<T>();
#endif
    return {
        {"plain", fwht_relabelled_plain<ordering::sequency, 1, T>, fwht_relabelled_plain<ordering::dyadic, 1, T>, 2,
            false},
#if defined(QUELT_VECTORS)
        {"narrow, natural order turned", turned_narrow<ordering::sequency, T>, turned_narrow<ordering::dyadic, T>, 8,
            false, static_cast<long long>(turned_bytes / sizeof(T))},
        {"narrow, natural order turned, input fetched ahead", turned_narrow<ordering::sequency, T, true>,
            turned_narrow<ordering::dyadic, T, true>, 8, false, static_cast<long long>(turned_bytes / sizeof(T))},
        QUELT_SHAPED(narrow_as, "narrow, runs of 8, tiles of 8, cached", 8, cached, 8, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 8, tiles of 16, cached", 16, cached, 8, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 8, tiles of 32, cached", 32, cached, 8, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 8, tiles of 8, streaming", 8, streaming, 8, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 8, tiles of 16, streaming", 16, streaming, 8, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 8, tiles of 32, streaming", 32, streaming, 8, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 8, cached", 8, cached, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 16, cached", 16, cached, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 32, cached", 32, cached, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 64, cached", 64, cached, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 128, cached", 128, cached, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 8, streaming", 8, streaming, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 16, streaming", 16, streaming, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 32, streaming", 32, streaming, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 64, streaming", 64, streaming, 64, 64, false),
        QUELT_SHAPED(narrow_as, "narrow, runs of 64, tiles of 128, streaming", 128, streaming, 64, 64, false),
        {"narrow, natural passes moving the nodes", moving_narrow<ordering::sequency, T>, moving_narrow<ordering::dyadic, T>,
            moving_shortest, false},
#if defined(__x86_64__)
        QUELT_SHAPED(wide_as, "wide, runs of 8, tiles of 8, cached", 8, cached, 8, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 8, tiles of 16, cached", 16, cached, 8, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 8, tiles of 32, cached", 32, cached, 8, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 8, tiles of 8, streaming", 8, streaming, 8, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 8, tiles of 16, streaming", 16, streaming, 8, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 8, tiles of 32, streaming", 32, streaming, 8, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 8, cached", 8, cached, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 16, cached", 16, cached, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 32, cached", 32, cached, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 64, cached", 64, cached, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 128, cached", 128, cached, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 8, streaming", 8, streaming, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 16, streaming", 16, streaming, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 32, streaming", 32, streaming, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 64, streaming", 64, streaming, 64, wide, true),
        QUELT_SHAPED(wide_as, "wide, runs of 64, tiles of 128, streaming", 128, streaming, 64, wide, true),
        {"wide, natural passes moving the nodes", moving_wide<ordering::sequency, T>, moving_wide<ordering::dyadic, T>,
            moving_shortest, true},
        {"wide, natural order turned", turned_wide<ordering::sequency, T>, turned_wide<ordering::dyadic, T>, 8, true,
            static_cast<long long>(turned_bytes / sizeof(T))},
        {"wide, natural order turned, input fetched ahead", turned_wide<ordering::sequency, T, true>,
            turned_wide<ordering::dyadic, T, true>, 8, true, static_cast<long long>(turned_bytes / sizeof(T))},
#endif
#endif
        {"dispatched", fwht_relabelled<ordering::sequency, T>, fwht_relabelled<ordering::dyadic, T>, 2, false},
    };
}

template <typename T>
struct expected_orders {
    std::vector<T> sequency, dyadic;
};

template <typename T>
expected_orders<T> plain_orders(const std::vector<T>& x)
{
    const long long n = static_cast<long long>(x.size());
    expected_orders<T> e;
    e.sequency.resize(n);
    reference::fwht(x.data(), e.sequency.data(), n);
    e.dyadic = e.sequency;
    reference::order_sequency(e.sequency.data(), n);
    reference::order_dyadic(e.dyadic.data(), n);
    return e;
}

// Runs both orders of a path on input at output, each against its expected column.
template <typename T>
void check_orders(const relabelled_path<T>& path, const expected_orders<T>& e, const T* input, T* output,
    long long n, int k, const std::string& where)
{
    long long shift;
    long long (*reverse)(long long) = width_for(k, &shift);
    for (bool sequency : {true, false}) {
        std::fill(output, output + n, T(1));
        (sequency ? path.sequency : path.dyadic)(input, output, n, reverse, shift);
        const std::vector<T>& expected = sequency ? e.sequency : e.dyadic;
        const long long at = first_difference_at(expected, output);
        ASSERT_EQ(at, -1) << precision<T>() << ", " << path.name << (sequency ? ", sequency" : ", dyadic")
                          << ", n = 2^" << k << where << ": " << show_first_difference(expected, output, at);
    }
}

// One kind of samples at a time, each a test of its own, so that the long sweeps can run side by side.
template <typename T>
void expect_relabelled_at_every_length(int kind_index)
{
    const sample_kind<T> kind = sample_kinds<T>()[kind_index];
    std::mt19937_64 rng(21 + kind_index);
    for (int k = 1; k <= kind.longest_k; ++k) {
        const long long n = 1LL << k;
        const std::vector<T> x = kind.make(rng, n);
        const expected_orders<T> e = plain_orders(x);
        std::vector<T> in = room_for<T>(n), out = room_for<T>(n);
        for (const relabelled_path<T>& path : relabelled_paths<T>()) {
            if (n < path.shortest || n > path.longest || (path.needs_avx2 && !wide_vectors_usable()))
                continue;
            for (const placed_pair<T>& p : placed_pairs(in, out, n)) {
                std::copy(x.begin(), x.end(), p.input);
                check_orders(path, e, p.input, p.output, n, k, std::string(", ") + kind.name + p.where);
                if (testing::Test::HasFatalFailure())
                    return;
                ASSERT_EQ(first_difference_at(x, p.input), -1) << path.name << " wrote to its input";
            }
        }
    }
}

class RelabelledKinds : public testing::TestWithParam<int> {};

TEST_P(RelabelledKinds, EveryPathMatchesThePlainLoopsInBothOrdersAtEveryLength)
{
    expect_relabelled_at_every_length<double>(GetParam());
}

TEST_P(RelabelledKinds, InSinglePrecisionEveryPathMatchesThePlainLoopsInBothOrdersAtEveryLength)
{
    expect_relabelled_at_every_length<float>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Relabelled, RelabelledKinds, testing::Range(0, static_cast<int>(sample_kinds<double>().size())),
    [](const testing::TestParamInfo<int>& info) { return std::string(sample_kinds<double>()[info.param].name); });

// Past 2^22 the columns outgrow the last-level cache, and the widest bit reversals come into use.
template <typename T>
void expect_the_longest_relabelled()
{
    std::mt19937_64 rng(22);
    for (int k : {23, 24, 25}) {
        const long long n = 1LL << k;
        const std::vector<T> x = random_samples<T>(rng, n);
        const expected_orders<T> e = plain_orders(x);
        std::vector<T> output(n);
        for (const relabelled_path<T>& path : relabelled_paths<T>()) {
            if (path.shortest > 2 && k == 25)
                continue; // the dispatched path runs the same kernel
            if (n > path.longest || (path.needs_avx2 && !wide_vectors_usable()))
                continue;
            check_orders(path, e, x.data(), output.data(), n, k, "");
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(Relabelled, TheLongestColumnsMatchAsAllocated)
{
    SKIP_UNDER_SLOW_RUNNER("2^23 samples and more");
    expect_the_longest_relabelled<double>();
}

TEST(Relabelled, InSinglePrecisionTheLongestColumnsMatchAsAllocated)
{
    SKIP_UNDER_SLOW_RUNNER("2^23 samples and more");
    expect_the_longest_relabelled<float>();
}

// A row of the Hadamard matrix transforms to n at its own natural index and to 0 everywhere else, so
// where the n lands shows which natural index an order puts at each position.
template <typename T>
void expect_known_natural_indices()
{
    struct known {
        int k;
        std::vector<long long> sequency, dyadic;
    };
    const known cases[] = {
        {2, {0, 2, 3, 1}, {0, 2, 1, 3}},
        {3, {0, 4, 6, 2, 3, 7, 5, 1}, {0, 4, 2, 6, 1, 5, 3, 7}},
        {4, {0, 8, 12, 4, 6, 14, 10, 2, 3, 11, 15, 7, 5, 13, 9, 1}, {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}},
    };
    for (const known& c : cases) {
        const long long n = 1LL << c.k;
        for (long long row = 0; row < n; ++row) {
            std::vector<T> x(n);
            for (long long j = 0; j < n; ++j)
                x[j] = static_cast<T>(reference::hadamard_sign(row, j));
            long long shift;
            long long (*reverse)(long long) = width_for(c.k, &shift);
            std::vector<T> sequency(n), dyadic(n);
            fwht_relabelled<ordering::sequency>(x.data(), sequency.data(), n, reverse, shift);
            fwht_relabelled<ordering::dyadic>(x.data(), dyadic.data(), n, reverse, shift);
            for (long long p = 0; p < n; ++p) {
                EXPECT_EQ(sequency[p], c.sequency[p] == row ? static_cast<T>(n) : T(0))
                    << precision<T>() << ", sequency, n = " << n << ", row " << row << ", position " << p;
                EXPECT_EQ(dyadic[p], c.dyadic[p] == row ? static_cast<T>(n) : T(0))
                    << precision<T>() << ", dyadic, n = " << n << ", row " << row << ", position " << p;
            }
        }
    }
}

TEST(Relabelled, ShortColumnsTakeTheKnownNaturalIndices)
{
    expect_known_natural_indices<double>();
    expect_known_natural_indices<float>();
}

// ---------------------------------------------------------------------------------------------
// Interleaved complex samples, as Octave keeps them: every path of both networks, held bit for bit
// on each part to the plain loops applied to that part alone, at every length from 2 to 2^20 (the
// bit reversals of 8, 16 and 24 bits) and every placement.

template <typename T>
using interleaved = void (*)(const T*, T*, long long, long long (*)(long long), long long);

template <typename T, void (*natural)(const T*, T*, long long)>
void without_reversal(const T* in, T* out, long long n, long long (*)(long long), long long)
{
    natural(in, out, n);
}

template <typename T>
struct interleaved_path {
    const char* name;
    interleaved<T> natural, sequency, dyadic;
    long long shortest_natural, shortest_relabelled;
    bool needs_avx2;
};

template <typename T>
std::vector<interleaved_path<T>> interleaved_paths()
{
    return {
        {"plain", without_reversal<T, fwht_plain<2, T>>, fwht_relabelled_plain<ordering::sequency, 2, T>,
            fwht_relabelled_plain<ordering::dyadic, 2, T>, 2, 2, false},
#if defined(QUELT_VECTORS)
        // Two samples' values are a narrow vector of doubles, half a narrow vector of singles.
        {"narrow vectors", without_reversal<T, fwht_narrow_interleaved<T>>,
            fwht_relabelled_narrow_interleaved<ordering::sequency, T>,
            fwht_relabelled_narrow_interleaved<ordering::dyadic, T>, static_cast<long long>(16 / sizeof(T)), 64,
            false},
#if defined(__x86_64__)
        {"wide vectors", without_reversal<T, fwht_wide_interleaved<T>>,
            fwht_relabelled_wide_interleaved<ordering::sequency, T>, fwht_relabelled_wide_interleaved<ordering::dyadic, T>,
            two_wide_vectors<T>() / 2, 64, true},
#endif
#endif
        {"dispatched", without_reversal<T, fwht_interleaved<T>>, fwht_relabelled_interleaved<ordering::sequency, T>,
            fwht_relabelled_interleaved<ordering::dyadic, T>, 2, 2, false},
    };
}

template <typename T>
std::vector<T> interleave(const std::vector<T>& re, const std::vector<T>& im)
{
    std::vector<T> x;
    for (size_t i = 0; i < re.size(); ++i) {
        x.push_back(re[i]);
        x.push_back(im[i]);
    }
    return x;
}

template <typename T>
void expect_interleaved_on_each_part()
{
    const struct {
        const char* name;
        reference::ordering order;
    } orders[] = {{"natural", reference::ordering::natural}, {"sequency", reference::ordering::sequency},
        {"dyadic", reference::ordering::dyadic}};
    std::mt19937_64 rng(31);
    for (const sample_kind<T>& kind : sample_kinds<T>()) {
        for (int k = 1; k <= std::min(kind.longest_k, 20); ++k) {
            const long long n = 1LL << k;
            const std::vector<T> re = kind.make(rng, n), im = kind.make(rng, n);
            const std::vector<T> x = interleave(re, im);
            long long shift;
            long long (*reverse)(long long) = width_for(k, &shift);
            std::vector<T> in = room_for<T>(2 * n), out = room_for<T>(2 * n);
            for (const auto& order : orders) {
                const std::vector<T> expected =
                    interleave(reference::transform(re, order.order), reference::transform(im, order.order));
                const bool natural = order.order == reference::ordering::natural;
                for (const interleaved_path<T>& path : interleaved_paths<T>()) {
                    if (n < (natural ? path.shortest_natural : path.shortest_relabelled)
                        || (path.needs_avx2 && !wide_vectors_usable()))
                        continue;
                    const interleaved<T> run = natural ? path.natural
                        : order.order == reference::ordering::sequency ? path.sequency : path.dyadic;
                    for (const placed_pair<T>& p : placed_pairs(in, out, 2 * n)) {
                        std::copy(x.begin(), x.end(), p.input);
                        std::fill(p.output, p.output + 2 * n, T(1));
                        run(p.input, p.output, n, reverse, shift);
                        // Sample i's real part is value 2i, its imaginary part value 2i + 1.
                        const long long at = first_difference_at(expected, p.output);
                        ASSERT_EQ(at, -1) << precision<T>() << ", " << path.name << ", " << order.name << ", "
                                          << kind.name << ", n = 2^" << k << p.where << ", value " << at << ": "
                                          << show_first_difference(expected, p.output, at);
                        ASSERT_EQ(first_difference_at(x, p.input), -1) << path.name << " wrote to its input";
                    }
                }
            }
        }
    }
}

TEST(Interleaved, EveryPathMatchesThePlainLoopsOnEachPartInEveryOrder)
{
    expect_interleaved_on_each_part<double>();
}

TEST(Interleaved, InSinglePrecisionEveryPathMatchesThePlainLoopsOnEachPartInEveryOrder)
{
    expect_interleaved_on_each_part<float>();
}

} // namespace
