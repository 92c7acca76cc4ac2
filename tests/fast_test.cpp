// The module's fast paths, compiled into the test and each called directly, held bit for bit to the
// plain loops of reference.h.
#include "../src/quelt.cpp"

#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

bool four_lanes_usable()
{
#if defined(QUELT_VECTORS) && defined(__x86_64__)
    return avx2_usable;
#else
    return false;
#endif
}

// ---------------------------------------------------------------------------------------------
// The butterfly: every path, every length from 2 to 2^22 and two beyond, at every placement of
// the input and the output that changes how the vectors meet the cache lines.

struct butterfly_path {
    const char* name;
    void (*run)(const double*, double*, long long);
    long long shortest;
    bool needs_avx2;
};

const butterfly_path butterfly_paths[] = {
    {"plain", fwht_plain, 2, false},
#if defined(QUELT_VECTORS)
    {"two lanes", fwht_two_lanes, 2, false},
#if defined(__x86_64__)
    {"four lanes", fwht_four_lanes, 8, true},
#endif
#endif
    {"dispatched", fwht, 2, false},
};

// Samples of one kind; the nonfinite ones spread through the whole column (every output depends on
// every input), so they are only worth it in short columns.
struct sample_kind {
    const char* name;
    int longest_k;
    std::vector<double> (*make)(std::mt19937_64&, long long);
};

const sample_kind sample_kinds[] = {
    // Exponents from 2^-60 to 2^60 with signed zeros and subnormals: any change in which samples
    // meet, in which stage order or with which operand first, shows in the rounding.
    {"wide_doubles", 22, [](std::mt19937_64& rng, long long n) { return random_doubles(rng, n); }},
    {"infinities_and_nans", 10, [](std::mt19937_64& rng, long long n) { return random_doubles(rng, n, true); }},
    // Only zeros: every result is a zero whose sign tells a - b from -(b - a) and a + b from b + a.
    {"signed_zeros", 22,
        [](std::mt19937_64& rng, long long n) {
            std::vector<double> x(n);
            for (double& v : x)
                v = (rng() & 1) != 0 ? -0.0 : 0.0;
            return x;
        }},
};

// Offsets in samples from a 64-byte boundary: 32-byte aligned, 16 bytes past (where long arrays
// from malloc start), and 8 bytes past.
const long long placements[][2] = {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 3}};

// The sample offset samples past the first 64-byte boundary in buffer.
double* placed(std::vector<double>& buffer, long long offset)
{
    return reinterpret_cast<double*>((reinterpret_cast<unsigned long long>(buffer.data()) + 63) & ~63ULL) + offset;
}

// An input and an output of n samples at one of the placements within in and out. The inputs
// overlap one another, so each is filled just before it is used.
struct placed_pair {
    double* input;
    double* output;
    std::string where;
};

std::vector<placed_pair> placed_pairs(std::vector<double>& in, std::vector<double>& out, long long n)
{
    std::vector<placed_pair> pairs;
    for (const auto& placement : placements) {
        double* const input = placed(in, placement[0]);
        double* const output = placed(out, placement[1]);
        if (input + n > in.data() + in.size() || output + n > out.data() + out.size())
            continue;
        pairs.push_back(placed_pair{input, output,
            ", input +" + std::to_string(placement[0]) + ", output +" + std::to_string(placement[1])});
    }
    return pairs;
}

TEST(Butterfly, EveryPathMatchesThePlainLoopAtEveryLength)
{
    std::mt19937_64 rng(11);
    for (const sample_kind& kind : sample_kinds) {
        for (int k = 1; k <= kind.longest_k; ++k) {
            const long long n = 1LL << k;
            const std::vector<double> x = kind.make(rng, n);
            std::vector<double> expected(n);
            reference::fwht(x.data(), expected.data(), n);
            std::vector<double> in(n + 8), out(n + 8);
            for (const butterfly_path& path : butterfly_paths) {
                if (n < path.shortest || (path.needs_avx2 && !four_lanes_usable()))
                    continue;
                for (const placed_pair& p : placed_pairs(in, out, n)) {
                    std::copy(x.begin(), x.end(), p.input);
                    std::fill(p.output, p.output + n, 1.0);
                    path.run(p.input, p.output, n);
                    const long long at = first_difference_at(expected, p.output);
                    ASSERT_EQ(at, -1) << path.name << ", " << kind.name << ", n = 2^" << k << p.where << ": "
                                      << show_first_difference(expected, p.output, at);
                    ASSERT_EQ(first_difference_at(x, p.input), -1) << path.name << " wrote to its input";
                }
            }
        }
    }
}

// Beyond 2^22 the top stages reach memory the caches cannot hold; these columns are allocated
// exactly as long as they are, as the host hands them out.
TEST(Butterfly, TheLongestColumnsMatchAsAllocated)
{
    SKIP_UNDER_SLOW_RUNNER("2^23 samples and more");
    std::mt19937_64 rng(12);
    for (int k : {23, 24}) {
        const long long n = 1LL << k;
        const std::vector<double> x = random_doubles(rng, n);
        std::vector<double> expected(n);
        reference::fwht(x.data(), expected.data(), n);
        for (const butterfly_path& path : butterfly_paths) {
            if (path.needs_avx2 && !four_lanes_usable())
                continue;
            std::vector<double> output(n);
            path.run(x.data(), output.data(), n);
            const long long at = first_difference_at(expected, output.data());
            ASSERT_EQ(at, -1) << path.name << ", n = 2^" << k << ": " << show_first_difference(expected, output.data(), at);
        }
    }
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

typedef void (*relabelled)(const double*, double*, long long, long long (*)(long long), long long);

struct relabelled_path {
    const char* name;
    relabelled sequency, dyadic;
    long long shortest;
    bool needs_avx2;
    long long longest = 1LL << 62;
};

#if defined(QUELT_VECTORS)
// The vector forms with the first pass's tile and kind of store forced, whatever the column's length
// and the cache: both sides of the threshold at every length.
template <ordering Order, int Tile, store_kind Store>
void two_lanes_as(const double* in, double* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    fwht_relabelled_two_lanes<Order>(in, out, n, bitreverse, shift, first_pass_shape{Tile, Store});
}

#if defined(__x86_64__)
template <ordering Order, int Tile, store_kind Store>
void four_lanes_as(const double* in, double* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    fwht_relabelled_four_lanes<Order>(in, out, n, bitreverse, shift, first_pass_shape{Tile, Store});
}
#endif

template <ordering Order>
void gathered(const double* in, double* out, long long n, long long (*)(long long), long long)
{
    fwht_relabelled_gathered<Order>(in, out, n);
}

constexpr store_kind cached = store_kind::cached, streaming = store_kind::streaming;
#define QUELT_SHAPED(form, name, tile, store, avx2)                                                             \
    {name, form<ordering::sequency, tile, store>, form<ordering::dyadic, tile, store>, 64, avx2}
#endif

const relabelled_path relabelled_paths[] = {
    {"plain", fwht_relabelled_plain<ordering::sequency>, fwht_relabelled_plain<ordering::dyadic>, 2, false},
#if defined(QUELT_VECTORS)
    {"gathered", gathered<ordering::sequency>, gathered<ordering::dyadic>, 8, false, gathered_longest},
    QUELT_SHAPED(two_lanes_as, "two lanes, tiles of 8, cached", 8, cached, false),
    QUELT_SHAPED(two_lanes_as, "two lanes, tiles of 16, cached", 16, cached, false),
    QUELT_SHAPED(two_lanes_as, "two lanes, tiles of 32, cached", 32, cached, false),
    QUELT_SHAPED(two_lanes_as, "two lanes, tiles of 8, streaming", 8, streaming, false),
    QUELT_SHAPED(two_lanes_as, "two lanes, tiles of 16, streaming", 16, streaming, false),
    QUELT_SHAPED(two_lanes_as, "two lanes, tiles of 32, streaming", 32, streaming, false),
#if defined(__x86_64__)
    QUELT_SHAPED(four_lanes_as, "four lanes, tiles of 8, cached", 8, cached, true),
    QUELT_SHAPED(four_lanes_as, "four lanes, tiles of 16, cached", 16, cached, true),
    QUELT_SHAPED(four_lanes_as, "four lanes, tiles of 32, cached", 32, cached, true),
    QUELT_SHAPED(four_lanes_as, "four lanes, tiles of 8, streaming", 8, streaming, true),
    QUELT_SHAPED(four_lanes_as, "four lanes, tiles of 16, streaming", 16, streaming, true),
    QUELT_SHAPED(four_lanes_as, "four lanes, tiles of 32, streaming", 32, streaming, true),
#endif
#endif
    {"dispatched", fwht_relabelled<ordering::sequency>, fwht_relabelled<ordering::dyadic>, 2, false},
};

struct expected_orders {
    std::vector<double> sequency, dyadic;
};

expected_orders plain_orders(const std::vector<double>& x)
{
    const long long n = static_cast<long long>(x.size());
    expected_orders e;
    e.sequency.resize(n);
    reference::fwht(x.data(), e.sequency.data(), n);
    e.dyadic = e.sequency;
    reference::order_sequency(e.sequency.data(), n);
    reference::order_dyadic(e.dyadic.data(), n);
    return e;
}

// Runs both orders of a path on input at output, each against its expected column.
void check_orders(const relabelled_path& path, const expected_orders& e, const double* input, double* output,
    long long n, int k, const std::string& where)
{
    long long shift;
    long long (*reverse)(long long) = width_for(k, &shift);
    for (bool sequency : {true, false}) {
        std::fill(output, output + n, 1.0);
        (sequency ? path.sequency : path.dyadic)(input, output, n, reverse, shift);
        const std::vector<double>& expected = sequency ? e.sequency : e.dyadic;
        const long long at = first_difference_at(expected, output);
        ASSERT_EQ(at, -1) << path.name << (sequency ? ", sequency" : ", dyadic") << ", n = 2^" << k << where << ": "
                          << show_first_difference(expected, output, at);
    }
}

TEST(Relabelled, EveryPathMatchesThePlainLoopsInBothOrdersAtEveryLength)
{
    std::mt19937_64 rng(21);
    for (const sample_kind& kind : sample_kinds) {
        for (int k = 1; k <= kind.longest_k; ++k) {
            const long long n = 1LL << k;
            const std::vector<double> x = kind.make(rng, n);
            const expected_orders e = plain_orders(x);
            std::vector<double> in(n + 8), out(n + 8);
            for (const relabelled_path& path : relabelled_paths) {
                if (n < path.shortest || n > path.longest || (path.needs_avx2 && !four_lanes_usable()))
                    continue;
                for (const placed_pair& p : placed_pairs(in, out, n)) {
                    std::copy(x.begin(), x.end(), p.input);
                    check_orders(path, e, p.input, p.output, n, k, std::string(", ") + kind.name + p.where);
                    if (HasFatalFailure())
                        return;
                    ASSERT_EQ(first_difference_at(x, p.input), -1) << path.name << " wrote to its input";
                }
            }
        }
    }
}

// Past 2^22 the columns outgrow the last-level cache, and the widest bit reversals come into use.
TEST(Relabelled, TheLongestColumnsMatchAsAllocated)
{
    SKIP_UNDER_SLOW_RUNNER("2^23 samples and more");
    std::mt19937_64 rng(22);
    for (int k : {23, 24, 25}) {
        const long long n = 1LL << k;
        const std::vector<double> x = random_doubles(rng, n);
        const expected_orders e = plain_orders(x);
        std::vector<double> output(n);
        for (const relabelled_path& path : relabelled_paths) {
            if (path.shortest > 2 && k == 25)
                continue; // the dispatched path runs the same kernel
            if (n > path.longest || (path.needs_avx2 && !four_lanes_usable()))
                continue;
            check_orders(path, e, x.data(), output.data(), n, k, "");
            if (HasFatalFailure())
                return;
        }
    }
}

// A row of the Hadamard matrix transforms to n at its own natural index and to 0 everywhere else, so
// where the n lands shows which natural index an order puts at each position.
TEST(Relabelled, ShortColumnsTakeTheKnownNaturalIndices)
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
            std::vector<double> x(n);
            for (long long j = 0; j < n; ++j)
                x[j] = reference::hadamard_sign(row, j);
            long long shift;
            long long (*reverse)(long long) = width_for(c.k, &shift);
            std::vector<double> sequency(n), dyadic(n);
            fwht_relabelled<ordering::sequency>(x.data(), sequency.data(), n, reverse, shift);
            fwht_relabelled<ordering::dyadic>(x.data(), dyadic.data(), n, reverse, shift);
            for (long long p = 0; p < n; ++p) {
                EXPECT_EQ(sequency[p], c.sequency[p] == row ? static_cast<double>(n) : 0.0)
                    << "sequency, n = " << n << ", row " << row << ", position " << p;
                EXPECT_EQ(dyadic[p], c.dyadic[p] == row ? static_cast<double>(n) : 0.0)
                    << "dyadic, n = " << n << ", row " << row << ", position " << p;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Interleaved complex samples, as Octave keeps them: every path of both networks, held bit for bit
// on each part to the plain loops applied to that part alone, at every length from 2 to 2^20 (the
// bit reversals of 8, 16 and 24 bits) and every placement.

typedef void (*interleaved)(const double*, double*, long long, long long (*)(long long), long long);

template <void (*natural)(const double*, double*, long long)>
void without_reversal(const double* in, double* out, long long n, long long (*)(long long), long long)
{
    natural(in, out, n);
}

struct interleaved_path {
    const char* name;
    interleaved natural, sequency, dyadic;
    long long shortest_natural, shortest_relabelled;
    bool needs_avx2;
};

const interleaved_path interleaved_paths[] = {
    {"plain", without_reversal<fwht_plain<2>>, fwht_relabelled_plain<ordering::sequency, 2>,
        fwht_relabelled_plain<ordering::dyadic, 2>, 2, 2, false},
#if defined(QUELT_VECTORS)
    {"two lanes", without_reversal<fwht_two_lanes_interleaved>, fwht_relabelled_two_lanes_interleaved<ordering::sequency>,
        fwht_relabelled_two_lanes_interleaved<ordering::dyadic>, 2, 64, false},
#if defined(__x86_64__)
    {"four lanes", without_reversal<fwht_four_lanes_interleaved>,
        fwht_relabelled_four_lanes_interleaved<ordering::sequency>,
        fwht_relabelled_four_lanes_interleaved<ordering::dyadic>, 4, 64, true},
#endif
#endif
    {"dispatched", without_reversal<fwht_interleaved>, fwht_relabelled_interleaved<ordering::sequency>,
        fwht_relabelled_interleaved<ordering::dyadic>, 2, 2, false},
};

std::vector<double> interleave(const std::vector<double>& re, const std::vector<double>& im)
{
    std::vector<double> x;
    for (size_t i = 0; i < re.size(); ++i) {
        x.push_back(re[i]);
        x.push_back(im[i]);
    }
    return x;
}

TEST(Interleaved, EveryPathMatchesThePlainLoopsOnEachPartInEveryOrder)
{
    const struct {
        const char* name;
        reference::ordering order;
    } orders[] = {{"natural", reference::ordering::natural}, {"sequency", reference::ordering::sequency},
        {"dyadic", reference::ordering::dyadic}};
    std::mt19937_64 rng(31);
    for (const sample_kind& kind : sample_kinds) {
        for (int k = 1; k <= std::min(kind.longest_k, 20); ++k) {
            const long long n = 1LL << k;
            const std::vector<double> re = kind.make(rng, n), im = kind.make(rng, n);
            const std::vector<double> x = interleave(re, im);
            long long shift;
            long long (*reverse)(long long) = width_for(k, &shift);
            std::vector<double> in(2 * n + 8), out(2 * n + 8);
            for (const auto& order : orders) {
                const std::vector<double> expected =
                    interleave(reference::transform(re, order.order), reference::transform(im, order.order));
                const bool natural = order.order == reference::ordering::natural;
                for (const interleaved_path& path : interleaved_paths) {
                    if (n < (natural ? path.shortest_natural : path.shortest_relabelled)
                        || (path.needs_avx2 && !four_lanes_usable()))
                        continue;
                    const interleaved run = natural ? path.natural
                        : order.order == reference::ordering::sequency ? path.sequency : path.dyadic;
                    for (const placed_pair& p : placed_pairs(in, out, 2 * n)) {
                        std::copy(x.begin(), x.end(), p.input);
                        std::fill(p.output, p.output + 2 * n, 1.0);
                        run(p.input, p.output, n, reverse, shift);
                        // Sample i's real part is double 2i, its imaginary part double 2i + 1.
                        const long long at = first_difference_at(expected, p.output);
                        ASSERT_EQ(at, -1) << path.name << ", " << order.name << ", " << kind.name << ", n = 2^" << k
                                          << p.where << ", double " << at << ": "
                                          << show_first_difference(expected, p.output, at);
                        ASSERT_EQ(first_difference_at(x, p.input), -1) << path.name << " wrote to its input";
                    }
                }
            }
        }
    }
}

} // namespace
