// The kernels through their public face, linked from the module's own object: the plan of every
// column and the functions that carry it out, held bit for bit to the plain loops of reference.h, in
// double and in single precision, on real parts and on Octave's interleaved complex samples. Each row
// is one way the plan can be asked (the vectors it may take, a column alone or in a call from memory)
// for one order, precision, width and kind of samples, and is a test case of its own.
#include "../src/quelt/interface.h"

#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using quelt::column_plan;
using quelt::network;
using quelt::ordering;
using quelt::vectors;

template <typename T>
const char* precision()
{
    return sizeof(T) == sizeof(double) ? "double" : "single";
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

const char* name_of(vectors v)
{
    return v == vectors::plain ? "plain" : v == vectors::narrow ? "narrow" : "wide";
}

// In the order of quelt::network.
const char* name_of(network path)
{
    static const char* const names[] = {"plain", "short", "natural", "turned", "relabelled", "moving"};
    return names[static_cast<int>(path)];
}

const char* name_of(ordering order)
{
    return order == ordering::sequency ? "sequency" : order == ordering::natural ? "natural" : "dyadic";
}

reference::ordering reference_order(ordering order)
{
    return order == ordering::sequency ? reference::ordering::sequency
        : order == ordering::natural   ? reference::ordering::natural
                                       : reference::ordering::dyadic;
}

// Whether the module running the test can be asked for the vectors a row names: narrow vectors on
// every processor with vectors, wide ones where it has them, and the plain networks alone only in a
// build without vectors. A build with vectors gives the plain networks just the columns too short for
// any vector, and the rows of vectors run those.
bool processor_has(vectors v)
{
    return v == quelt::processor_vectors || (v == vectors::narrow && quelt::processor_vectors == vectors::wide);
}

template <typename T>
quelt::column_query query_of(ordering order, int width, long long n, bool from_memory)
{
    // A call from memory, as a matrix of many such columns is: more samples than any cache.
    const long long call = from_memory ? (1LL << 40) : width == 1 ? n : 2 * n;
    return {order, static_cast<int>(sizeof(T)), width, n, call};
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

// One way of asking the plan.
struct row {
    vectors widest;
    bool from_memory;
    ordering order;
    int width;
    bool single;
    int kind;
};

std::string row_name(const row& r)
{
    return std::string(name_of(r.widest)) + (r.from_memory ? "_from_memory_" : "_") + name_of(r.order)
        + (r.width == 2 ? "_interleaved_" : "_real_") + (r.single ? "single_" : "double_")
        + sample_kinds<double>()[r.kind].name;
}

// Every row the plan can tell apart: natural order and the plain networks do not look at the call's
// size. Interleaved samples do: from memory their turned columns fetch ahead, and longer ones move.
std::vector<row> rows()
{
    std::vector<row> all;
    const int kinds = static_cast<int>(sample_kinds<double>().size());
    for (bool single : {false, true})
        for (ordering order : {ordering::sequency, ordering::natural, ordering::dyadic})
            for (vectors widest : {vectors::plain, vectors::narrow, vectors::wide})
                for (int width : {1, 2})
                    for (bool from_memory : {false, true}) {
                        if (from_memory && (order == ordering::natural || widest == vectors::plain))
                            continue;
                        for (int kind = 0; kind < kinds; ++kind)
                            all.push_back({widest, from_memory, order, width, single, kind});
                    }
    return all;
}

// One column function at every placement of input and output, each output first filled with ones:
// every result the expected bits, every input as it was. `what` names the column in a failure.
template <typename T>
void expect_at_every_placement(quelt::column_function<T> run, const std::vector<T>& x, const std::vector<T>& expected,
    long long n, const std::string& what)
{
    const long long values = static_cast<long long>(x.size());
    std::vector<T> in = room_for<T>(values), out = room_for<T>(values);
    for (const placed_pair<T>& p : placed_pairs(in, out, values)) {
        std::copy(x.begin(), x.end(), p.input);
        std::fill(p.output, p.output + values, T(1));
        // The next input, as a matrix's next column: only a column that fetches ahead reads it.
        run(p.input, p.output, n, p.input);
        const long long at = first_difference_at(expected, p.output);
        ASSERT_EQ(at, -1) << what << p.where << ", value " << at << ": " << show_first_difference(expected, p.output, at);
        ASSERT_EQ(first_difference_at(x, p.input), -1) << what << ": wrote to its input";
    }
}

// Every length from 2 up to the kind's longest (2^22 at most: the bit reversals of 8, 16 and 24 bits
// and every network the plan takes below the longest columns), every placement of input and output.
template <typename T>
void expect_the_row_at_every_length(const row& r)
{
    const sample_kind<T> kind = sample_kinds<T>()[r.kind];
    std::mt19937_64 rng(21 + r.kind);
    const long long longest_k = r.width == 2 ? std::min(kind.longest_k, 20) : kind.longest_k;
    for (int k = 1; k <= longest_k; ++k) {
        const long long n = 1LL << k;
        const column_plan plan =
            quelt::plan_column(query_of<T>(r.order, r.width, n, r.from_memory), quelt::processor_caches, r.widest);
        const quelt::column_function<T> run = quelt::column_for<T>(plan, r.order, r.width);
        ASSERT_NE(run, nullptr) << "no function for n = 2^" << k;
        // A length whose column from memory runs the function it runs alone is that row's to test.
        if (r.from_memory
            && run
                == quelt::column_for<T>(quelt::plan_column(query_of<T>(r.order, r.width, n, false),
                                            quelt::processor_caches, r.widest),
                    r.order, r.width))
            continue;
        std::vector<T> x, expected;
        if (r.width == 1) {
            x = kind.make(rng, n);
            expected = reference::transform(x, reference_order(r.order));
        } else {
            const std::vector<T> re = kind.make(rng, n), im = kind.make(rng, n);
            x = interleave(re, im);
            expected = interleave(reference::transform(re, reference_order(r.order)),
                reference::transform(im, reference_order(r.order)));
        }
        expect_at_every_placement(run, x, expected, n,
            std::string(name_of(plan.path)) + " network in " + name_of(plan.with) + " vectors, n = 2^" + std::to_string(k));
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Runs check in the precision asked for, with a sample of that type.
template <typename Check>
void in_precision(bool single, const Check& check)
{
    if (single)
        check(float());
    else
        check(double());
}

class Kernels : public testing::TestWithParam<row> {};

TEST_P(Kernels, EveryLengthMatchesThePlainLoops)
{
    const row r = GetParam();
    if (!processor_has(r.widest))
        GTEST_SKIP() << "this build does not take " << name_of(r.widest)
                     << (r.widest == vectors::plain ? " networks" : " vectors") << " on this processor";
    in_precision(r.single, [&](auto sample) { expect_the_row_at_every_length<decltype(sample)>(r); });
}

INSTANTIATE_TEST_SUITE_P(Rows, Kernels, testing::ValuesIn(rows()),
    [](const testing::TestParamInfo<row>& info) { return row_name(info.param); });

// The longest columns, allocated as a host allocates them, on every network the plan gives them.
// A case is one order in one precision: every way of asking the plan for that order runs on the
// same samples against the same plain loops, which take most of the case's time.
struct longest {
    ordering order;
    bool single;
};

class Longest : public testing::TestWithParam<longest> {};

// The ways of asking the plan for a long column of the order: the vectors it may take, and a column
// alone or in a call from memory (natural order and the plain networks do not look at the call).
std::vector<std::pair<vectors, bool>> longest_ways(ordering order)
{
    std::vector<std::pair<vectors, bool>> ways;
    for (vectors widest : {vectors::plain, vectors::narrow, vectors::wide})
        for (bool from_memory : {false, true})
            if (!(from_memory && (order == ordering::natural || widest == vectors::plain)))
                ways.push_back({widest, from_memory});
    return ways;
}

template <typename T>
void expect_the_longest(const longest& l)
{
    std::mt19937_64 rng(12);
    for (int k : {23, 24, 25}) {
        // The 32-bit reversal's first width; natural order has nothing new there.
        if (k == 25 && l.order == ordering::natural)
            continue;
        const long long n = 1LL << k;
        const std::vector<T> x = random_samples<T>(rng, n);
        const std::vector<T> expected = reference::transform(x, reference_order(l.order));
        std::vector<T> output(n);
        for (const auto& [widest, from_memory] : longest_ways(l.order)) {
            if (!processor_has(widest))
                continue;
            const column_plan plan =
                quelt::plan_column(query_of<T>(l.order, 1, n, from_memory), quelt::processor_caches, widest);
            std::fill(output.begin(), output.end(), T(1));
            quelt::column_for<T>(plan, l.order, 1)(x.data(), output.data(), n, nullptr);
            const long long at = first_difference_at(expected, output.data());
            ASSERT_EQ(at, -1) << name_of(plan.path) << " network in " << name_of(plan.with) << " vectors (at most "
                              << name_of(widest) << (from_memory ? ", from memory" : "") << "), n = 2^" << k << ": "
                              << show_first_difference(expected, output.data(), at);
        }
    }
}

TEST_P(Longest, TheLongestColumnsMatchAsAllocated)
{
    SKIP_UNDER_SLOW_RUNNER("2^23 samples and more");
    const longest l = GetParam();
    in_precision(l.single, [&](auto sample) { expect_the_longest<decltype(sample)>(l); });
}

std::vector<longest> longest_rows()
{
    std::vector<longest> all;
    for (bool single : {false, true})
        for (ordering order : {ordering::sequency, ordering::natural, ordering::dyadic})
            all.push_back({order, single});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Rows, Longest, testing::ValuesIn(longest_rows()), [](const testing::TestParamInfo<longest>& info) {
    return std::string(name_of(info.param.order)) + (info.param.single ? "_single" : "_double");
});

// Short columns of +-1 rows: each Walsh function lands at its known position in each order.
template <typename T>
void expect_known_natural_indices(vectors widest)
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
        for (ordering order : {ordering::sequency, ordering::dyadic}) {
            const column_plan plan = quelt::plan_column(query_of<T>(order, 1, n, false), quelt::processor_caches, widest);
            const quelt::column_function<T> run = quelt::column_for<T>(plan, order, 1);
            const std::vector<long long>& natural_index = order == ordering::sequency ? c.sequency : c.dyadic;
            for (long long row = 0; row < n; ++row) {
                std::vector<T> x(n), y(n);
                for (long long j = 0; j < n; ++j)
                    x[j] = static_cast<T>(reference::hadamard_sign(row, j));
                run(x.data(), y.data(), n, nullptr);
                // Row `row` of the Hadamard matrix has all its weight, n, on natural coefficient `row`.
                for (long long p = 0; p < n; ++p)
                    ASSERT_EQ(y[p], natural_index[p] == row ? T(n) : T(0))
                        << name_of(order) << " in " << name_of(plan.with) << " vectors, n = " << n << ", row " << row
                        << ", position " << p;
            }
        }
    }
}

TEST(Relabelled, ShortColumnsTakeTheKnownNaturalIndices)
{
    for (vectors widest : {vectors::plain, vectors::narrow, vectors::wide}) {
        if (!processor_has(widest))
            continue;
        expect_known_natural_indices<double>(widest);
        expect_known_natural_indices<float>(widest);
    }
}

// The plan as a table: the network each length takes, on the caches of four processors, for a
// column alone and in a call from memory (real doubles in sequency order; the thresholds count bytes,
// so singles of the same bytes take the same rows).
struct plan_row {
    const char* processor;
    quelt::cache_sizes caches;
    bool from_memory;
    // The network of n = 2^k, k = 1 ... 24, as one letter each: s short, t turned, r relabelled with
    // tiles of 32, R relabelled with rows of 512 bytes, m moving.
    const char* networks;
};

char letter_of(const column_plan& plan)
{
    if (plan.path == network::relabelled && plan.tile == 32)
        return 'r';
    return "psntRm"[static_cast<int>(plan.path)];
}

TEST(Plan, EachLengthTakesTheNetworkOfTheTable)
{
    const quelt::cache_sizes zen3 = {32ULL << 10, 512ULL << 10, 32ULL << 20};
    const quelt::cache_sizes larger = {48ULL << 10, 1ULL << 20, 32ULL << 20};
    const quelt::cache_sizes assumed = {32ULL << 10, 512ULL << 10, 8ULL << 20};
    // A second-level cache too small to hold a turned column of 128 KiB with its buffer and result.
    const quelt::cache_sizes small = {32ULL << 10, 256ULL << 10, 4ULL << 20};
    const plan_row table[] = {
        //                                                   k: 1   5    10   15   20  24
        {"32 KiB / 512 KiB / 32 MiB", zen3, false, "ssttttttttttttRRRRRmmmmm"},
        {"48 KiB / 1 MiB / 32 MiB", larger, false, "ssttttttttttttRRRRRmmmmm"},
        {"the assumed 32 KiB / 512 KiB / 8 MiB", assumed, false, "ssttttttttttttRRRmmmmmmm"},
        {"32 KiB / 512 KiB / 32 MiB, from memory", zen3, true, "ssttttttttttttmmmmmmmmmm"},
        {"the assumed caches, from memory", assumed, true, "ssttttttttttttmmmmmmmmmm"},
        {"32 KiB / 256 KiB / 4 MiB", small, false, "sstttttttttttrRRmmmmmmmm"},
    };
    for (const plan_row& r : table) {
        std::string planned;
        for (int k = 1; k <= 24; ++k)
            planned += letter_of(
                quelt::plan_column(query_of<double>(ordering::sequency, 1, 1LL << k, r.from_memory), r.caches, vectors::wide));
        EXPECT_EQ(planned, r.networks) << r.processor;
    }
}

TEST(Plan, TheVectorsAreTheWidestThatFitTheColumn)
{
    const quelt::cache_sizes caches = {32ULL << 10, 512ULL << 10, 32ULL << 20};
    struct expected_vectors {
        ordering order;
        int width;
        long long n;
        bool single;
        network path;
        vectors with;
    };
    const expected_vectors table[] = {
        {ordering::natural, 1, 4, false, network::short_column, vectors::plain},
        {ordering::natural, 1, 8, false, network::natural, vectors::wide},
        {ordering::natural, 1, 8, true, network::natural, vectors::narrow},
        {ordering::natural, 1, 16, true, network::natural, vectors::wide},
        // Interleaved: two values a sample, the plain network below two narrow vectors of them.
        {ordering::natural, 2, 2, true, network::plain, vectors::plain},
        {ordering::natural, 2, 2, false, network::natural, vectors::narrow},
        {ordering::natural, 2, 4, false, network::natural, vectors::wide},
        // Wide singles turn from 64 samples: eight lanes by eight.
        {ordering::sequency, 1, 32, true, network::turned, vectors::narrow},
        {ordering::sequency, 1, 64, true, network::turned, vectors::wide},
        {ordering::dyadic, 1, 8, false, network::turned, vectors::wide},
        // Interleaved: turned from 64 samples up to 128 KiB of them, relabelled beyond, moving once
        // input and result take half the last-level cache (16 MiB: 8 MiB of samples).
        {ordering::sequency, 2, 32, false, network::plain, vectors::plain},
        {ordering::sequency, 2, 64, false, network::turned, vectors::wide},
        {ordering::dyadic, 2, 64, true, network::turned, vectors::wide},
        {ordering::sequency, 2, 8192, false, network::turned, vectors::wide},
        {ordering::sequency, 2, 16384, false, network::relabelled, vectors::wide},
        {ordering::dyadic, 2, 16384, true, network::turned, vectors::wide},
        {ordering::sequency, 2, 1 << 18, false, network::relabelled, vectors::wide},
        {ordering::sequency, 2, 1 << 19, false, network::moving, vectors::wide},
        {ordering::dyadic, 2, 1 << 19, true, network::relabelled, vectors::wide},
        {ordering::dyadic, 2, 1 << 20, true, network::moving, vectors::wide},
    };
    for (const expected_vectors& e : table) {
        const column_plan plan = quelt::plan_column(
            {e.order, e.single ? 4 : 8, e.width, e.n, e.width * e.n}, caches, vectors::wide);
        EXPECT_EQ(std::string(name_of(plan.path)) + " in " + name_of(plan.with) + " vectors",
            std::string(name_of(e.path)) + " in " + name_of(e.with) + " vectors")
            << name_of(e.order) << ", width " << e.width << ", n = " << e.n << (e.single ? " singles" : " doubles");
    }
    // Without vectors, every column takes the plain networks.
    EXPECT_EQ(quelt::plan_column({ordering::sequency, 8, 1, 1 << 20, 1 << 20}, caches, vectors::plain).path, network::plain);
}

// The relabelled first pass's runs: 64 samples where 64 rows of the tile fit two thirds of the
// first-level cache, 32 where they do not.
TEST(Plan, TheFirstPassBufferTakesAtMostTwoThirdsOfTheFirstLevelCache)
{
    struct expected_run {
        unsigned long long first;
        long long n;
        bool single;
        int tile, run;
    };
    const expected_run table[] = {
        // Tiles of 32 runs below 256 KiB, where a cache of 256 KiB turns only up to 64 KiB.
        {32ULL << 10, 1 << 14, false, 32, 64},
        {32ULL << 10, 1 << 15, true, 32, 64},
        {16ULL << 10, 1 << 14, false, 32, 32},
        // Rows of 512 bytes: 32 KiB of rows of 64 runs.
        {32ULL << 10, 1 << 16, false, 64, 32},
        {32ULL << 10, 1 << 16, true, 128, 32},
        {40ULL << 10, 1 << 18, false, 64, 32},
        {48ULL << 10, 1 << 18, false, 64, 64},
        {64ULL << 10, 1 << 18, false, 64, 64},
        {128ULL << 10, 1 << 18, true, 128, 64},
    };
    for (const expected_run& e : table) {
        const quelt::cache_sizes caches = {e.first, 256ULL << 10, 32ULL << 20};
        const column_plan plan =
            quelt::plan_column({ordering::dyadic, e.single ? 4 : 8, 1, e.n, e.n}, caches, vectors::wide);
        EXPECT_EQ(std::string(name_of(plan.path)) + ", tiles of " + std::to_string(plan.tile) + " runs of "
                + std::to_string(plan.run),
            "relabelled, tiles of " + std::to_string(e.tile) + " runs of " + std::to_string(e.run))
            << e.first / 1024 << " KiB, n = " << e.n << (e.single ? " singles" : " doubles");
    }
}

// The relabelled columns that other processors' plans take, at every placement, against the plain
// loops: the plan is a pure function of the caches, and this processor's own takes only some of the
// first pass's tiles and runs. Tiles of 32 serve a second-level cache of 256 KiB, runs of 32 in them a
// first-level cache of 16 KiB, and runs of 64 in rows of 512 bytes one of 48 KiB or more.
template <typename T>
void expect_other_plans_relabelled(vectors with, ordering order)
{
    const quelt::cache_sizes others[] = {
        {32ULL << 10, 256ULL << 10, 32ULL << 20},
        {16ULL << 10, 256ULL << 10, 32ULL << 20},
        {128ULL << 10, 4ULL << 20, 64ULL << 20},
    };
    std::mt19937_64 rng(31);
    std::vector<std::pair<int, int>> shapes;
    for (int k = 13; k <= 18; ++k) {
        const long long n = 1LL << k;
        const std::vector<T> x = random_samples<T>(rng, n);
        const std::vector<T> expected = reference::transform(x, reference_order(order));
        for (const quelt::cache_sizes& caches : others) {
            const column_plan plan = quelt::plan_column(query_of<T>(order, 1, n, false), caches, with);
            if (plan.path != network::relabelled)
                continue;
            if (std::find(shapes.begin(), shapes.end(), std::make_pair(plan.tile, plan.run)) == shapes.end())
                shapes.push_back({plan.tile, plan.run});
            const quelt::column_function<T> f = quelt::column_for<T>(plan, order, 1);
            ASSERT_NE(f, nullptr);
            expect_at_every_placement(f, x, expected, n,
                "tiles of " + std::to_string(plan.tile) + " runs of " + std::to_string(plan.run) + " in "
                    + name_of(with) + " vectors, n = 2^" + std::to_string(k));
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
    // Both tiles with both runs; singles' tiles of 32 runs of 64 take 8 KiB, within every cache above.
    EXPECT_EQ(shapes.size(), sizeof(T) == sizeof(double) ? 4u : 3u) << precision<T>();
}

TEST(Relabelled, OtherProcessorsPlansMatchThePlainLoops)
{
    bool ran = false;
    for (vectors with : {vectors::narrow, vectors::wide}) {
        if (!processor_has(with))
            continue;
        ran = true;
        for (ordering order : {ordering::sequency, ordering::dyadic}) {
            expect_other_plans_relabelled<double>(with, order);
            expect_other_plans_relabelled<float>(with, order);
        }
    }
    if (!ran)
        GTEST_SKIP() << "this build has no vectors";
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(QUELT_PLAIN_CXX)
TEST(Processor, TheWideVectorsAreTakenExactlyWhereTheProcessorAndSystemAllowThem)
{
    __builtin_cpu_init();
    EXPECT_EQ(quelt::processor_vectors == vectors::wide, __builtin_cpu_supports("avx2") != 0);
}
#endif

TEST(Processor, TheCachesReadAtLoadAreOrdered)
{
    const quelt::cache_sizes& c = quelt::processor_caches;
    EXPECT_GT(c.first, 0u);
    EXPECT_LE(c.first, c.second);
    EXPECT_LE(c.second, c.last);
}

} // namespace
