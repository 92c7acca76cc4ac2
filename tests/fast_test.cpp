// The module's fast paths, compiled into the test and each called directly, held bit for bit to the
// plain loops of reference.h; then the built module as a whole, through the stand-in host.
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

std::string show_first_difference(const std::vector<double>& expected, const double* actual, long long at)
{
    if (at < 0)
        return "";
    char text[160];
    std::snprintf(text, sizeof text, "first difference at %lld: expected %a (%016llx), actual %a (%016llx)", at,
        expected[at], static_cast<unsigned long long>(bits_of(expected[at])), actual[at],
        static_cast<unsigned long long>(bits_of(actual[at])));
    return text;
}

long long first_difference_at(const std::vector<double>& expected, const double* actual)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (!same_bits(expected[i], actual[i]))
            return static_cast<long long>(i);
    return -1;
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
    {"sse2", fwht_sse2, 2, false},
    {"avx2", fwht_avx2, 8, true},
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
                if (n < path.shortest || (path.needs_avx2 && !avx2_usable))
                    continue;
                for (const auto& placement : placements) {
                    double* const input = reinterpret_cast<double*>(
                        (reinterpret_cast<unsigned long long>(in.data()) + 63) & ~63ULL) + placement[0];
                    double* const output = reinterpret_cast<double*>(
                        (reinterpret_cast<unsigned long long>(out.data()) + 63) & ~63ULL) + placement[1];
                    if (input + n > in.data() + in.size() || output + n > out.data() + out.size())
                        continue;
                    std::copy(x.begin(), x.end(), input);
                    std::fill(output, output + n, 1.0);
                    path.run(input, output, n);
                    const long long at = first_difference_at(expected, output);
                    ASSERT_EQ(at, -1) << path.name << ", " << kind.name << ", n = 2^" << k << ", input +"
                                      << placement[0] << ", output +" << placement[1] << ": "
                                      << show_first_difference(expected, output, at);
                    ASSERT_EQ(first_difference_at(x, input), -1) << path.name << " wrote to its input";
                }
            }
        }
    }
}

// Beyond 2^22 the top stages reach memory the caches cannot hold; these columns are allocated
// exactly as long as they are, as the host hands them out.
TEST(Butterfly, TheLongestColumnsMatchAsAllocated)
{
    std::mt19937_64 rng(12);
    for (int k : {23, 24}) {
        const long long n = 1LL << k;
        const std::vector<double> x = random_doubles(rng, n);
        std::vector<double> expected(n);
        reference::fwht(x.data(), expected.data(), n);
        for (const butterfly_path& path : butterfly_paths) {
            if (path.needs_avx2 && !avx2_usable)
                continue;
            std::vector<double> output(n);
            path.run(x.data(), output.data(), n);
            const long long at = first_difference_at(expected, output.data());
            ASSERT_EQ(at, -1) << path.name << ", n = 2^" << k << ": " << show_first_difference(expected, output.data(), at);
        }
    }
}

// An independent reading of the same processor features: the compiler runtime's.
TEST(Butterfly, TheAvx2PathIsTakenExactlyWhereTheProcessorAndSystemAllowIt)
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    EXPECT_EQ(avx2_usable, __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_FALSE(avx2_usable);
#endif
}

// ---------------------------------------------------------------------------------------------
// The reordering: with sample i holding the value i, the result spells out which natural index each
// sequency position takes. Every path, every length from 2 to 2^22 (the tiles from 64 on), and the
// first two lengths of the widest bit reversals in use.

long long (*width_for(int k, long long* shift))(long long)
{
    const int width = k <= 8 ? 8 : k <= 16 ? 16 : k <= 24 ? 24 : 32;
    *shift = width - k;
    return k <= 8 ? bitreverse8 : k <= 16 ? bitreverse16 : k <= 24 ? bitreverse24 : bitreverse32;
}

typedef void (*tile_gather)(double*, const double*, long long, const tile_layout&, long long (*)(long long), long long);

struct reordering_path {
    const char* name;
    tile_gather gather; // null: the dispatched reorder_sequency, copy included
    long long shortest;
    bool needs_avx2;
};

const reordering_path reordering_paths[] = {
    {"scalar tiles", gather_sequency_scalar, 64, false},
    {"sse2 tiles", gather_sequency_sse2, 64, false},
    {"avx2 tiles", gather_sequency_avx2, 64, true},
    {"dispatched", nullptr, 2, false},
};

TEST(Reordering, EveryPathPutsEveryIndexWhereThePlainLoopPutsIt)
{
    std::vector<int> lengths;
    for (int k = 1; k <= 22; ++k)
        lengths.push_back(k);
    lengths.push_back(24);
    lengths.push_back(25);
    for (int k : lengths) {
        const long long n = 1LL << k;
        std::vector<double> natural(n);
        for (long long i = 0; i < n; ++i)
            natural[i] = static_cast<double>(i);
        std::vector<double> expected = natural;
        reference::order_sequency(expected.data(), n);
        long long shift;
        long long (*reverse)(long long) = width_for(k, &shift);
        for (const reordering_path& path : reordering_paths) {
            if (n < path.shortest || (path.needs_avx2 && !avx2_usable))
                continue;
            std::vector<double> column = natural, scratch(n, -1.0);
            if (path.gather == nullptr) {
                reorder_sequency(column.data(), scratch.data(), n, reverse, shift);
            } else {
                const tile_layout layout = layout_of_tiles(n, reverse, shift);
                // The vector tiles are only taken for layouts they fit; every length must fit.
                ASSERT_TRUE(layout.in_vectors) << "n = 2^" << k << ": the tiles' sources are not runs the vectors can move";
                scratch = column;
                path.gather(column.data(), scratch.data(), n, layout, reverse, shift);
            }
            const long long at = first_difference_at(expected, column.data());
            ASSERT_EQ(at, -1) << path.name << ", n = 2^" << k << ": position " << at << " took index " << column[at]
                              << ", not " << expected[at];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The module as built, through the host: the lengths beyond those the main suite covers, both
// orders, real and imaginary parts.

TEST(Module, LongVectorsMatchThePlainLoopsInBothOrders)
{
    std::mt19937_64 rng(13);
    for (int k : {21, 22, 23}) {
        const long long n = 1LL << k;
        const std::vector<double> re = random_doubles(rng, n), im = random_doubles(rng, n);
        array input = column(re, im);
        for (bool sequency : {true, false}) {
            array order = scalar(sequency ? 1.0 : 2.0);
            outcome r = call({input.get(), order.get()});
            ASSERT_FALSE(r.failed) << r.message;
            const std::vector<double> expected_re = reference::transform(re, sequency);
            const std::vector<double> expected_im = reference::transform(im, sequency);
            const long long at_re = first_difference_at(expected_re, mxGetPr(r.result.get()));
            const long long at_im = first_difference_at(expected_im, mxGetPi(r.result.get()));
            EXPECT_EQ(at_re, -1) << "n = 2^" << k << (sequency ? " sequency" : " natural") << ", real part: "
                                 << show_first_difference(expected_re, mxGetPr(r.result.get()), at_re);
            EXPECT_EQ(at_im, -1) << "n = 2^" << k << (sequency ? " sequency" : " natural") << ", imaginary part: "
                                 << show_first_difference(expected_im, mxGetPi(r.result.get()), at_im);
        }
    }
}

} // namespace
