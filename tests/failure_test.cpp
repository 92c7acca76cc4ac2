// Failures that a user cannot bring about on purpose but a session must survive: the scratch buffer
// of the sequency reordering refused at one chosen column and part, on the vector path and on the
// matrix path with the team the runtime gives (ctest runs this under several OMP_NUM_THREADS); the
// host unable to create the result array; and good calls after each of them in the same process.
//
// The column is targeted by thread and call number rather than by a global count, which would name
// a different column on each run once several threads allocate at once: the loop is divided
// statically, so thread t of a team of T owns a fixed block of the columns and allocates for them
// in order, real part before imaginary part. Each case first makes the call with nothing failing and
// checks that every thread allocated exactly for the block it owns, so a wrong idea of the division
// shows as that, not as a failure at some other column.
#include "reference.h"
#include "scratch_failure.h"
#include "support.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char* const message_arguments = "One output and one input required.";
const char* const message_class = "Input must be a full double array.";
const char* const message_order = "Order must be numeric.";
const char* const message_memory = "Out of memory.";

int thread_number()
{
    return omp_get_thread_num();
}

// The block of columns that thread t of a team of `team` takes out of `columns`.
struct block {
    long long first, count;
};

block block_of(int t, int team, long long columns)
{
    const long long q = columns / team, r = columns % team;
    return t < r ? block{t * (q + 1), q + 1} : block{t * q + r, q};
}

// What a good call must give: each column and part by the plain loops.
void expect_transform(const outcome& r, const std::vector<double>& re, const std::vector<double>& im,
    long long rows, long long columns, bool sequency)
{
    ASSERT_FALSE(r.failed) << r.message;
    ASSERT_NE(r.result, nullptr);
    const bool vector = rows == 1 || columns == 1;
    const long long n = vector ? rows * columns : rows;
    std::vector<double> want_re, want_im;
    for (long long c = 0; c < (vector ? 1 : columns); ++c) {
        const auto y = reference::transform({re.begin() + c * n, re.begin() + (c + 1) * n}, sequency);
        want_re.insert(want_re.end(), y.begin(), y.end());
        if (!im.empty()) {
            const auto z = reference::transform({im.begin() + c * n, im.begin() + (c + 1) * n}, sequency);
            want_im.insert(want_im.end(), z.begin(), z.end());
        }
    }
    EXPECT_EQ(first_difference(want_re, real_of(r.result.get())), -1);
    EXPECT_EQ(first_difference(want_im, imag_of(r.result.get())), -1);
}

// ---------------------------------------------------------------------------------------------
// The scratch allocation refused at one column and part.

enum class which { first, middle, last };

struct column_case {
    const char* name;
    long long rows, columns;
    bool complex_input;
    which column;
    int part; // 0 real, 1 imaginary
};
void PrintTo(const column_case& c, std::ostream* os) { *os << c.name; }

class ScratchAtColumn : public testing::TestWithParam<column_case> {};

TEST_P(ScratchAtColumn, FailsThatCallAloneAndTheNextCallsAreRight)
{
    const column_case& c = GetParam();
    std::mt19937_64 rng(11);
    const std::vector<double> re = random_doubles(rng, c.rows * c.columns);
    const std::vector<double> im = c.complex_input ? random_doubles(rng, c.rows * c.columns) : std::vector<double>();
    array x = matrix(c.rows, c.columns, re, im);

    const bool vector = c.rows == 1 || c.columns == 1;
    const long long columns = vector ? 1 : c.columns;
    const int team = vector ? 1 : omp_get_max_threads();
    const int parts = c.complex_input ? 2 : 1;
    const long long target = c.column == which::first ? 0 : c.column == which::middle ? columns / 2 : columns - 1;
    int owner = 0;
    while (block_of(owner, team, columns).first + block_of(owner, team, columns).count <= target)
        ++owner;
    const long long call_number = (target - block_of(owner, team, columns).first) * parts + c.part;
    SCOPED_TRACE("team of " + std::to_string(team) + ": column " + std::to_string(target) + " part "
        + std::to_string(c.part) + " is call " + std::to_string(call_number) + " of thread " + std::to_string(owner));

    {
        // Nothing fails here: the allocations per thread show the division the targeting relies on.
        outcome probe;
        std::vector<long long> seen(team + 1);
        {
            scratch_failure_on_thread counting(thread_number, 0, -1);
            probe = call({x.get()});
            for (int t = 0; t <= team; ++t)
                seen[t] = scratch_allocations_seen_on_thread(t);
        }
        expect_transform(probe, re, im, c.rows, c.columns, true);
        for (int t = 0; t < team; ++t)
            EXPECT_EQ(seen[t], block_of(t, team, columns).count * parts) << "thread " << t;
        EXPECT_EQ(seen[team], 0);
    }

    const long long before = host_live_arrays();
    {
        scratch_failure_on_thread failing(thread_number, owner, call_number);
        outcome r = call({x.get()});
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, message_memory);
        EXPECT_EQ(r.result, nullptr);
        EXPECT_EQ(scratch_failures_thrown(), 1);
    }
    EXPECT_EQ(host_live_arrays(), before);

    expect_transform(call({x.get()}), re, im, c.rows, c.columns, true);
    array natural = scalar(2.0);
    expect_transform(call({x.get(), natural.get()}), re, im, c.rows, c.columns, false);
}

INSTANTIATE_TEST_SUITE_P(Failures, ScratchAtColumn,
    testing::Values(
        column_case{"vector_real_part", 1024, 1, false, which::first, 0},
        column_case{"vector_imaginary_part", 1024, 1, true, which::first, 1},
        column_case{"row_vector_real_part_of_complex", 1, 64, true, which::first, 0},
        column_case{"matrix_first_column", 64, 40, false, which::first, 0},
        column_case{"matrix_middle_column", 64, 40, false, which::middle, 0},
        column_case{"matrix_last_column", 64, 40, false, which::last, 0},
        column_case{"complex_matrix_first_column_imaginary", 32, 41, true, which::first, 1},
        column_case{"complex_matrix_middle_column_real", 32, 41, true, which::middle, 0},
        column_case{"complex_matrix_last_column_imaginary", 32, 41, true, which::last, 1},
        column_case{"fewer_columns_than_threads_last", 8, 3, true, which::last, 1},
        column_case{"two_by_two_last", 2, 2, false, which::last, 0}),
    [](const testing::TestParamInfo<column_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The host cannot create the result.

struct creation_case {
    const char* name;
    long long rows, columns;
    bool complex_input;
    size_t limit;
    const char* message;
};
void PrintTo(const creation_case& c, std::ostream* os) { *os << c.name; }

class ResultCreation : public testing::TestWithParam<creation_case> {};

TEST_P(ResultCreation, EndsWithTheHostsErrorBeforeAnyWork)
{
    const creation_case& c = GetParam();
    std::mt19937_64 rng(12);
    const std::vector<double> re = random_doubles(rng, c.rows * c.columns);
    const std::vector<double> im = c.complex_input ? random_doubles(rng, c.rows * c.columns) : std::vector<double>();
    array x = matrix(c.rows, c.columns, re, im);
    const long long before = host_live_arrays();
    {
        // Counting only: no allocation may happen once the result could not be had.
        scratch_failures counting(1LL << 60, 1);
        host_set_array_limit(c.limit);
        outcome r = call({x.get()});
        host_set_array_limit(static_cast<size_t>(-1));
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.result, nullptr);
        EXPECT_EQ(scratch_allocations_seen(), 0);
    }
    EXPECT_EQ(host_live_arrays(), before);
    expect_transform(call({x.get()}), re, im, c.rows, c.columns, true);
}

INSTANTIATE_TEST_SUITE_P(Failures, ResultCreation,
    testing::Values(
        creation_case{"column", 8, 1, false, 63, "Out of memory: cannot create an array of size 8x1."},
        creation_case{"complex_row", 1, 16, true, 64, "Out of memory: cannot create an array of size 1x16."},
        creation_case{"matrix", 64, 40, false, 1024, "Out of memory: cannot create an array of size 64x40."},
        creation_case{"complex_matrix_no_limit_to_spare", 16, 9, true, 16 * 9 * 8 - 1,
            "Out of memory: cannot create an array of size 16x9."}),
    [](const testing::TestParamInfo<creation_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A failed call leaves nothing that a later one could trip over.

struct failure_case {
    const char* name;
    std::function<outcome()> fail;
    const char* message;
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
    array natural = scalar(2.0);
    const long long before = host_live_arrays();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        outcome failed = f.fail();
        EXPECT_TRUE(failed.failed);
        EXPECT_EQ(failed.message, f.message);
        EXPECT_EQ(host_live_arrays(), before);

        expect_transform(call({real_vector.get()}), v, {}, 256, 1, true);
        expect_transform(call({complex_vector.get(), natural.get()}), v, vi, 1, 256, false);
        expect_transform(call({complex_matrix.get()}), m, mi, 128, 24, true);
        expect_transform(call({complex_matrix.get(), natural.get()}), m, mi, 128, 24, false);
        EXPECT_EQ(host_live_arrays(), before);
    }
}

outcome refused_order()
{
    array x = column({1, 2, 3, 4});
    array o(mxCreateString("natural"));
    return call({x.get(), o.get()});
}

outcome scratch_refused_in_the_last_thread()
{
    std::mt19937_64 rng(14);
    array x = matrix(64, 40, random_doubles(rng, 64 * 40), random_doubles(rng, 64 * 40));
    scratch_failure_on_thread failing(thread_number, omp_get_max_threads() - 1, 0);
    return call({x.get()});
}

outcome scratch_refused_on_every_call()
{
    std::mt19937_64 rng(15);
    array x = matrix(64, 40, random_doubles(rng, 64 * 40));
    scratch_failures failing(0, 1LL << 60);
    return call({x.get()});
}

outcome creation_refused()
{
    array x = column(std::vector<double>(1024, 1.0));
    host_set_array_limit(4096);
    outcome r = call({x.get()});
    host_set_array_limit(static_cast<size_t>(-1));
    return r;
}

INSTANTIATE_TEST_SUITE_P(Failures, AfterFailure,
    testing::Values(
        failure_case{"argument_count", [] { array x = column({1, 2}); return call({x.get()}, 2); }, message_arguments},
        failure_case{"class", [] { array x(mxCreateString("abcd")); return call({x.get()}); }, message_class},
        failure_case{"order", refused_order, message_order},
        failure_case{"scratch_in_the_last_thread", scratch_refused_in_the_last_thread, message_memory},
        failure_case{"scratch_on_every_call", scratch_refused_on_every_call, message_memory},
        failure_case{"result_creation", creation_refused, "Out of memory: cannot create an array of size 1024x1."}),
    [](const testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

} // namespace
