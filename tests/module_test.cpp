// The module as a user meets it, called through the stand-in host: the known transforms, the
// oracles, the argument contract and its messages, the shapes.
#include "expect.h"
#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<double> iota(int n, double from = 1.0)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = from + i;
    return x;
}


// ---------------------------------------------------------------------------------------------
// Known transforms.

struct example {
    const char* name;
    std::vector<double> input;
    ordering order;
    std::vector<double> expected;
};
void PrintTo(const example& c, std::ostream* os) { *os << c.name; }

class Examples : public testing::TestWithParam<example> {};

TEST_P(Examples, ColumnAndRowGiveTheKnownCoefficients)
{
    const example& e = GetParam();
    const long long n = static_cast<long long>(e.input.size());
    array col = column(e.input);
    array row = matrix(1, n, e.input);
    EXPECT_BITS(e.expected, transformed(col.get(), e.order));
    EXPECT_BITS(e.expected, transformed(row.get(), e.order));
    if (e.order == ordering::sequency) {
        array one = scalar(1.0);
        EXPECT_BITS(e.expected, transformed(col.get(), one.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(Quelt, Examples,
    testing::Values(
        example{"eight_sequency", iota(8), ordering::sequency, {36, -16, 0, -8, 0, 0, 0, -4}},
        example{"eight_natural", iota(8), ordering::natural, {36, -4, -8, 0, -16, 0, 0, 0}},
        example{"eight_dyadic", iota(8), ordering::dyadic, {36, -16, -8, 0, -4, 0, 0, 0}},
        example{"two_sequency", {3, 5}, ordering::sequency, {8, -2}},
        example{"two_natural", {3, 5}, ordering::natural, {8, -2}},
        example{"two_dyadic", {3, 5}, ordering::dyadic, {8, -2}},
        example{"four_sequency", iota(4), ordering::sequency, {10, -4, 0, -2}},
        example{"four_natural", iota(4), ordering::natural, {10, -2, -4, 0}},
        example{"four_dyadic", iota(4), ordering::dyadic, {10, -4, -2, 0}},
        example{"impulse", {1, 0, 0, 0, 0, 0, 0, 0}, ordering::sequency, std::vector<double>(8, 1.0)},
        example{"impulse_dyadic", {1, 0, 0, 0, 0, 0, 0, 0}, ordering::dyadic, std::vector<double>(8, 1.0)},
        example{"constant", {3, 3, 3, 3}, ordering::natural, {12, 0, 0, 0}},
        // a - b of equal values is +0; -(b - a) would be -0.
        example{"negative_zeros", {-0.0, -0.0}, ordering::sequency, {-0.0, 0.0}},
        example{"negative_zeros_dyadic", {-0.0, -0.0, -0.0, -0.0}, ordering::dyadic, {-0.0, 0.0, 0.0, 0.0}},
        example{"nan_spreads", {1, NAN, 3, 4}, ordering::natural, {NAN, NAN, NAN, NAN}}),
    [](const testing::TestParamInfo<example>& info) { return std::string(info.param.name); });

// Natural coefficients 0, 1, ..., n-1 come from input H*y/n (exact: dyadic values), so a result in
// another order spells out which natural index each position takes: for sequency order the Gray
// code's bit reversal, for dyadic order the bit reversal itself, written out here.
TEST(Sequency, PositionsTakeTheirNaturalIndices)
{
    const std::vector<std::vector<double>> sequency = {
        {0, 1},
        {0, 2, 3, 1},
        {0, 4, 6, 2, 3, 7, 5, 1},
        {0, 8, 12, 4, 6, 14, 10, 2, 3, 11, 15, 7, 5, 13, 9, 1},
    };
    const std::vector<std::vector<double>> dyadic = {
        {0, 1},
        {0, 2, 1, 3},
        {0, 4, 2, 6, 1, 5, 3, 7},
        {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15},
    };
    for (size_t i = 0; i < sequency.size(); ++i) {
        const int n = static_cast<int>(sequency[i].size());
        SCOPED_TRACE("n = " + std::to_string(n));
        std::vector<double> x = reference::definition(iota(n, 0.0));
        for (double& v : x)
            v /= n;
        array col = column(x);
        EXPECT_BITS(iota(n, 0.0), transformed(col.get(), ordering::natural));
        EXPECT_BITS(sequency[i], transformed(col.get()));
        EXPECT_BITS(dyadic[i], transformed(col.get(), ordering::dyadic));
    }
}

// ---------------------------------------------------------------------------------------------
// Against the oracle and the plain loops.

// Dyadic position p holds the Walsh function that sequency order puts at the position whose Gray
// code is p: both orders relabel the natural one, sequency by rev(gray(s)) and dyadic by rev(p).
std::vector<double> dyadic_from_sequency(const std::vector<double>& sequency)
{
    std::vector<double> y(sequency.size());
    for (size_t s = 0; s < sequency.size(); ++s)
        y[s ^ (s >> 1)] = sequency[s];
    return y;
}

TEST(Oracle, EveryLengthUpTo256MatchesTheDefinitionAndSignChanges)
{
    std::mt19937_64 rng(1);
    for (int n = 2; n <= 256; n *= 2) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::vector<double> re = random_integers(rng, n), im = random_integers(rng, n);
        const std::vector<double> re_natural = reference::definition(re), im_natural = reference::definition(im);
        const std::vector<double> re_sequency = reference::by_sign_changes(re_natural);
        const std::vector<double> im_sequency = reference::by_sign_changes(im_natural);
        array real_input = column(re);
        array complex_input = matrix(1, n, re, im);
        std::vector<double> imag;

        EXPECT_BITS(re_natural, transformed(real_input.get(), ordering::natural));
        EXPECT_BITS(re_sequency, transformed(real_input.get()));
        EXPECT_BITS(dyadic_from_sequency(re_sequency), transformed(real_input.get(), ordering::dyadic));
        EXPECT_BITS(re_natural, transformed(complex_input.get(), ordering::natural, &imag));
        EXPECT_BITS(im_natural, imag);
        EXPECT_BITS(re_sequency, transformed(complex_input.get(), ordering::sequency, &imag));
        EXPECT_BITS(im_sequency, imag);
        EXPECT_BITS(dyadic_from_sequency(re_sequency), transformed(complex_input.get(), ordering::dyadic, &imag));
        EXPECT_BITS(dyadic_from_sequency(im_sequency), imag);
    }
}

TEST(PlainLoops, BitForBitOnRandomDoublesUpTo2To20)
{
    // Valgrind stops at 2^12, past every size class of the module's paths.
    const int longest = under_valgrind() ? 12 : 20;
    std::mt19937_64 rng(2);
    for (int k = 1; k <= longest; ++k) {
        const long long n = 1LL << k;
        const std::vector<double> re = random_doubles(rng, n, k <= 10), im = random_doubles(rng, n, k <= 10);
        array input = column(re, im);
        for (ordering order : all_orders) {
            SCOPED_TRACE("n = 2^" + std::to_string(k) + ", " + name_of(order));
            std::vector<double> imag;
            EXPECT_BITS(reference::transform(re, order), transformed(input.get(), order, &imag));
            EXPECT_BITS(reference::transform(im, order), imag);
        }
    }
}

TEST(PlainLoops, NanInOnePartLeavesTheOtherAlone)
{
    array input = column({1, 2, NAN, 4}, {1, 2, 3, 4});
    for (ordering order : all_orders) {
        std::vector<double> imag;
        const std::vector<double> re = transformed(input.get(), order, &imag);
        for (double v : re)
            EXPECT_TRUE(std::isnan(v));
        EXPECT_BITS(reference::transform({1, 2, 3, 4}, order), imag);
    }
}

// The widths 24 and 32 of the bit reversal begin at 2^17 and 2^25 samples.
void expect_plain_loops_at_the_widest_bit_reversals(ordering order)
{
    std::mt19937_64 rng(8);
    for (int k : {24, 25}) {
        SCOPED_TRACE("n = 2^" + std::to_string(k));
        const std::vector<double> re = random_doubles(rng, 1LL << k);
        array input = column(re);
        EXPECT_BITS(reference::transform(re, order), transformed(input.get(), order));
    }
}

TEST(PlainLoops, SequencyAtTheWidestBitReversalsInUse)
{
    SKIP_UNDER_SLOW_RUNNER("2^25 samples (the dyadic order takes the same widths)");
    expect_plain_loops_at_the_widest_bit_reversals(ordering::sequency);
}

TEST(PlainLoops, DyadicAtTheWidestBitReversalsInUse)
{
    if (under_valgrind())
        GTEST_SKIP() << "2^25 samples run natively and emulated, not under valgrind";
    expect_plain_loops_at_the_widest_bit_reversals(ordering::dyadic);
}

TEST(Calls, TheInputIsLeftUntouched)
{
    std::mt19937_64 rng(3);
    const std::vector<double> re = random_doubles(rng, 64), im = random_doubles(rng, 64);
    array input = matrix(8, 8, re, im);
    for (ordering order : all_orders) {
        transformed(input.get(), order);
        EXPECT_BITS(re, real_of(input.get()));
        EXPECT_BITS(im, imag_of(input.get()));
    }
}

// ---------------------------------------------------------------------------------------------
// The argument contract.

using builder = std::function<std::vector<array>()>;

array numeric(mxClassID classid, std::vector<mwSize> dims, mxComplexity c = mxREAL)
{
    return array(mxCreateNumericArray(dims.size(), dims.data(), classid, c));
}

template <typename... A>
std::vector<array> inputs(A... a)
{
    std::vector<array> v;
    (v.push_back(std::move(a)), ...);
    return v;
}

std::vector<mwSize> dims(std::initializer_list<mwSize> d)
{
    return d;
}

// A char array of the given shape holding text column after column, as the host stores it.
array text(const std::vector<mwSize>& shape, const std::u16string& chars)
{
    array a(mxCreateCharArray(shape.size(), shape.data()));
    std::copy(chars.begin(), chars.end(), static_cast<mxChar*>(mxGetData(a.get())));
    return a;
}

struct refusal {
    const char* name;
    builder make;
    int nlhs;
    const char* message;
};
void PrintTo(const refusal& c, std::ostream* os) { *os << c.name; }

class Messages : public testing::TestWithParam<refusal> {};

TEST_P(Messages, RefusedWithTheMessageAndNoResult)
{
    const refusal& r = GetParam();
    std::vector<array> owned = r.make();
    std::vector<const mxArray*> in;
    for (const array& a : owned)
        in.push_back(a.get());
    const long long before = host_live_arrays();
    outcome o = call(in, r.nlhs);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.message, r.message);
    EXPECT_EQ(o.identifier, identifier_of(r.message));
    EXPECT_EQ(o.result, nullptr);
    EXPECT_EQ(host_live_arrays(), before);
}

INSTANTIATE_TEST_SUITE_P(Quelt, Messages,
    testing::Values(
        refusal{"no_inputs", [] { return inputs(); }, 1, messages::arguments},
        refusal{"two_outputs", [] { return inputs(column(iota(8))); }, 2, messages::arguments},
        refusal{"two_outputs_beat_a_bad_length", [] { return inputs(column(iota(3))); }, 2, messages::arguments},
        refusal{"two_outputs_beat_a_bad_class", [] { return inputs(numeric(mxINT16_CLASS, {8, 1})); }, 3,
            messages::arguments},
        refusal{"no_inputs_no_outputs", [] { return inputs(); }, 0, messages::arguments},
        refusal{"one_by_one", [] { return inputs(scalar(1)); }, 1, messages::length},
        refusal{"empty", [] { return inputs(matrix(0, 0, {})); }, 1, messages::length},
        refusal{"one_by_zero", [] { return inputs(matrix(1, 0, {})); }, 1, messages::length},
        refusal{"zero_by_eight", [] { return inputs(matrix(0, 8, {})); }, 1, messages::length},
        refusal{"three", [] { return inputs(column(iota(3))); }, 1, messages::length},
        refusal{"six_row", [] { return inputs(matrix(1, 6, iota(6))); }, 1, messages::length},
        refusal{"twelve", [] { return inputs(column(iota(12))); }, 1, messages::length},
        refusal{"three_by_eight", [] { return inputs(matrix(3, 8, iota(24))); }, 1, messages::length},
        refusal{"three_by_two_by_two", [] { return inputs(numeric(mxDOUBLE_CLASS, {3, 2, 2})); }, 1,
            messages::length},
        refusal{"bad_length_beats_the_size_limit", [] { return inputs(shaped({3ull << 33, 1})); }, 1,
            messages::length},
        refusal{"too_long_for_sequency", [] { return inputs(shaped({1ull << 33, 1})); }, 1, messages::too_long},
        refusal{"too_long_row", [] { return inputs(shaped({1, 1ull << 40})); }, 1, messages::too_long},
        refusal{"too_long_for_dyadic", [] { return inputs(shaped({1ull << 33, 1}), array(mxCreateString("Paley"))); },
            1, messages::too_long},
        refusal{"single_three", [] { return inputs(numeric(mxSINGLE_CLASS, {3, 1})); }, 1, messages::length},
        refusal{"single_empty", [] { return inputs(numeric(mxSINGLE_CLASS, {0, 0})); }, 1, messages::length},
        refusal{"single_too_long", [] { return inputs(shaped({1ull << 33, 1}, mxSINGLE_CLASS)); }, 1,
            messages::too_long},
        refusal{"single_bad_order", [] { return inputs(numeric(mxSINGLE_CLASS, {8, 1}), array(mxCreateString("walsh"))); }, 1,
            messages::order_name},
        refusal{"int8", [] { return inputs(numeric(mxINT8_CLASS, {8, 1})); }, 1, messages::input_class},
        refusal{"uint8", [] { return inputs(numeric(mxUINT8_CLASS, {8, 1})); }, 1, messages::input_class},
        refusal{"int16", [] { return inputs(numeric(mxINT16_CLASS, {8, 1})); }, 1, messages::input_class},
        refusal{"uint16", [] { return inputs(numeric(mxUINT16_CLASS, {8, 1})); }, 1, messages::input_class},
        refusal{"int32", [] { return inputs(numeric(mxINT32_CLASS, {8, 1})); }, 1, messages::input_class},
        refusal{"uint32", [] { return inputs(numeric(mxUINT32_CLASS, {8, 1})); }, 1, messages::input_class},
        refusal{"int64", [] { return inputs(numeric(mxINT64_CLASS, {8, 1})); }, 1, messages::input_class},
        refusal{"uint64_complex", [] { return inputs(numeric(mxUINT64_CLASS, {8, 1}, mxCOMPLEX)); }, 1,
            messages::input_class},
        refusal{"logical", [] { auto d = dims({8, 1}); return inputs(array(mxCreateLogicalArray(2, d.data()))); },
            1, messages::input_class},
        refusal{"char", [] { return inputs(array(mxCreateString("abcdefgh"))); }, 1, messages::input_class},
        refusal{"cell", [] { auto d = dims({8, 1}); return inputs(array(mxCreateCellArray(2, d.data()))); }, 1,
            messages::input_class},
        refusal{"struct", [] { auto d = dims({8, 1}); return inputs(array(mxCreateStructArray(2, d.data(), 0, nullptr))); },
            1, messages::input_class},
        refusal{"sparse", [] { return inputs(array(mxCreateSparse(8, 1, 1, mxREAL))); }, 1, messages::input_class},
        refusal{"sparse_matrix", [] { return inputs(array(mxCreateSparse(8, 8, 3, mxCOMPLEX))); }, 1,
            messages::input_class},
        refusal{"class_beats_a_bad_length", [] { return inputs(numeric(mxINT8_CLASS, {3, 1})); }, 1,
            messages::input_class},
        refusal{"bad_length_beats_a_bad_order", [] { return inputs(column(iota(6)), array(mxCreateString("x"))); },
            1, messages::length},
        refusal{"bad_class_beats_a_bad_order", [] { return inputs(numeric(mxUINT32_CLASS, {8, 1}), scalar(2)); }, 1,
            messages::input_class},
        // The order is read before the size limit, which depends on it.
        refusal{"bad_order_beats_the_size_limit", [] { return inputs(shaped({1ull << 33, 1}), array(mxCreateString("a"))); },
            1, messages::order_name}),
    [](const testing::TestParamInfo<refusal>& info) { return std::string(info.param.name); });

// Lengths too large to allocate, told apart by whether the call gets as far as creating the result:
// the stand-in host is set to refuse any array of more than a megabyte.
struct limit {
    const char* name;
    std::vector<mwSize> dims;
    ordering order;
    std::string message;
};
void PrintTo(const limit& c, std::ostream* os) { *os << c.name; }

class SizeLimits : public testing::TestWithParam<limit> {};

TEST_P(SizeLimits, LongLengthsReachCreationOrAreRefused)
{
    const limit& l = GetParam();
    array x = shaped(l.dims);
    array o = l.order == ordering::sequency ? scalar(0.0) : order_argument(l.order);
    host_set_array_limit(1 << 20);
    outcome r = call({x.get(), o.get()});
    host_set_array_limit(static_cast<size_t>(-1));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.message, l.message);
    // The host's own refusal has no identifier of the module's.
    EXPECT_EQ(r.identifier, identifier_of(l.message));
}

INSTANTIATE_TEST_SUITE_P(Quelt, SizeLimits,
    testing::Values(
        limit{"two_to_32_sequency", {1ull << 32, 1}, ordering::sequency, host_refusal(1ull << 32, 1)},
        limit{"two_to_32_row_sequency", {1, 1ull << 32}, ordering::sequency, host_refusal(1, 1ull << 32)},
        limit{"two_to_32_dyadic", {1ull << 32, 1}, ordering::dyadic, host_refusal(1ull << 32, 1)},
        limit{"two_to_33_sequency", {1ull << 33, 1}, ordering::sequency, messages::too_long},
        limit{"two_to_33_dyadic", {1ull << 33, 1}, ordering::dyadic, messages::too_long},
        limit{"two_to_33_natural", {1ull << 33, 1}, ordering::natural, host_refusal(1ull << 33, 1)},
        limit{"two_to_40_matrix_natural", {1ull << 40, 2}, ordering::natural, host_refusal(1ull << 40, 2)},
        limit{"odd_huge_natural", {(1ull << 33) + 2, 1}, ordering::natural, messages::length}),
    [](const testing::TestParamInfo<limit>& info) { return std::string(info.param.name); });

// The order argument, whatever its class: what it selects, or how it is refused. Numbers and
// logicals: the real part of the first element, below 2 sequency order, else natural. Text: a name,
// compared without regard to case, or an empty text for the default.
struct order_case {
    const char* name;
    std::function<array()> make;
    ordering order;
    const char* message; // nullptr: the order above is used
};
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

class OrderArgument : public testing::TestWithParam<order_case> {};

TEST_P(OrderArgument, SelectsTheOrderOrIsRefused)
{
    const order_case& c = GetParam();
    std::mt19937_64 rng(10);
    // Sixteen distinct coefficients, so that each order puts them in a different sequence.
    const std::vector<double> x = random_integers(rng, 16), xi = random_integers(rng, 16);
    array input = column(x, xi);
    array o = c.make();
    const long long before = host_live_arrays();
    outcome r = call({input.get(), o.get()});
    if (c.message) {
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.identifier, identifier_of(c.message));
        EXPECT_EQ(r.result, nullptr);
    } else {
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_BITS(reference::transform(x, c.order), real_of(r.result.get())) << name_of(c.order);
        EXPECT_BITS(reference::transform(xi, c.order), imag_of(r.result.get())) << name_of(c.order);
        r.result.reset();
    }
    EXPECT_EQ(host_live_arrays(), before);
}

template <typename T>
array typed(mxClassID classid, T value)
{
    array a = numeric(classid, {1, 1});
    *static_cast<T*>(mxGetData(a.get())) = value;
    return a;
}

// A row of two elements of one class: the first decides, whatever the second would choose.
template <typename T>
array typed_pair(mxClassID classid, T first, T second)
{
    array a = numeric(classid, {1, 2});
    static_cast<T*>(mxGetData(a.get()))[0] = first;
    static_cast<T*>(mxGetData(a.get()))[1] = second;
    return a;
}

array logical(mxLogical value)
{
    auto d = dims({1, 1});
    array a(mxCreateLogicalArray(2, d.data()));
    *static_cast<mxLogical*>(mxGetData(a.get())) = value;
    return a;
}

array named(const char* name)
{
    return array(mxCreateString(name));
}

order_case name_case(const char* name, const char* value, ordering order)
{
    return order_case{name, [value] { return named(value); }, order, nullptr};
}

order_case refused_name(const char* name, const char* value)
{
    return order_case{name, [value] { return named(value); }, ordering::sequency, messages::order_name};
}

INSTANTIATE_TEST_SUITE_P(Quelt, OrderArgument,
    testing::Values(
        // Numbers and logicals.
        order_case{"one", [] { return scalar(1); }, ordering::sequency, nullptr},
        order_case{"zero", [] { return scalar(0); }, ordering::sequency, nullptr},
        order_case{"minus_one", [] { return scalar(-1); }, ordering::sequency, nullptr},
        order_case{"just_below_two", [] { return scalar(1.999); }, ordering::sequency, nullptr},
        order_case{"minus_infinity", [] { return scalar(-INFINITY); }, ordering::sequency, nullptr},
        order_case{"first_of_two", [] { return matrix(1, 2, {1, 5}); }, ordering::sequency, nullptr},
        order_case{"int8_one", [] { return typed<signed char>(mxINT8_CLASS, 1); }, ordering::sequency, nullptr},
        order_case{"logical_true", [] { return logical(1); }, ordering::sequency, nullptr},
        order_case{"logical_false", [] { return logical(0); }, ordering::sequency, nullptr},
        order_case{"complex_real_part_decides", [] { return matrix(1, 1, {1}, {5}); }, ordering::sequency, nullptr},
        order_case{"two", [] { return scalar(2); }, ordering::natural, nullptr},
        order_case{"two_and_a_half", [] { return scalar(2.5); }, ordering::natural, nullptr},
        order_case{"infinity", [] { return scalar(INFINITY); }, ordering::natural, nullptr},
        order_case{"nan", [] { return scalar(NAN); }, ordering::natural, nullptr},
        order_case{"first_of_three", [] { return matrix(3, 1, {2, 0, 0}); }, ordering::natural, nullptr},
        order_case{"int8_two", [] { return typed<signed char>(mxINT8_CLASS, 2); }, ordering::natural, nullptr},
        order_case{"uint16_seven", [] { return typed<unsigned short>(mxUINT16_CLASS, 7); }, ordering::natural, nullptr},
        order_case{"single_two", [] { return typed<float>(mxSINGLE_CLASS, 2.0f); }, ordering::natural, nullptr},
        // Every other class, by its first element.
        order_case{"single_first_of_two", [] { return typed_pair<float>(mxSINGLE_CLASS, 1.5f, 2.0f); },
            ordering::sequency, nullptr},
        order_case{"uint8_first_of_two", [] { return typed_pair<unsigned char>(mxUINT8_CLASS, 200, 1); },
            ordering::natural, nullptr},
        order_case{"int16_first_of_two", [] { return typed_pair<short>(mxINT16_CLASS, -300, 2); },
            ordering::sequency, nullptr},
        order_case{"int32_first_of_two", [] { return typed_pair<int>(mxINT32_CLASS, 2, 1); }, ordering::natural,
            nullptr},
        order_case{"uint32_first_of_two", [] { return typed_pair<unsigned int>(mxUINT32_CLASS, 1, 2); },
            ordering::sequency, nullptr},
        order_case{"int64_first_of_two", [] { return typed_pair<long long>(mxINT64_CLASS, 1LL << 62, 0); },
            ordering::natural, nullptr},
        order_case{"uint64_first_of_two", [] { return typed_pair<unsigned long long>(mxUINT64_CLASS, ~0ULL, 1); },
            ordering::natural, nullptr},
        order_case{"sparse", [] { return array(mxCreateSparse(1, 1, 1, mxREAL)); }, ordering::sequency,
            messages::order_sparse},
        order_case{"sparse_matrix", [] { return array(mxCreateSparse(3, 4, 2, mxCOMPLEX)); }, ordering::sequency,
            messages::order_sparse},
        // Empty arguments of every class stand for the default.
        order_case{"empty", [] { return matrix(0, 0, {}); }, ordering::sequency, nullptr},
        order_case{"empty_zero_by_three", [] { return matrix(0, 3, {}); }, ordering::sequency, nullptr},
        order_case{"empty_text", [] { return named(""); }, ordering::sequency, nullptr},
        order_case{"empty_text_one_by_zero", [] { return text({1, 0}, u""); }, ordering::sequency, nullptr},
        order_case{"empty_cell", [] { auto d = dims({0, 0}); return array(mxCreateCellArray(2, d.data())); },
            ordering::sequency, nullptr},
        order_case{"empty_sparse", [] { return array(mxCreateSparse(0, 0, 0, mxREAL)); }, ordering::sequency, nullptr},
        // The names, in any case.
        name_case("sequency", "sequency", ordering::sequency),
        name_case("sequency_upper", "SEQUENCY", ordering::sequency),
        name_case("sequency_mixed", "SeQuEnCy", ordering::sequency),
        name_case("hadamard", "hadamard", ordering::natural),
        name_case("hadamard_capital", "Hadamard", ordering::natural),
        name_case("natural", "natural", ordering::natural),
        name_case("natural_upper", "NATURAL", ordering::natural),
        name_case("dyadic", "dyadic", ordering::dyadic),
        name_case("dyadic_upper", "DYADIC", ordering::dyadic),
        name_case("paley", "paley", ordering::dyadic),
        name_case("paley_capital", "Paley", ordering::dyadic),
        // Any other text.
        refused_name("unknown", "walsh"),
        refused_name("one_letter", "s"),
        refused_name("prefix", "seq"),
        refused_name("longer", "sequencyy"),
        refused_name("trailing_space", "sequency "),
        refused_name("leading_space", " dyadic"),
        refused_name("two_names", "dyadic paley"),
        refused_name("digit", "2"),
        refused_name("long", "hadamardhadamardhadamardhadamardhadamardhadamardhadamardhadamard"),
        // Letters outside ASCII whose low byte would spell a name.
        order_case{"lookalike_letters", [] { return text({1, 5}, u"\u0170\u0161\u016c\u0165\u0179"); },
            ordering::sequency, messages::order_name},
        // Two rows whose characters, read column after column, spell a name.
        order_case{"two_rows", [] { return text({2, 4}, u"sequency"); }, ordering::sequency, messages::order_name},
        order_case{"two_rows_of_a_name", [] { return text({2, 6}, u"ddyyaaddiicc"); }, ordering::sequency,
            messages::order_name},
        // What a C string would read of a text: up to a NUL, or a row through three dimensions.
        order_case{"name_then_nul", [] { return text({1, 9}, std::u16string(u"sequency\0", 9)); }, ordering::sequency,
            messages::order_name},
        order_case{"name_then_nul_then_more", [] { return text({1, 8}, std::u16string(u"dyadic\0x", 8)); },
            ordering::sequency, messages::order_name},
        order_case{"name_through_three_dimensions", [] { return text({1, 3, 2}, u"dyadic"); }, ordering::sequency,
            messages::order_name},
        // Neither number, logical nor text.
        order_case{"cell", [] { auto d = dims({1, 1}); return array(mxCreateCellArray(2, d.data())); },
            ordering::sequency, messages::order_class},
        order_case{"struct", [] { auto d = dims({1, 1}); return array(mxCreateStructArray(2, d.data(), 0, nullptr)); },
            ordering::sequency, messages::order_class},
        order_case{"function_handle", [] { return shaped({1, 1}, mxFUNCTION_CLASS); }, ordering::sequency,
            messages::order_class}),
    [](const testing::TestParamInfo<order_case>& info) { return std::string(info.param.name); });

TEST(Calls, InputsAfterTheSecondAreIgnored)
{
    array x = column(iota(8));
    array o = named("hadamard");
    array junk = named("ignored");
    auto d = dims({1, 1});
    array cell(mxCreateCellArray(2, d.data()));
    outcome r = call({x.get(), o.get(), junk.get(), cell.get()});
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_BITS(reference::transform(iota(8), ordering::natural), real_of(r.result.get()));
}

TEST(Calls, NoOutputRequestedStillStoresTheResult)
{
    array x = column(iota(8));
    outcome r = call({x.get()}, 0);
    ASSERT_FALSE(r.failed) << r.message;
    ASSERT_NE(r.result, nullptr);
    EXPECT_BITS(reference::transform(iota(8), true), real_of(r.result.get()));
}

TEST(Calls, RealInputGivesRealResultAndComplexGivesComplex)
{
    array re = column(iota(4));
    array cx = column(iota(4), {0, 0, 0, 0});
    EXPECT_FALSE(mxIsComplex(call({re.get()}).result.get()));
    EXPECT_TRUE(mxIsComplex(call({cx.get()}).result.get()));
}

// ---------------------------------------------------------------------------------------------
// Matrices.

void expect_every_column_as_alone(const std::vector<std::pair<int, int>>& shapes)
{
    std::mt19937_64 rng(4);
    for (const auto& shape : shapes) {
        const int rows = shape.first, columns = shape.second;
        const std::vector<double> re = random_doubles(rng, rows * columns), im = random_doubles(rng, rows * columns);
        array real_matrix = matrix(rows, columns, re);
        array complex_matrix = matrix(rows, columns, re, im);
        for (ordering order : all_orders) {
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + ", " + name_of(order));
            std::vector<double> imag;
            const std::vector<double> real_result = transformed(real_matrix.get(), order);
            const std::vector<double> complex_result = transformed(complex_matrix.get(), order, &imag);
            for (int c = 0; c < columns; ++c) {
                const std::vector<double> re_c = columns_of(re, rows, c, c + 1), im_c = columns_of(im, rows, c, c + 1);
                array alone = column(re_c, im_c);
                std::vector<double> alone_imag;
                const std::vector<double> alone_real = transformed(alone.get(), order, &alone_imag);
                EXPECT_BITS(alone_real, columns_of(real_result, rows, c, c + 1));
                EXPECT_BITS(alone_real, columns_of(complex_result, rows, c, c + 1));
                EXPECT_BITS(alone_imag, columns_of(imag, rows, c, c + 1));
                EXPECT_BITS(reference::transform(re_c, order), columns_of(real_result, rows, c, c + 1));
            }
        }
    }
}

TEST(Matrix, EveryColumnEqualsThatColumnAlone)
{
    expect_every_column_as_alone({{2, 2}, {8, 3}, {4, 10}, {64, 33}, {1024, 7}});
}

// 48 MiB of samples, more than half of any last-level cache, come from memory, and there the ordered
// transforms take other passes than a column alone, which the caches hold: columns of 128 KiB and
// less turned through a buffer and fetched ahead, longer ones moving the nodes.
TEST(Matrix, ColumnsFromMemoryEqualThoseColumnsAlone)
{
    SKIP_UNDER_SLOW_RUNNER("48 MiB of samples");
    expect_every_column_as_alone({{1024, 6144}, {4096, 1536}, {16384, 384}, {32768, 192}});
}

TEST(Matrix, NdArrayIsRowsByTheProductOfTheRest)
{
    array x = numeric(mxDOUBLE_CLASS, {4, 2, 3});
    std::vector<double> data = iota(24);
    std::copy(data.begin(), data.end(), mxGetPr(x.get()));
    outcome r = call({x.get()});
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(mxGetNumberOfDimensions(r.result.get()), 2u);
    EXPECT_EQ(mxGetM(r.result.get()), 4u);
    EXPECT_EQ(mxGetN(r.result.get()), 6u);
    EXPECT_BITS(transform_columns(data, 4, ordering::sequency), real_of(r.result.get()));
}

TEST(Matrix, NoColumnsGivesAnEmptyResultOfTheSameShape)
{
    for (bool complex_input : {false, true}) {
        for (ordering order : all_orders) {
            array x(mxCreateDoubleMatrix(8, 0, complex_input ? mxCOMPLEX : mxREAL));
            outcome r = call_in(x.get(), order);
            ASSERT_FALSE(r.failed) << r.message;
            EXPECT_EQ(mxGetM(r.result.get()), 8u);
            EXPECT_EQ(mxGetN(r.result.get()), 0u);
            EXPECT_EQ(mxIsComplex(r.result.get()), complex_input);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Single precision: a single input gives a single result of its shape, each column the plain loops
// run in float, in every order. The host fills a new single array with a float NaN (0x7FC00BAD), so
// a sample left unwritten cannot pass for a finite one; the inputs here are finite but for the row
// that asks for non-finite values, whose NaNs reach only the samples they touch.

struct single_case {
    const char* name;
    std::vector<mwSize> dims;
    bool complex_input;
    bool nonfinite;
};
void PrintTo(const single_case& c, std::ostream* os) { *os << c.name; }

class Single : public testing::TestWithParam<single_case> {};

TEST_P(Single, GivesTheFloatPlainLoopsInASingleResult)
{
    const single_case& c = GetParam();
    const long long rows = static_cast<long long>(c.dims[0]);
    long long count = 1;
    for (mwSize d : c.dims)
        count *= static_cast<long long>(d);
    const long long columns = rows == 0 ? 0 : count / rows;
    const bool vector = rows == 1 || columns == 1;
    const long long n = vector ? count : rows;
    std::mt19937_64 rng(21);
    const std::vector<float> re = random_floats(rng, count, c.nonfinite);
    const std::vector<float> im = c.complex_input ? random_floats(rng, count, c.nonfinite) : std::vector<float>();
    array x = numeric(mxSINGLE_CLASS, c.dims, c.complex_input ? mxCOMPLEX : mxREAL);
    std::copy(re.begin(), re.end(), static_cast<float*>(mxGetData(x.get())));
    std::copy(im.begin(), im.end(), static_cast<float*>(mxGetImagData(x.get())));
    for (ordering order : all_orders) {
        SCOPED_TRACE(name_of(order));
        std::vector<float> imag;
        const std::vector<float> real = transformed<float>(x.get(), order, c.complex_input ? &imag : nullptr);
        EXPECT_BITS(transform_columns(re, n, order), real);
        EXPECT_BITS(transform_columns(im, n, order), imag);
    }
    EXPECT_BITS(re, real_of<float>(x.get())) << "the input was changed";
}

INSTANTIATE_TEST_SUITE_P(Quelt, Single,
    testing::Values(
        single_case{"column_2", {2, 1}, false, true},
        single_case{"column_8", {8, 1}, false, true},
        single_case{"row_16", {1, 16}, false, true},
        single_case{"row_64_complex", {1, 64}, true, true},
        single_case{"column_4096", {4096, 1}, false, false},
        single_case{"column_2_to_16_complex", {1 << 16, 1}, true, false},
        single_case{"column_2_to_20", {1 << 20, 1}, false, false},
        single_case{"matrix_8x3", {8, 3}, false, true},
        single_case{"matrix_64x33_complex", {64, 33}, true, false},
        single_case{"matrix_4096x40", {4096, 40}, false, false},
        single_case{"matrix_1024x7_complex", {1024, 7}, true, false},
        single_case{"nd_4x2x3", {4, 2, 3}, false, true},
        single_case{"nd_16x3x2_complex", {16, 3, 2}, true, false},
        single_case{"no_columns", {8, 0}, false, false},
        single_case{"no_columns_complex", {8, 0}, true, false}),
    [](const testing::TestParamInfo<single_case>& info) { return std::string(info.param.name); });

// Single arithmetic, not double rounded at the end: 2^24 + 1 is no float, so the sum rounds to 2^24,
// where double arithmetic would keep it; and the difference is the float 2^24 - 1.
TEST(SingleArithmetic, EverySumRoundsToSingle)
{
    const std::vector<float> x = {16777216.0f, 1.0f};
    array input = typed_matrix<float>(2, 1, x);
    for (ordering order : all_orders)
        EXPECT_BITS((std::vector<float>{16777216.0f, 16777215.0f}), transformed<float>(input.get(), order)) << name_of(order);
}

// Through the host a complex single array with an all-zero imaginary part stays complex, its
// imaginary part transformed to zeros of their own signs.
TEST(SingleArithmetic, AllZeroImaginaryPartIsTransformedToo)
{
    const std::vector<float> re = {1, 2, 3, 4, 5, 6, 7, 8}, im = {0, -0.0f, 0, 0, -0.0f, 0, 0, 0};
    array input = typed_matrix<float>(8, 1, re, im);
    for (ordering order : all_orders) {
        std::vector<float> imag;
        EXPECT_BITS(reference::transform<float>(re, order), transformed<float>(input.get(), order, &imag));
        EXPECT_BITS(reference::transform<float>(im, order), imag);
    }
}

// The order argument's class never decides the result's: a double input with a single order stays
// double, and a single input with a double order stays single.
TEST(SingleArithmetic, TheOrderArgumentLeavesTheClassAlone)
{
    array two(mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL));
    *static_cast<float*>(mxGetData(two.get())) = 2.0f;
    array double_input = column(iota(8));
    array single_input = typed_matrix<float>(8, 1, std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_BITS(reference::transform(iota(8), ordering::natural), transformed(double_input.get(), two.get()));
    EXPECT_BITS(reference::transform<float>({1, 2, 3, 4, 5, 6, 7, 8}, ordering::natural),
        transformed<float>(single_input.get(), scalar(2.0).get()));
}

// ---------------------------------------------------------------------------------------------
// The longest vectors, every order, real and imaginary parts.

TEST(Module, LongVectorsMatchThePlainLoopsInBothOrders)
{
    SKIP_UNDER_SLOW_RUNNER("2^21 samples and more");
    std::mt19937_64 rng(13);
    for (int k : {21, 22, 23}) {
        const long long n = 1LL << k;
        const std::vector<double> re = random_doubles(rng, n), im = random_doubles(rng, n);
        array input = column(re, im);
        for (const char* name : {"sequency", "hadamard", "dyadic"}) {
            const std::string order_name = name;
            array order(mxCreateString(name));
            outcome r = call({input.get(), order.get()});
            ASSERT_FALSE(r.failed) << r.message;
            std::vector<double> expected_re = reference::transform(re, order_name == "sequency");
            std::vector<double> expected_im = reference::transform(im, order_name == "sequency");
            if (order_name == "dyadic") {
                reference::order_dyadic(expected_re.data(), n);
                reference::order_dyadic(expected_im.data(), n);
            }
            const long long at_re = first_difference_at(expected_re, mxGetPr(r.result.get()));
            const long long at_im = first_difference_at(expected_im, mxGetPi(r.result.get()));
            EXPECT_EQ(at_re, -1) << "n = 2^" << k << " " << name << ", real part: "
                                 << show_first_difference(expected_re, mxGetPr(r.result.get()), at_re);
            EXPECT_EQ(at_im, -1) << "n = 2^" << k << " " << name << ", imaginary part: "
                                 << show_first_difference(expected_im, mxGetPi(r.result.get()), at_im);
        }
    }
}

} // namespace
