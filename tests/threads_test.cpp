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

// Matrices of the first 1, 2, ..., 64 columns of one random matrix, in every order, real and
// complex, short columns that never get a team and long ones whose larger matrices do.
TEST(Threads, MatricesOfOneTo64ColumnsMatchThePlainLoops)
{
    std::mt19937_64 rng(5);
    for (int rows : {2, 8, 4096}) {
        const int widest = 64;
        const std::vector<double> re = random_doubles(rng, rows * widest, rows <= 8);
        const std::vector<double> im = random_doubles(rng, rows * widest, rows <= 8);
        for (ordering order : all_orders) {
            const std::vector<double> want_re = transform_columns(re, rows, order);
            const std::vector<double> want_im = transform_columns(im, rows, order);
            for (int columns = 1; columns <= widest; ++columns) {
                SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + ", " + name_of(order));
                array real_matrix = matrix(rows, columns, columns_of(re, rows, 0, columns));
                array complex_matrix = matrix(rows, columns, columns_of(re, rows, 0, columns), columns_of(im, rows, 0, columns));
                std::vector<double> imag;
                EXPECT_BITS(columns_of(want_re, rows, 0, columns), transformed(real_matrix.get(), order));
                EXPECT_BITS(columns_of(want_re, rows, 0, columns), transformed(complex_matrix.get(), order, &imag));
                EXPECT_BITS(columns_of(want_im, rows, 0, columns), imag);
            }
        }
    }
}

TEST(Threads, WideMatricesMatchThePlainLoopsOnThisTeam)
{
    std::mt19937_64 rng(6);
    for (const auto& shape : std::vector<std::pair<int, int>>{{2, 2}, {16, 3}, {256, 10}, {128, 17}, {4096, 64}, {1024, 200}, {64, 4096}}) {
        const int rows = shape.first, columns = shape.second;
        const std::vector<double> re = random_doubles(rng, rows * columns), im = random_doubles(rng, rows * columns);
        array x = matrix(rows, columns, re, im);
        for (ordering order : all_orders) {
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + ", " + name_of(order));
            std::vector<double> imag;
            EXPECT_BITS(transform_columns(re, rows, order), transformed(x.get(), order, &imag));
            EXPECT_BITS(transform_columns(im, rows, order), imag);
        }
    }
}

} // namespace
