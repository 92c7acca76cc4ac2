// The thread team. ctest runs these under OMP_NUM_THREADS of 1, 2, 3, the processor count, twice
// that and more: whatever the team, and whether the matrix gets one at all, the result is the plain
// loops' to the bit, so it is the same for every team.
#include "expect.h"
#include "support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each case runs on double matrices and on single ones, whose columns the plain loops give in float.
template <typename T>
class Threads : public testing::Test {};
using precisions = testing::Types<double, float>;
TYPED_TEST_SUITE(Threads, precisions);

// Matrices of the first 1, 2, ..., 64 columns of one random matrix, in every order, real and
// complex, short columns that never get a team and long ones whose larger matrices do.
TYPED_TEST(Threads, MatricesOfOneTo64ColumnsMatchThePlainLoops)
{
    using T = TypeParam;
    std::mt19937_64 rng(5);
    for (int rows : {2, 8, 4096}) {
        const int widest = 64;
        const std::vector<T> re = random_samples<T>(rng, rows * widest, rows <= 8);
        const std::vector<T> im = random_samples<T>(rng, rows * widest, rows <= 8);
        for (ordering order : all_orders) {
            const std::vector<T> want_re = transform_columns(re, rows, order);
            const std::vector<T> want_im = transform_columns(im, rows, order);
            for (int columns = 1; columns <= widest; ++columns) {
                SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + ", " + name_of(order));
                array real_matrix = typed_matrix<T>(rows, columns, columns_of(re, rows, 0, columns));
                array complex_matrix = typed_matrix<T>(rows, columns, columns_of(re, rows, 0, columns), columns_of(im, rows, 0, columns));
                std::vector<T> imag;
                EXPECT_BITS(columns_of(want_re, rows, 0, columns), transformed<T>(real_matrix.get(), order));
                EXPECT_BITS(columns_of(want_re, rows, 0, columns), transformed<T>(complex_matrix.get(), order, &imag));
                EXPECT_BITS(columns_of(want_im, rows, 0, columns), imag);
            }
        }
    }
}

TYPED_TEST(Threads, WideMatricesMatchThePlainLoopsOnThisTeam)
{
    using T = TypeParam;
    std::mt19937_64 rng(6);
    for (const auto& shape : std::vector<std::pair<int, int>>{{2, 2}, {16, 3}, {256, 10}, {128, 17}, {4096, 64}, {1024, 200}, {64, 4096}}) {
        const int rows = shape.first, columns = shape.second;
        const std::vector<T> re = random_samples<T>(rng, rows * columns), im = random_samples<T>(rng, rows * columns);
        array x = typed_matrix<T>(rows, columns, re, im);
        for (ordering order : all_orders) {
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + ", " + name_of(order));
            std::vector<T> imag;
            EXPECT_BITS(transform_columns(re, rows, order), transformed<T>(x.get(), order, &imag));
            EXPECT_BITS(transform_columns(im, rows, order), imag);
        }
    }
}

} // namespace
