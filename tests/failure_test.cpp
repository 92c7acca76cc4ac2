// Failures that a user cannot bring about on purpose but a session must survive: the host unable to
// create the result array, on the vector path and on the matrix path with the team the runtime gives
// (ctest runs this under several OMP_NUM_THREADS), and good calls after each refusal in the same
// process. The result is the only thing the module asks for, so the host's refusal is the only
// failure it can meet once the arguments are accepted.
#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using reference::ordering;

// What a good call must give: a result of the input's class, each column and part by the plain
// loops in T's arithmetic.
template <typename T>
void expect_transform(const outcome& r, const std::vector<T>& re, const std::vector<T>& im,
    long long rows, long long columns, ordering order)
{
    ASSERT_FALSE(r.failed) << r.message;
    ASSERT_NE(r.result, nullptr);
    ASSERT_EQ(mxGetClassID(r.result.get()), class_of<T>());
    const bool vector = rows == 1 || columns == 1;
    const long long n = vector ? rows * columns : rows;
    std::vector<T> want_re, want_im;
    for (long long c = 0; c < (vector ? 1 : columns); ++c) {
        const auto y = reference::transform<T>({re.begin() + c * n, re.begin() + (c + 1) * n}, order);
        want_re.insert(want_re.end(), y.begin(), y.end());
        if (!im.empty()) {
            const auto z = reference::transform<T>({im.begin() + c * n, im.begin() + (c + 1) * n}, order);
            want_im.insert(want_im.end(), z.begin(), z.end());
        }
    }
    EXPECT_EQ(bit_difference(want_re, real_of<T>(r.result.get())), "") << "real part";
    EXPECT_EQ(bit_difference(want_im, imag_of<T>(r.result.get())), "") << "imaginary part";
}

// ---------------------------------------------------------------------------------------------
// The host cannot create the result. The stand-in host refuses any part of more than `limit`
// bytes; a limit of exactly one part's size lets the call through, which shows that the module
// asks for the input's shape and nothing larger.

struct creation_case {
    const char* name;
    long long rows, columns;
    bool complex_input;
    ordering order;
    size_t limit;
    bool refused;
    bool single = false; // single samples, whose result the host creates through another function
};
void PrintTo(const creation_case& c, std::ostream* os) { *os << c.name; }

class ResultCreation : public testing::TestWithParam<creation_case> {};

template <typename T>
void expect_creation(const creation_case& c)
{
    std::mt19937_64 rng(12);
    const std::vector<T> re = random_samples<T>(rng, c.rows * c.columns);
    const std::vector<T> im = c.complex_input ? random_samples<T>(rng, c.rows * c.columns) : std::vector<T>();
    array x = typed_matrix<T>(c.rows, c.columns, re, im);
    const long long before = host_live_arrays();
    host_set_array_limit(c.limit);
    outcome r = call_in(x.get(), c.order);
    host_set_array_limit(static_cast<size_t>(-1));
    if (c.refused) {
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, host_refusal(c.rows, c.columns));
        EXPECT_EQ(r.result, nullptr);
    } else {
        expect_transform(r, re, im, c.rows, c.columns, c.order);
        r.result.reset();
    }
    EXPECT_EQ(host_live_arrays(), before);
    EXPECT_EQ(bit_difference(re, real_of<T>(x.get())), "") << "the input was changed";
    EXPECT_EQ(bit_difference(im, imag_of<T>(x.get())), "") << "the input was changed";
    expect_transform(call_in(x.get(), c.order), re, im, c.rows, c.columns, c.order);
}

TEST_P(ResultCreation, EndsWithTheHostsMessageAndLeavesNothing)
{
    if (GetParam().single)
        expect_creation<float>(GetParam());
    else
        expect_creation<double>(GetParam());
}

const size_t sample = sizeof(double);
const size_t single_sample = sizeof(float);

INSTANTIATE_TEST_SUITE_P(Failures, ResultCreation,
    testing::Values(
        creation_case{"column", 8, 1, false, ordering::sequency, 8 * sample - 1, true},
        creation_case{"column_just_fits", 8, 1, false, ordering::sequency, 8 * sample, false},
        creation_case{"long_column_natural", 1 << 16, 1, false, ordering::natural, (1 << 16) * sample - 1, true},
        creation_case{"complex_row", 1, 16, true, ordering::sequency, 64, true},
        creation_case{"complex_row_just_fits", 1, 16, true, ordering::sequency, 16 * sample, false},
        creation_case{"complex_column_dyadic", 1024, 1, true, ordering::dyadic, 4096, true},
        creation_case{"matrix", 64, 40, false, ordering::sequency, 1024, true},
        creation_case{"matrix_natural", 64, 40, false, ordering::natural, 64 * 40 * sample - 1, true},
        creation_case{"matrix_dyadic_just_fits", 64, 40, false, ordering::dyadic, 64 * 40 * sample, false},
        creation_case{"complex_matrix", 16, 9, true, ordering::sequency, 16 * 9 * sample - 1, true},
        creation_case{"complex_matrix_just_fits", 16, 9, true, ordering::sequency, 16 * 9 * sample, false},
        creation_case{"wide_complex_matrix_for_a_team", 2048, 96, true, ordering::dyadic, 2048 * 96 * sample - 1, true},
        creation_case{"wide_complex_matrix_for_a_team_just_fits", 2048, 96, true, ordering::natural,
            2048 * 96 * sample, false},
        // A single result is half the size of a double one: the module asks for no more.
        creation_case{"single_column", 8, 1, false, ordering::sequency, 8 * single_sample - 1, true, true},
        creation_case{"single_column_just_fits", 8, 1, false, ordering::sequency, 8 * single_sample, false, true},
        creation_case{"single_complex_row_natural", 1, 64, true, ordering::natural, 64 * single_sample - 1, true, true},
        creation_case{"single_complex_row_just_fits", 1, 64, true, ordering::dyadic, 64 * single_sample, false, true},
        creation_case{"single_matrix_dyadic", 64, 40, false, ordering::dyadic, 64 * 40 * single_sample - 1, true, true},
        creation_case{"single_wide_complex_matrix_for_a_team", 2048, 96, true, ordering::sequency,
            2048 * 96 * single_sample - 1, true, true},
        creation_case{"single_wide_complex_matrix_for_a_team_just_fits", 2048, 96, true, ordering::natural,
            2048 * 96 * single_sample, false, true}),
    [](const testing::TestParamInfo<creation_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A failed call leaves nothing that a later one could trip over.

struct failure_case {
    const char* name;
    std::function<outcome()> fail;
    std::string message;
};
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class AfterFailure : public testing::TestWithParam<failure_case> {};

TEST_P(AfterFailure, LaterCallsOfEveryKindAreRight)
{
    const failure_case& f = GetParam();
    std::mt19937_64 rng(13);
    const std::vector<double> v = random_doubles(rng, 256), vi = random_doubles(rng, 256);
    const std::vector<double> m = random_doubles(rng, 128 * 24), mi = random_doubles(rng, 128 * 24);
    array real_vector = column(v);
    array complex_vector = matrix(1, 256, v, vi);
    array complex_matrix = matrix(128, 24, m, mi);
    const long long before = host_live_arrays();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        outcome failed = f.fail();
        EXPECT_TRUE(failed.failed);
        EXPECT_EQ(failed.message, f.message);
        EXPECT_EQ(host_live_arrays(), before);

        expect_transform(call_in(real_vector.get(), ordering::sequency), v, {}, 256, 1, ordering::sequency);
        expect_transform(call_in(complex_vector.get(), ordering::natural), v, vi, 1, 256, ordering::natural);
        expect_transform(call_in(complex_vector.get(), ordering::dyadic), v, vi, 1, 256, ordering::dyadic);
        for (ordering order : {ordering::sequency, ordering::natural, ordering::dyadic})
            expect_transform(call_in(complex_matrix.get(), order), m, mi, 128, 24, order);
        EXPECT_EQ(host_live_arrays(), before);
    }
}

outcome with_order(array order)
{
    array x = column({1, 2, 3, 4});
    return call({x.get(), order.get()});
}

template <typename T = double>
outcome creation_refused(long long rows, long long columns)
{
    array x = typed_matrix<T>(rows, columns, std::vector<T>(rows * columns, T(1)), std::vector<T>(rows * columns, T(2)));
    host_set_array_limit(4096);
    outcome r = call({x.get()});
    host_set_array_limit(static_cast<size_t>(-1));
    return r;
}

INSTANTIATE_TEST_SUITE_P(Failures, AfterFailure,
    testing::Values(
        failure_case{"argument_count", [] { array x = column({1, 2}); return call({x.get()}, 2); }, messages::arguments},
        failure_case{"class", [] { array x(mxCreateString("abcd")); return call({x.get()}); }, messages::input_class},
        failure_case{"order_name", [] { return with_order(array(mxCreateString("walsh"))); }, messages::order_name},
        failure_case{"order_class", [] { auto d = std::vector<mwSize>{1, 1}; return with_order(array(mxCreateCellArray(2, d.data()))); },
            messages::order_class},
        failure_case{"order_sparse", [] { return with_order(array(mxCreateSparse(1, 1, 1, mxREAL))); }, messages::order_sparse},
        failure_case{"vector_creation", [] { return creation_refused(1024, 1); }, host_refusal(1024, 1)},
        failure_case{"matrix_creation", [] { return creation_refused(64, 40); }, host_refusal(64, 40)},
        failure_case{"single_matrix_creation", [] { return creation_refused<float>(128, 40); }, host_refusal(128, 40)}),
    [](const testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

} // namespace
