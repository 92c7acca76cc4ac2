// The butterfly and the sequency reordering alone, plain against fast, n = 2^1 ... 2^24: nanoseconds
// per butterfly and per element, and the ratio to the plain loop measured in the same run.
#include "../src/quelt.cpp"

#include "../tests/reference.h"
#include "report.h"


#include <cstring>
#include <random>
#include <vector>

namespace {

// The reordering as the module had it before the tiles: copy, then gather in ascending order with
// one call of the bit reversal per element.
void order_plain(double* column, long long n, long long (*bitreverse)(long long), long long shift)
{
    double* scratch = new double[n];
    for (long long j = 1; j < n; ++j)
        scratch[j] = column[j];
    for (long long j = 1; j < n; ++j) {
        const long long gray = j ^ (j >> 1);
        const unsigned long long reversed = static_cast<unsigned long long>(bitreverse(gray));
        column[j] = scratch[static_cast<long long>(reversed >> shift)];
    }
    delete[] scratch;
}

// The module's reordering, with the allocation that order_sequency_single makes.
void order_fast(double* column, long long n, long long (*bitreverse)(long long), long long shift)
{
    double* scratch = new double[n];
    reorder_sequency(column, scratch, n, bitreverse, shift);
    delete[] scratch;
}

// The same with the two-lane tiles, as on processors without AVX2.
void order_sse2(double* column, long long n, long long (*bitreverse)(long long), long long shift)
{
    double* scratch = new double[n];
    if (n < 64) {
        reorder_sequency(column, scratch, n, bitreverse, shift);
    } else {
        copy_through_caches(scratch, column, n);
        const tile_layout layout = layout_of_tiles(n, bitreverse, shift);
        if (layout.in_vectors)
            gather_sequency_sse2(column, scratch, n, layout, bitreverse, shift);
        else
            gather_sequency_scalar(column, scratch, n, layout, bitreverse, shift);
    }
    delete[] scratch;
}

// Columns as the host allocates them.
struct column_pair {
    explicit column_pair(long long n)
        : in(new double[n])
        , out(new double[n])
    {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (long long i = 0; i < n; ++i)
            in[i] = out[i] = value(rng);
    }
    ~column_pair()
    {
        delete[] in;
        delete[] out;
    }
    double* in;
    double* out;
};

void butterfly(benchmark::State& state, void (*run)(const double*, double*, long long))
{
    const int k = static_cast<int>(state.range(0));
    const long long n = 1LL << k;
    column_pair data(n);
    for (auto _ : state) {
        run(data.in, data.out, n);
        benchmark::DoNotOptimize(data.out);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(n / 2 * k);
}

void reordering(benchmark::State& state, void (*run)(double*, long long, long long (*)(long long), long long))
{
    const int k = static_cast<int>(state.range(0));
    const long long n = 1LL << k;
    const int width = k <= 8 ? 8 : k <= 16 ? 16 : k <= 24 ? 24 : 32;
    long long (*reverse)(long long) = width == 8 ? bitreverse8 : width == 16 ? bitreverse16
        : width == 24                           ? bitreverse24
                                                : bitreverse32;
    column_pair data(n);
    for (auto _ : state) {
        run(data.out, n, reverse, width - k);
        benchmark::DoNotOptimize(data.out);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(n);
}

void (*volatile plain_butterfly)(const double*, double*, long long) = reference::fwht;
void (*volatile fast_butterfly)(const double*, double*, long long) = fwht;
void (*volatile sse2_butterfly)(const double*, double*, long long) = fwht_sse2;

void register_all()
{
    for (int k = 1; k <= 24; ++k) {
        const std::string size = "2^" + std::to_string(k);
        benchmark::RegisterBenchmark(("fwht/plain/" + size).c_str(), [](benchmark::State& s) { butterfly(s, plain_butterfly); })
            ->Arg(k);
        benchmark::RegisterBenchmark(("fwht/fast/" + size).c_str(), [](benchmark::State& s) { butterfly(s, fast_butterfly); })
            ->Arg(k);
        benchmark::RegisterBenchmark(("fwht/sse2/" + size).c_str(), [](benchmark::State& s) { butterfly(s, sse2_butterfly); })
            ->Arg(k);
    }
    for (int k = 1; k <= 24; ++k) {
        const std::string size = "2^" + std::to_string(k);
        benchmark::RegisterBenchmark(("order/plain/" + size).c_str(), [](benchmark::State& s) { reordering(s, order_plain); })
            ->Arg(k);
        benchmark::RegisterBenchmark(("order/fast/" + size).c_str(), [](benchmark::State& s) { reordering(s, order_fast); })
            ->Arg(k);
        benchmark::RegisterBenchmark(("order/sse2/" + size).c_str(), [](benchmark::State& s) { reordering(s, order_sse2); })
            ->Arg(k);
    }
}

} // namespace

// The scratch column of each reordering comes from new[]: see keep_heap_if_asked.
int main(int argc, char** argv)
{
    std::vector<char*> rest = keep_heap_if_asked(argc, argv);
    std::printf("fast butterfly: %s\n", avx2_usable ? "AVX2" : "SSE2");
    register_all();
    return run_with_ratios(static_cast<int>(rest.size()), rest.data(), "per unit");
}
