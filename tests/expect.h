// What the GoogleTest suites expect of a call through the stand-in host: a result of the input's
// shape, each column by the plain loops, the same bits.
#pragma once

#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using reference::ordering;

inline const char* name_of(ordering order)
{
    return order == ordering::sequency ? "sequency" : order == ordering::natural ? "natural" : "dyadic";
}

inline const ordering all_orders[] = {ordering::sequency, ordering::natural, ordering::dyadic};

// Runs quelt(x) or quelt(x, order) and expects a result of x's shape, complexity and class, whose
// samples are of type T (double, or float for a single x).
template <typename T = double>
std::vector<T> transformed(const mxArray* x, const mxArray* order = nullptr, std::vector<T>* imag = nullptr)
{
    outcome r = order ? call({x, order}) : call({x});
    EXPECT_FALSE(r.failed) << r.message;
    if (r.failed)
        return {};
    EXPECT_EQ(mxGetM(r.result.get()), mxGetM(x));
    EXPECT_EQ(mxGetN(r.result.get()), mxGetN(x));
    EXPECT_EQ(mxGetNumberOfDimensions(r.result.get()), 2u);
    EXPECT_EQ(mxIsComplex(r.result.get()), mxIsComplex(x));
    EXPECT_EQ(mxGetClassID(r.result.get()), mxGetClassID(x));
    if (mxGetClassID(r.result.get()) != class_of<T>())
        return {};
    if (imag)
        *imag = imag_of<T>(r.result.get());
    return real_of<T>(r.result.get());
}

template <typename T = double>
std::vector<T> transformed(const mxArray* x, ordering order, std::vector<T>* imag = nullptr)
{
    array o = order_argument(order);
    return transformed<T>(x, o.get(), imag);
}

#define EXPECT_BITS(expected, actual) EXPECT_EQ(bit_difference(expected, actual), "")

// The columns c0 .. c1 - 1 of a rows-row matrix stored column after column; none of a matrix that
// has not that many (a call that failed).
template <typename T>
std::vector<T> columns_of(const std::vector<T>& m, long long rows, long long c0, long long c1)
{
    if (static_cast<long long>(m.size()) < c1 * rows)
        return {};
    return std::vector<T>(m.begin() + c0 * rows, m.begin() + c1 * rows);
}

// Every column of a rows-row matrix through the plain loops, in T's arithmetic.
template <typename T>
std::vector<T> transform_columns(const std::vector<T>& m, long long rows, ordering order)
{
    std::vector<T> y;
    for (long long c = 0; c * rows < static_cast<long long>(m.size()); ++c) {
        const std::vector<T> t = reference::transform<T>(columns_of(m, rows, c, c + 1), order);
        y.insert(y.end(), t.begin(), t.end());
    }
    return y;
}
