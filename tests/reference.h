// The plain loops the module's transform and reordering are held to, and an oracle that shares
// nothing with them: the O(n^2) definition and sign-change counting.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

// The span that joins the two halves of a block of 2h samples, in place: lower + upper, lower - upper.
template <typename T>
void join_halves(T* block, long long h)
{
    for (long long i = 0; i < h; ++i) {
        const T a = block[i];
        const T b = block[i + h];
        block[i] = a + b;
        block[i + h] = a - b;
    }
}

// The butterfly network, span 1 from input to output and the rest in place, in the arithmetic of
// the samples' own type: every sum and difference rounds to T. Each half of a column is finished
// before the span that joins them, so a long column is done a cache-sized block at a time rather
// than a pass over all of it per span; every butterfly still takes the same two values.
template <typename T>
void fwht(const T* in, T* out, long long n)
{
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const long long block = 2048;
    if (n <= block) {
        for (long long i = 0; i < n; i += 2) {
            out[i] = in[i] + in[i + 1];
            out[i + 1] = in[i] - in[i + 1];
        }
        for (long long h = 2; h < n; h *= 2)
            for (long long base = 0; base < n; base += 2 * h)
                join_halves(out + base, h);
        return;
    }
    const long long h = n / 2;
    fwht(in, out, h);
    fwht(in + h, out + h, h);
    join_halves(out, h);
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

// The bits of v in reverse order, a byte at a time through a table of reverse_bits: the same
// answer in a few steps rather than one per bit, for every index of a long column.
inline long long reverse_bits_by_bytes(long long v, int k)
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> table(256);
        for (int b = 0; b < 256; ++b)
            table[b] = static_cast<unsigned char>(reverse_bits(b, 8));
        return table;
    }();
    unsigned long long r = 0;
    for (int shift = 0; shift < 64; shift += 8)
        r = (r << 8) | bytes[(static_cast<unsigned long long>(v) >> shift) & 255];
    return k == 0 ? 0 : static_cast<long long>(r >> (64 - k));
}

// column[j] = copy[source(j)] for every j, from a copy of the column. The j are taken eight by
// eight lowest bits for each of eight highest bits, so that a reversal, which turns one into the
// other, reads eight samples of each line of the copy and writes a whole line of the column in
// turn, where j in ascending order would read a line of its own for every sample.
template <typename T, typename Source>
void gather(T* column, long long n, const Source& source)
{
    const std::vector<T> copy(column, column + n);
    if (n < 64) {
        for (long long j = 0; j < n; ++j)
            column[j] = copy[source(j)];
        return;
    }
    const long long top_step = n / 8;
    for (long long middle = 0; middle < top_step; middle += 8)
        for (long long top = 0; top < n; top += top_step)
            for (long long low = 0; low < 8; ++low) {
                const long long j = top + middle + low;
                column[j] = copy[source(j)];
            }
}

// Position j takes natural coefficient rev_k(gray(j)).
template <typename T>
void order_sequency(T* column, long long n)
{
    const int k = log2_exact(n);
    gather(column, n, [k](long long j) { return reverse_bits_by_bytes(j ^ (j >> 1), k); });
}

// Position p takes natural coefficient rev_k(p).
template <typename T>
void order_dyadic(T* column, long long n)
{
    const int k = log2_exact(n);
    gather(column, n, [k](long long p) { return reverse_bits_by_bytes(p, k); });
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
