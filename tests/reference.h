// The plain loops the module's transform and reordering are held to, and an oracle that shares
// nothing with them: the O(n^2) definition and sign-change counting.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

// The butterfly network, stage by stage, span 1 from input to output and the rest in place, in the
// arithmetic of the samples' own type: every sum and difference rounds to T.
template <typename T>
void fwht(const T* in, T* out, long long n)
{
    for (long long i = 0; i < n; i += 2) {
        out[i] = in[i] + in[i + 1];
        out[i + 1] = in[i] - in[i + 1];
    }
    for (long long h = 2; h < n; h *= 2) {
        for (long long i = 0; i < n; ++i) {
            if ((i & h) != 0)
                continue;
            const T a = out[i];
            const T b = out[i + h];
            out[i] = a + b;
            out[i + h] = a - b;
        }
    }
}

inline long long reverse_bits(long long v, int k)
{
    long long r = 0;
    for (int b = 0; b < k; ++b)
        if (v & (1LL << b))
            r |= 1LL << (k - 1 - b);
    return r;
}

inline int log2_exact(long long n)
{
    int k = 0;
    while ((1LL << k) < n)
        ++k;
    return k;
}

// Position j takes natural coefficient rev_k(gray(j)), gathered from a copy, in ascending order.
template <typename T>
void order_sequency(T* column, long long n)
{
    const int k = log2_exact(n);
    std::vector<T> scratch(column, column + n);
    for (long long j = 1; j < n; ++j)
        column[j] = scratch[reverse_bits(j ^ (j >> 1), k)];
}

// Position p takes natural coefficient rev_k(p), gathered from a copy, in ascending order.
template <typename T>
void order_dyadic(T* column, long long n)
{
    const int k = log2_exact(n);
    std::vector<T> scratch(column, column + n);
    for (long long p = 1; p < n; ++p)
        column[p] = scratch[reverse_bits(p, k)];
}

inline std::vector<double> transform(const std::vector<double>& x, bool sequency)
{
    std::vector<double> y(x.size());
    fwht(x.data(), y.data(), static_cast<long long>(x.size()));
    if (sequency)
        order_sequency(y.data(), static_cast<long long>(y.size()));
    return y;
}

enum class ordering { sequency, natural, dyadic };

template <typename T>
std::vector<T> transform(const std::vector<T>& x, ordering order)
{
    std::vector<T> y(x.size());
    const long long n = static_cast<long long>(x.size());
    fwht(x.data(), y.data(), n);
    if (order == ordering::sequency)
        order_sequency(y.data(), n);
    else if (order == ordering::dyadic)
        order_dyadic(y.data(), n);
    return y;
}

// Doubles written out as a list, {1, 2, 3, 4}.
inline std::vector<double> transform(const std::vector<double>& x, ordering order)
{
    return transform<double>(x, order);
}

inline int hadamard_sign(long long i, long long j)
{
    return __builtin_popcountll(static_cast<unsigned long long>(i & j)) % 2 ? -1 : 1;
}

// y[i] = sum_j (-1)^popcount(i AND j) x[j], exact for small integers.
inline std::vector<double> definition(const std::vector<double>& x)
{
    const long long n = static_cast<long long>(x.size());
    std::vector<double> y(n, 0.0);
    for (long long i = 0; i < n; ++i)
        for (long long j = 0; j < n; ++j)
            y[i] += hadamard_sign(i, j) * x[j];
    return y;
}

// Sequency position s holds the coefficient of the Hadamard row with exactly s sign changes.
inline std::vector<double> by_sign_changes(const std::vector<double>& natural)
{
    const long long n = static_cast<long long>(natural.size());
    std::vector<double> y(n);
    for (long long i = 0; i < n; ++i) {
        long long changes = 0;
        for (long long j = 1; j < n; ++j)
            changes += hadamard_sign(i, j) != hadamard_sign(i, j - 1);
        y[changes] = natural[i];
    }
    return y;
}

} // namespace reference
