// The module as a user meets it, called through the stand-in host.
#include "reference.h"
#include "scratch_failure.h"
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The refusal tests compare these texts with the module's message by EXPECT_EQ, character for
// character, so a reworded message in the module has to be changed here in the same step.
const char* const message_arguments = "One output and one input required.";
const char* const message_class = "Input must be a full double array.";
// It is the power that must be greater than 0: a 1x1 input has length 2^0 and is refused, while
// two samples, 2^1, are the shortest input the tests expect to work.
const char* const message_length = "Number of elements must be a power of 2 greater than 0.";
// Expected for sequency order alone. A natural-order call with 2^33 rows has to get past this
// check and fail later, when the result is created.
const char* const message_too_long = "Number of elements exceeds 2^32-1.";
const char* const message_order = "Order must be numeric.";
const char* const message_memory = "Out of memory.";

// The smallest order value that selects natural order. Tests that want sequency pass something
// below 2, such as 0.0 or 1.0, or leave the argument out.
const double natural = 2.0;

// Gives n consecutive values from the given start, so iota(4, 5.0) is 5, 6, 7, 8. Sums and
// differences of such small integers are exact, which lets expected coefficients be written as
// whole numbers.
std::vector<double> iota(int n, double from = 1.0)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = from + i;
    return x;
}

// Runs quelt(x) or quelt(x, order) and expects a result.
std::vector<double> transformed(const mxArray* x, const double* order = nullptr, std::vector<double>* imag = nullptr)
{
    // This owner must live until the call on the next line is over, because the call receives only
    // the raw pointer. Without an order it stays null and the one-input form is used, so the
    // module's default order is tested as well as an explicit one.
    array o = order ? scalar(*order) : nullptr;
    outcome r = order ? call({x, o.get()}) : call({x});
    EXPECT_FALSE(r.failed) << r.message;
    // The ASSERT macros need a function returning void, so a failure is recorded with EXPECT and
    // the function leaves here, before the null result is read. The empty vector then makes the
    // caller's comparison fail too, instead of crashing.
    if (r.failed)
        return {};
    // For an input with more than two dimensions mxGetN is the product of all dimensions after the
    // first, so these checks hold for it as well: 4x2x3 must come back as a plain 4x6 matrix.
    EXPECT_EQ(mxGetM(r.result.get()), mxGetM(x));
    EXPECT_EQ(mxGetN(r.result.get()), mxGetN(x));
    EXPECT_EQ(mxGetNumberOfDimensions(r.result.get()), 2u);
    EXPECT_EQ(mxIsComplex(r.result.get()), mxIsComplex(x));
    if (imag)
        *imag = imag_of(r.result.get());
    return real_of(r.result.get());
}

// Used only for failure messages. It stops after 32 values, since some tests compare millions of
// samples.
std::string show(const std::vector<double>& v)
{
    std::string s;
    for (size_t i = 0; i < v.size() && i < 32; ++i)
        s += (i ? " " : "") + std::to_string(v[i]);
    return s + (v.size() > 32 ? " ..." : "");
}

// Compares bit patterns, so +0 and -0 differ, and passes when first_difference finds nothing and
// gives -1. The streamed part runs only on failure, and then evaluates both arguments a second
// time, so a transformed(...) argument calls the module again. The loop wrapper makes the macro
// one statement, which the unbraced if in the Examples test relies on. An argument must not use a
// variable called at, as the macro's own would hide it.
#define EXPECT_BITS(expected, actual)                                                               \
    do {                                                                                            \
        const long long at = first_difference(expected, actual);                                  \
        EXPECT_EQ(at, -1) << "first difference at " << at << "\n expected " << show(expected)      \
                          << "\n   actual " << show(actual);                                      \
    } while (0)

// ---------------------------------------------------------------------------------------------
// Known transforms.

struct example {
    const char* name;
    std::vector<double> input;
    bool sequency;
    std::vector<double> expected;
};
// GoogleTest finds this overload through the type's namespace and prints the case name in its
// reports; without it the struct would be shown as raw bytes. The other parameter types have one
// for the same reason.
void PrintTo(const example& c, std::ostream* os) { *os << c.name; }

class Examples : public testing::TestWithParam<example> {};

// Passes the same samples as n x 1 and 1 x n, since a row is transformed along its length and not
// as n columns of one sample. Sequency cases are run once more without the order argument, which
// fixes sequency as the default.
TEST_P(Examples, ColumnAndRowGiveTheKnownCoefficients)
{
    const example& e = GetParam();
    const double order = e.sequency ? 1.0 : natural;
    const long long n = static_cast<long long>(e.input.size());
    array col = column(e.input);
    array row = matrix(1, n, e.input);
    EXPECT_BITS(e.expected, transformed(col.get(), &order));
    EXPECT_BITS(e.expected, transformed(row.get(), &order));
    if (e.sequency)
        EXPECT_BITS(e.expected, transformed(col.get()));
}

// To check an entry by hand, take 1, 2, 3, 4 in natural order: 1+2+3+4 = 10, 1-2+3-4 = -2, 1+2-3-4
// = -4 and 1-2-3+4 = 0. Sequency order holds the same numbers sorted by the sign changes of their
// rows, giving 10, -4, 0, -2. The case names become part of the test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Quelt, Examples,
    testing::Values(
        example{"eight_sequency", iota(8), true, {36, -16, 0, -8, 0, 0, 0, -4}},
        example{"eight_natural", iota(8), false, {36, -4, -8, 0, -16, 0, 0, 0}},
        example{"two_sequency", {3, 5}, true, {8, -2}},
        example{"two_natural", {3, 5}, false, {8, -2}},
        example{"four_sequency", iota(4), true, {10, -4, 0, -2}},
        example{"four_natural", iota(4), false, {10, -2, -4, 0}},
        example{"impulse", {1, 0, 0, 0, 0, 0, 0, 0}, true, std::vector<double>(8, 1.0)},
        example{"constant", {3, 3, 3, 3}, false, {12, 0, 0, 0}},
        // a - b of equal values is +0; -(b - a) would be -0.
        example{"negative_zeros", {-0.0, -0.0}, true, {-0.0, 0.0}},
        example{"nan_spreads", {1, NAN, 3, 4}, false, {NAN, NAN, NAN, NAN}}),
    [](const testing::TestParamInfo<example>& info) { return std::string(info.param.name); });

// Natural coefficients 0, 1, ..., n-1 come from input H*y/n (exact: dyadic values), so the sequency
// result spells out which natural index each position takes.
TEST(Sequency, PositionsTakeTheirNaturalIndices)
{
    // Entry p of a row is the natural index found at sequency position p: the Gray code of p, p ^
    // (p >> 1), with its bits reversed. For n = 8 and p = 4 the Gray code is 110, reversed 011, so
    // position 4 takes natural index 3.
    const std::vector<std::vector<double>> permutations = {
        {0, 1},
        {0, 2, 3, 1},
        {0, 4, 6, 2, 3, 7, 5, 1},
        {0, 8, 12, 4, 6, 14, 10, 2, 3, 11, 15, 7, 5, 13, 9, 1},
    };
    for (const auto& expected : permutations) {
        const int n = static_cast<int>(expected.size());
        // Applying the transform twice multiplies by n, so dividing by n here makes the module's
        // transform return 0, 1, ..., n-1. For n = 4 the definition gives 6, -2, -4, 0 and the
        // input becomes 1.5, -0.5, -1, 0. The division is exact because n is a power of 2.
        std::vector<double> x = reference::definition(iota(n, 0.0));
        for (double& v : x)
            v /= n;
        array col = column(x);
        const double order = natural;
        // Checked first, because the sequency result can be read as a list of indices only if each
        // natural coefficient equals its own index.
        EXPECT_BITS(iota(n, 0.0), transformed(col.get(), &order));
        EXPECT_BITS(expected, transformed(col.get()));
    }
}

// ---------------------------------------------------------------------------------------------
// Against the oracle and the plain loops.

TEST(Oracle, EveryLengthUpTo256MatchesTheDefinitionAndSignChanges)
{
    std::mt19937_64 rng(1);
    for (int n = 2; n <= 256; n *= 2) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // Integer samples matter here: the definition adds its terms in another order than a fast
        // transform does, and the two agree to the bit only while no sum is rounded.
        const std::vector<double> re = random_integers(rng, n), im = random_integers(rng, n);
        const std::vector<double> re_natural = reference::definition(re), im_natural = reference::definition(im);
        array real_input = column(re);
        array complex_input = matrix(1, n, re, im);
        const double order = natural;
        std::vector<double> imag;

        EXPECT_BITS(re_natural, transformed(real_input.get(), &order));
        EXPECT_BITS(reference::by_sign_changes(re_natural), transformed(real_input.get()));
        EXPECT_BITS(re_natural, transformed(complex_input.get(), &order, &imag));
        EXPECT_BITS(im_natural, imag);
        // A null order means the call is made with one input. The vector imag is filled afresh by
        // this call, so the check below sees the sequency result and not the natural one from
        // before.
        EXPECT_BITS(reference::by_sign_changes(re_natural), transformed(complex_input.get(), nullptr, &imag));
        EXPECT_BITS(reference::by_sign_changes(im_natural), imag);
    }
}

// These samples do round, so equality to the bit demands that the module add and subtract the same
// intermediate values as the reference loops. A change that regroups the additions can be just as
// accurate and still fail here.
TEST(PlainLoops, BitForBitOnRandomDoublesUpTo2To20)
{
    std::mt19937_64 rng(2);
    for (int k = 1; k <= 20; ++k) {
        const long long n = 1LL << k;
        SCOPED_TRACE("n = 2^" + std::to_string(k));
        const std::vector<double> re = random_doubles(rng, n, k <= 10), im = random_doubles(rng, n, k <= 10);
        array input = column(re, im);
        const double order = natural;
        std::vector<double> imag;
        EXPECT_BITS(reference::transform(re, false), transformed(input.get(), &order, &imag));
        EXPECT_BITS(reference::transform(im, false), imag);
        EXPECT_BITS(reference::transform(re, true), transformed(input.get(), nullptr, &imag));
        EXPECT_BITS(reference::transform(im, true), imag);
    }
}

// Every coefficient adds or subtracts every sample, so a single NaN reaches the whole real part.
// The imaginary part must stay exact, which shows that the two parts are never mixed.
TEST(PlainLoops, NanInOnePartLeavesTheOtherAlone)
{
    array input = column({1, 2, NAN, 4}, {1, 2, 3, 4});
    std::vector<double> imag;
    const std::vector<double> re = transformed(input.get(), nullptr, &imag);
    for (double v : re)
        EXPECT_TRUE(std::isnan(v));
    EXPECT_BITS(reference::transform({1, 2, 3, 4}, true), imag);
}

// A MEX host may let several variables share one array's data, so a module that worked in place on
// its input would change values the user never passed. Both parts are compared after the call.
TEST(Calls, TheInputIsLeftUntouched)
{
    std::mt19937_64 rng(3);
    const std::vector<double> re = random_doubles(rng, 64), im = random_doubles(rng, 64);
    array input = matrix(8, 8, re, im);
    transformed(input.get());
    EXPECT_BITS(re, real_of(input.get()));
    EXPECT_BITS(im, imag_of(input.get()));
}

// ---------------------------------------------------------------------------------------------
// The argument contract.

using builder = std::function<std::vector<array>()>;

// The host fills a new numeric array with zeros, so callers that need other contents write them
// afterwards, as typed and the N-d test do.
array numeric(mxClassID classid, std::vector<mwSize> dims, mxComplexity c = mxREAL)
{
    return array(mxCreateNumericArray(dims.size(), dims.data(), classid, c));
}

// Moves each array into the vector in argument order. A braced vector would have to copy its
// elements, which a sole owner does not allow. With no arguments it returns an empty vector, which
// stands for a call without inputs.
template <typename... A>
std::vector<array> inputs(A... a)
{
    std::vector<array> v;
    (v.push_back(std::move(a)), ...);
    return v;
}

struct refusal {
    const char* name;
    // A function and not the arrays themselves: GoogleTest copies its parameters and keeps them
    // for the whole run, whereas these arrays are created when the test starts and released when
    // it ends.
    builder make;
    int nlhs;
    const char* message;
};
void PrintTo(const refusal& c, std::ostream* os) { *os << c.name; }

class Messages : public testing::TestWithParam<refusal> {};

// The owned vector keeps the inputs alive while the module sees only raw pointers. A refused call
// must leave the output null and also free whatever it had created on the way.
TEST_P(Messages, RefusedWithTheMessageAndNoResult)
{
    const refusal& r = GetParam();
    std::vector<array> owned = r.make();
    std::vector<const mxArray*> in;
    for (const array& a : owned)
        in.push_back(a.get());
    // Counted after the inputs are made and while they are still held, so any difference after the
    // call comes from the call itself.
    const long long before = host_live_arrays();
    outcome o = call(in, r.nlhs);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.message, r.message);
    EXPECT_EQ(o.result, nullptr);
    EXPECT_EQ(host_live_arrays(), before);
}

// Gives the dimensions a named vector, whose data() stays valid through the mxCreate call that
// reads it. A pointer into a temporary list would not outlive its statement.
std::vector<mwSize> dims(std::initializer_list<mwSize> d)
{
    return d;
}

// Cases with two faults fix the order of the checks: argument count before class and length, class
// before length, and length before both the size limit and the order's type. For example, 3 * 2^33
// rows are too many for sequency order, but must be reported as not a power of 2. Moving a check
// in the module changes which message such a call gets.
INSTANTIATE_TEST_SUITE_P(Quelt, Messages,
    testing::Values(
        refusal{"no_inputs", [] { return inputs(); }, 1, message_arguments},
        refusal{"two_outputs", [] { return inputs(column(iota(8))); }, 2, message_arguments},
        refusal{"two_outputs_beat_a_bad_length", [] { return inputs(column(iota(3))); }, 2, message_arguments},
        refusal{"two_outputs_beat_a_bad_class", [] { return inputs(numeric(mxSINGLE_CLASS, {8, 1})); }, 3,
            message_arguments},
        refusal{"no_inputs_no_outputs", [] { return inputs(); }, 0, message_arguments},
        refusal{"one_by_one", [] { return inputs(scalar(1)); }, 1, message_length},
        refusal{"empty", [] { return inputs(matrix(0, 0, {})); }, 1, message_length},
        refusal{"one_by_zero", [] { return inputs(matrix(1, 0, {})); }, 1, message_length},
        refusal{"zero_by_eight", [] { return inputs(matrix(0, 8, {})); }, 1, message_length},
        refusal{"three", [] { return inputs(column(iota(3))); }, 1, message_length},
        refusal{"six_row", [] { return inputs(matrix(1, 6, iota(6))); }, 1, message_length},
        refusal{"twelve", [] { return inputs(column(iota(12))); }, 1, message_length},
        refusal{"three_by_eight", [] { return inputs(matrix(3, 8, iota(24))); }, 1, message_length},
        refusal{"three_by_two_by_two", [] { return inputs(numeric(mxDOUBLE_CLASS, {3, 2, 2})); }, 1,
            message_length},
        refusal{"bad_length_beats_the_size_limit", [] { return inputs(shaped({3ull << 33, 1})); }, 1,
            message_length},
        refusal{"too_long_for_sequency", [] { return inputs(shaped({1ull << 33, 1})); }, 1, message_too_long},
        refusal{"too_long_row", [] { return inputs(shaped({1, 1ull << 40})); }, 1, message_too_long},
        refusal{"single", [] { return inputs(numeric(mxSINGLE_CLASS, {8, 1})); }, 1, message_class},
        refusal{"int8", [] { return inputs(numeric(mxINT8_CLASS, {8, 1})); }, 1, message_class},
        refusal{"uint8", [] { return inputs(numeric(mxUINT8_CLASS, {8, 1})); }, 1, message_class},
        refusal{"int16", [] { return inputs(numeric(mxINT16_CLASS, {8, 1})); }, 1, message_class},
        refusal{"uint16", [] { return inputs(numeric(mxUINT16_CLASS, {8, 1})); }, 1, message_class},
        refusal{"int32", [] { return inputs(numeric(mxINT32_CLASS, {8, 1})); }, 1, message_class},
        refusal{"uint32", [] { return inputs(numeric(mxUINT32_CLASS, {8, 1})); }, 1, message_class},
        refusal{"int64", [] { return inputs(numeric(mxINT64_CLASS, {8, 1})); }, 1, message_class},
        refusal{"uint64_complex", [] { return inputs(numeric(mxUINT64_CLASS, {8, 1}, mxCOMPLEX)); }, 1,
            message_class},
        refusal{"logical", [] { auto d = dims({8, 1}); return inputs(array(mxCreateLogicalArray(2, d.data()))); },
            1, message_class},
        refusal{"char", [] { return inputs(array(mxCreateString("abcdefgh"))); }, 1, message_class},
        refusal{"cell", [] { auto d = dims({8, 1}); return inputs(array(mxCreateCellArray(2, d.data()))); }, 1,
            message_class},
        refusal{"struct", [] { auto d = dims({8, 1}); return inputs(array(mxCreateStructArray(2, d.data(), 0, nullptr))); },
            1, message_class},
        refusal{"sparse", [] { return inputs(array(mxCreateSparse(8, 1, 1, mxREAL))); }, 1, message_class},
        refusal{"sparse_matrix", [] { return inputs(array(mxCreateSparse(8, 8, 3, mxCOMPLEX))); }, 1, message_class},
        refusal{"class_beats_a_bad_length", [] { return inputs(numeric(mxINT8_CLASS, {3, 1})); }, 1, message_class},
        refusal{"order_char", [] { return inputs(column(iota(8)), array(mxCreateString("natural"))); }, 1,
            message_order},
        refusal{"order_cell", [] { auto d = dims({1, 1}); return inputs(column(iota(8)), array(mxCreateCellArray(2, d.data()))); },
            1, message_order},
        refusal{"order_struct", [] { auto d = dims({1, 1}); return inputs(column(iota(8)), array(mxCreateStructArray(2, d.data(), 0, nullptr))); },
            1, message_order},
        refusal{"order_sparse", [] { return inputs(column(iota(8)), array(mxCreateSparse(1, 1, 1, mxREAL))); }, 1,
            message_order},
        refusal{"bad_length_beats_a_bad_order", [] { return inputs(column(iota(6)), array(mxCreateString("x"))); },
            1, message_length}),
    [](const testing::TestParamInfo<refusal>& info) { return std::string(info.param.name); });

// Lengths too large to allocate, told apart by whether the call gets as far as creating the result:
// the stand-in host is set to refuse any array of more than a megabyte.
struct limit {
    const char* name;
    std::vector<mwSize> dims;
    bool sequency;
    const char* message;
};
void PrintTo(const limit& c, std::ostream* os) { *os << c.name; }

class SizeLimits : public testing::TestWithParam<limit> {};

TEST_P(SizeLimits, LongLengthsReachCreationOrAreRefused)
{
    const limit& l = GetParam();
    array x = shaped(l.dims);
    array o = scalar(l.sequency ? 0.0 : natural);
    // Set only after both inputs exist, so the limit of 1048576 bytes can hit nothing but what the
    // call creates. The setting belongs to the host and outlasts this test, so it is put back to
    // the largest size_t before any check.
    host_set_array_limit(1 << 20);
    outcome r = call({x.get(), o.get()});
    host_set_array_limit(static_cast<size_t>(-1));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.message, l.message);
}

// A message about creation proves that the length was accepted. In sequency order 2^32 samples get
// that far and 2^33 do not, for columns and rows alike, while natural order has no such bound. The
// last case, 2^33 + 2 = 8589934594, would turn into 2 if cut to 32 bits and pass as a power of 2,
// so the check has to use the full width.
INSTANTIATE_TEST_SUITE_P(Quelt, SizeLimits,
    testing::Values(
        limit{"two_to_32_sequency", {1ull << 32, 1}, true, "Out of memory: cannot create an array of size 4294967296x1."},
        limit{"two_to_32_row_sequency", {1, 1ull << 32}, true, "Out of memory: cannot create an array of size 1x4294967296."},
        limit{"two_to_33_sequency", {1ull << 33, 1}, true, message_too_long},
        limit{"two_to_33_natural", {1ull << 33, 1}, false, "Out of memory: cannot create an array of size 8589934592x1."},
        limit{"two_to_40_matrix_natural", {1ull << 40, 2}, false, "Out of memory: cannot create an array of size 1099511627776x2."},
        limit{"odd_huge_natural", {(1ull << 33) + 2, 1}, false, message_length}),
    [](const testing::TestParamInfo<limit>& info) { return std::string(info.param.name); });

struct order_case {
    const char* name;
    std::function<array()> make;
    bool sequency;
};
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

class OrderArgument : public testing::TestWithParam<order_case> {};

TEST_P(OrderArgument, OnlyTheRealPartOfTheFirstElementDecides)
{
    const order_case& c = GetParam();
    array x = column(iota(8));
    array o = c.make();
    outcome r = call({x.get(), o.get()});
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_BITS(reference::transform(iota(8), c.sequency), real_of(r.result.get()));
}

// T must be the storage type of classid, because the value is written straight into the array's
// data: signed char for int8, float for single. A wider T would write past the single element.
template <typename T>
array typed(mxClassID classid, T value)
{
    array a = numeric(classid, {1, 1});
    *static_cast<T*>(mxGetData(a.get())) = value;
    return a;
}

// Sequency is chosen when the first element is below 2, and natural order otherwise. So 1.999 is
// not rounded up, and NaN selects natural order because NaN < 2 is false. An empty order counts as
// not given, even an empty char array, though a non-empty char array is refused.
INSTANTIATE_TEST_SUITE_P(Quelt, OrderArgument,
    testing::Values(
        order_case{"one", [] { return scalar(1); }, true},
        order_case{"zero", [] { return scalar(0); }, true},
        order_case{"minus_one", [] { return scalar(-1); }, true},
        order_case{"just_below_two", [] { return scalar(1.999); }, true},
        order_case{"minus_infinity", [] { return scalar(-INFINITY); }, true},
        order_case{"first_of_two", [] { return matrix(1, 2, {1, 5}); }, true},
        order_case{"empty", [] { return matrix(0, 0, {}); }, true},
        order_case{"empty_char", [] { return array(mxCreateString("")); }, true},
        order_case{"int8_one", [] { return typed<signed char>(mxINT8_CLASS, 1); }, true},
        order_case{"logical_true", [] { auto d = dims({1, 1}); array a(mxCreateLogicalArray(2, d.data())); *static_cast<mxLogical*>(mxGetData(a.get())) = 1; return a; }, true},
        order_case{"complex_real_part_decides", [] { return matrix(1, 1, {1}, {5}); }, true},
        order_case{"two", [] { return scalar(2); }, false},
        order_case{"two_and_a_half", [] { return scalar(2.5); }, false},
        order_case{"infinity", [] { return scalar(INFINITY); }, false},
        order_case{"nan", [] { return scalar(NAN); }, false},
        order_case{"first_of_three", [] { return matrix(3, 1, {2, 0, 0}); }, false},
        order_case{"int8_two", [] { return typed<signed char>(mxINT8_CLASS, 2); }, false},
        order_case{"uint16_seven", [] { return typed<unsigned short>(mxUINT16_CLASS, 7); }, false},
        order_case{"single_two", [] { return typed<float>(mxSINGLE_CLASS, 2.0f); }, false}),
    [](const testing::TestParamInfo<order_case>& info) { return std::string(info.param.name); });

// The extra inputs are char arrays, which would be refused as an order, so success shows that they
// are not examined.
TEST(Calls, InputsAfterTheSecondAreIgnored)
{
    array x = column(iota(8));
    array o = scalar(natural);
    array junk = array(mxCreateString("ignored"));
    outcome r = call({x.get(), o.get(), junk.get(), junk.get()});
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_BITS(reference::transform(iota(8), false), real_of(r.result.get()));
}

// A statement with no assignment calls the module with nlhs of 0, and the host still takes the
// first output for ans. The slot must therefore be filled even though no output was asked for.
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
    // An imaginary part of zeros still makes the input complex, so the result's kind has to follow
    // the input's storage and not its values.
    array cx = column(iota(4), {0, 0, 0, 0});
    EXPECT_FALSE(mxIsComplex(call({re.get()}).result.get()));
    EXPECT_TRUE(mxIsComplex(call({cx.get()}).result.get()));
}

// ---------------------------------------------------------------------------------------------
// Matrices.

TEST(Matrix, EveryColumnEqualsThatColumnAlone)
{
    std::mt19937_64 rng(4);
    for (const auto& shape : std::vector<std::pair<int, int>>{{2, 2}, {8, 3}, {4, 10}, {64, 33}, {1024, 7}}) {
        const int rows = shape.first, columns = shape.second;
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        const std::vector<double> re = random_doubles(rng, rows * columns), im = random_doubles(rng, rows * columns);
        array real_matrix = matrix(rows, columns, re);
        array complex_matrix = matrix(rows, columns, re, im);
        for (double order : {1.0, natural}) {
            std::vector<double> imag;
            const std::vector<double> real_result = transformed(real_matrix.get(), &order);
            const std::vector<double> complex_result = transformed(complex_matrix.get(), &order, &imag);
            for (int c = 0; c < columns; ++c) {
                // Columns lie one after another in memory, so column c covers elements c * rows up
                // to (c + 1) * rows; in the 8x3 case column 1 is elements 8 to 15.
                const std::vector<double> re_c(re.begin() + c * rows, re.begin() + (c + 1) * rows);
                const std::vector<double> im_c(im.begin() + c * rows, im.begin() + (c + 1) * rows);
                array alone = column(re_c, im_c);
                std::vector<double> alone_imag;
                const std::vector<double> alone_real = transformed(alone.get(), &order, &alone_imag);
                const std::vector<double> got(real_result.begin() + c * rows, real_result.begin() + (c + 1) * rows);
                const std::vector<double> got_re(complex_result.begin() + c * rows, complex_result.begin() + (c + 1) * rows);
                const std::vector<double> got_im(imag.begin() + c * rows, imag.begin() + (c + 1) * rows);
                EXPECT_BITS(alone_real, got);
                EXPECT_BITS(alone_real, got_re);
                EXPECT_BITS(alone_imag, got_im);
                // Comparing the module only with itself would miss an error common to both calls,
                // so each column is also held against the plain loops. The test order < 2 repeats
                // the module's own rule for choosing sequency.
                EXPECT_BITS(reference::transform(re_c, order < 2), got);
            }
        }
    }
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
    std::vector<double> expected;
    for (int c = 0; c < 6; ++c) {
        // Column c of the 4x6 view starts at 1 + 4c, so column 2 holds 9, 10, 11, 12. This matches
        // data, which was copied in as one run of 24 values.
        const std::vector<double> y = reference::transform(iota(4, 1.0 + 4 * c), true);
        expected.insert(expected.end(), y.begin(), y.end());
    }
    EXPECT_BITS(expected, real_of(r.result.get()));
}

// With 8 rows the length is valid and there is simply nothing to transform, so the call succeeds.
// The 0x8 case among the refusals has columns but a length of 0, and fails.
TEST(Matrix, NoColumnsGivesAnEmptyResultOfTheSameShape)
{
    for (bool complex_input : {false, true}) {
        array x(mxCreateDoubleMatrix(8, 0, complex_input ? mxCOMPLEX : mxREAL));
        outcome r = call({x.get()});
        ASSERT_FALSE(r.failed) << r.message;
        EXPECT_EQ(mxGetM(r.result.get()), 8u);
        EXPECT_EQ(mxGetN(r.result.get()), 0u);
        EXPECT_EQ(mxIsComplex(r.result.get()), complex_input);
    }
}

// Run by the test driver under several OMP_NUM_THREADS settings: whatever the team, the result is
// the plain loops' to the bit, so it is the same for every team.
TEST(Threads, WideMatricesMatchThePlainLoopsOnThisTeam)
{
    std::mt19937_64 rng(5);
    // The column counts range from 2 to 64. Seventeen columns cannot be split evenly over any team
    // of 2 to 16 threads, so uneven shares are covered too.
    for (const auto& shape : std::vector<std::pair<int, int>>{{2, 2}, {16, 3}, {256, 10}, {128, 17}, {4096, 64}}) {
        const int rows = shape.first, columns = shape.second;
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        const std::vector<double> re = random_doubles(rng, rows * columns), im = random_doubles(rng, rows * columns);
        array x = matrix(rows, columns, re, im);
        for (double order : {0.0, natural}) {
            std::vector<double> imag;
            const std::vector<double> got = transformed(x.get(), &order, &imag);
            std::vector<double> expected_re, expected_im;
            for (int c = 0; c < columns; ++c) {
                const auto re_c = reference::transform({re.begin() + c * rows, re.begin() + (c + 1) * rows}, order < 2);
                const auto im_c = reference::transform({im.begin() + c * rows, im.begin() + (c + 1) * rows}, order < 2);
                expected_re.insert(expected_re.end(), re_c.begin(), re_c.end());
                expected_im.insert(expected_im.end(), im_c.begin(), im_c.end());
            }
            EXPECT_BITS(expected_re, got);
            EXPECT_BITS(expected_im, imag);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The scratch buffer of the sequency reordering cannot be had.

struct scratch_case {
    const char* name;
    int rows, columns;
    bool complex_input;
    // The failing requests for a scratch buffer are numbers first to first + count - 1, counted
    // from 0. Each column takes one request per part, so a complex 64x40 matrix makes 80 and its
    // last is number 79.
    long long first, count;
};
void PrintTo(const scratch_case& c, std::ostream* os) { *os << c.name; }

class ScratchFailure : public testing::TestWithParam<scratch_case> {};

TEST_P(ScratchFailure, EndsWithOutOfMemoryAndLeavesNothingBehind)
{
    const scratch_case& c = GetParam();
    std::mt19937_64 rng(6);
    const std::vector<double> re = random_doubles(rng, c.rows * c.columns), im = random_doubles(rng, c.rows * c.columns);
    array x = c.complex_input ? matrix(c.rows, c.columns, re, im) : matrix(c.rows, c.columns, re);
    const long long before = host_live_arrays();
    {
        // The block ends the failure, and drops the failed outcome, before the arrays are counted
        // and the call is repeated. Without it the second call could run into the same failure.
        scratch_failures failing(c.first, c.count);
        outcome r = call({x.get()});
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, message_memory);
        EXPECT_EQ(r.result, nullptr);
    }
    EXPECT_EQ(host_live_arrays(), before);

    // Nothing of the failed call lingers: the same call now succeeds.
    outcome again = call({x.get()});
    ASSERT_FALSE(again.failed) << again.message;
    // A row vector is one transform along its columns, so 1x64 has n = 64; otherwise the length is
    // the number of rows. Only the real part of the first column is compared, hence the cut to n
    // values below.
    const int n = c.rows == 1 ? c.columns : c.rows;
    std::vector<double> got = real_of(again.result.get());
    got.resize(n);
    EXPECT_BITS(reference::transform({re.begin(), re.begin() + n}, true), got);
}

INSTANTIATE_TEST_SUITE_P(Quelt, ScratchFailure,
    testing::Values(
        scratch_case{"vector_real", 1024, 1, false, 0, 1},
        scratch_case{"vector_imaginary_part", 1024, 1, true, 1, 1},
        scratch_case{"row_vector", 1, 64, true, 0, 1},
        scratch_case{"matrix_every_column", 64, 40, false, 0, 1 << 30},
        scratch_case{"matrix_first_column", 64, 40, false, 0, 1},
        scratch_case{"matrix_middle_column", 64, 40, true, 40, 1},
        scratch_case{"matrix_last_column", 64, 40, true, 79, 1}),
    [](const testing::TestParamInfo<scratch_case>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The widths 24 and 32 of the bit reversal begin at 2^17 and 2^25 samples.
TEST(PlainLoops, SequencyAtTheWidestBitReversalsInUse)
{
    std::mt19937_64 rng(8);
    // 2^24 is the longest length still handled at width 24 and 2^25 the first at width 32, so both
    // sides of the switch are tested. At 2^25 samples each copy of the data takes 256 MiB, and
    // several are held at once.
    for (int k : {24, 25}) {
        SCOPED_TRACE("n = 2^" + std::to_string(k));
        const std::vector<double> re = random_doubles(rng, 1LL << k);
        array input = column(re);
        EXPECT_BITS(reference::transform(re, true), transformed(input.get()));
    }
}

} // namespace

namespace {

// A host may unload a module (MATLAB's clear mex), while the OpenMP runtime that the module brought
// in still has its idle team threads. Run alone, so that nothing else holds that runtime loaded.
TEST(Unload, AfterAMatrixCallTheProcessCarriesOn)
{
    // The test driver has to set this variable to the module's path; unset, the test fails here
    // instead of being skipped.
    const char* path = std::getenv("QUELT_MODULE");
    ASSERT_NE(path, nullptr);
    char error[512];
    std::mt19937_64 rng(9);
    // The second round loads the module again after it has been unloaded, so it also covers
    // starting afresh beside whatever the first round left in the process.
    for (int round = 0; round < 2; ++round) {
        host_module* module = host_open_module(path, error, sizeof error);
        ASSERT_NE(module, nullptr) << error;
        array x = matrix(64, 32, random_integers(rng, 64 * 32));
        mxArray* slot = nullptr;
        const mxArray* in[] = {x.get()};
        ASSERT_EQ(host_call(host_module_entry(module), 1, &slot, 1, in, error, sizeof error), 0) << error;
        // The result belongs to the caller and is a raw pointer here, so it is released by hand.
        // The input x is freed only at the end of the round, after the module is closed, which
        // works because arrays belong to the host and not to the module.
        mxDestroyArray(slot);
        host_close_module(module);
        // Leaves the idle team threads time to run on after the unload. If their code had been
        // unmapped with the module, the process would crash in this pause, whereas a test that
        // ended at once could miss it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace
