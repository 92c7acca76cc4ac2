// Whole calls through the stand-in host, the module against the same module with the plain loops
// (bench/plain_quelt.cpp): vectors of 2^1 ... 2^24 samples in both orders, and a real 2^12 x 2^12
// matrix on 1, 2, 4, ... threads up to all the processors. Nanoseconds per sample, the ratio to the
// plain module in the same run.
//
// The stand-in host takes its arrays from calloc. With glibc's defaults a call that also allocates a
// scratch column ends with the top of the heap going back to the system, and the next call faults
// its result and its scratch in again, page by page; arrays of 32 MiB and more are fresh mappings
// every time. Both modules pay that alike, and it can outweigh the transform. --keep-heap makes the
// allocator keep what it has (M_MMAP_THRESHOLD and M_TRIM_THRESHOLD at 1 GiB), as a host that has
// been running for a while does; calloc then clears reused memory on the calling thread instead.
#include "host.h"
#include "report.h"

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <cstring>
#include <string>
#include <vector>

namespace {

mex_function plain_entry, fast_entry;

mex_function open_module(const char* variable)
{
    const char* path = std::getenv(variable);
    if (!path) {
        std::fprintf(stderr, "%s must name a built module\n", variable);
        std::exit(2);
    }
    char error[512];
    host_module* module = host_open_module(path, error, sizeof error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(2);
    }
    return host_module_entry(module);
}

mxArray* random_matrix(long long rows, long long columns)
{
    mxArray* a = mxCreateDoubleMatrix(rows, columns, mxREAL);
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    double* p = mxGetPr(a);
    for (long long i = 0; i < rows * columns; ++i)
        p[i] = value(rng);
    return a;
}

void whole_call(benchmark::State& state, mex_function* entry, long long rows, long long columns, double order)
{
    mxArray* x = random_matrix(rows, columns);
    mxArray* o = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(o) = order;
    const mxArray* inputs[2] = {x, o};
    char message[256];
    for (auto _ : state) {
        mxArray* y = nullptr;
        if (host_call(*entry, 1, &y, 2, inputs, message, sizeof message) != 0) {
            state.SkipWithError(message);
            break;
        }
        mxDestroyArray(y);
    }
    mxDestroyArray(x);
    mxDestroyArray(o);
    state.counters["units"] = static_cast<double>(rows * columns);
}

void register_all()
{
    const char* order_names[2] = {"sequency", "natural"};
    for (int which = 0; which < 2; ++which) {
        const double order = which == 0 ? 1.0 : 2.0;
        for (int k = 1; k <= 24; ++k) {
            const std::string name = std::string("vector ") + order_names[which];
            const std::string size = "/2^" + std::to_string(k);
            const long long n = 1LL << k;
            benchmark::RegisterBenchmark((name + "/plain" + size).c_str(),
                [=](benchmark::State& s) { whole_call(s, &plain_entry, n, 1, order); });
            benchmark::RegisterBenchmark((name + "/fast" + size).c_str(),
                [=](benchmark::State& s) { whole_call(s, &fast_entry, n, 1, order); });
        }
    }
    const int processors = omp_get_num_procs();
    for (int threads = 1;; threads *= 2) {
        if (threads > processors)
            threads = processors;
        const std::string size = "/" + std::to_string(threads) + " threads";
        for (int fast = 0; fast < 2; ++fast) {
            benchmark::RegisterBenchmark(
                (std::string("matrix 4096x4096") + (fast ? "/fast" : "/plain") + size).c_str(),
                [=](benchmark::State& s) {
                    omp_set_num_threads(threads);
                    whole_call(s, fast ? &fast_entry : &plain_entry, 4096, 4096, 1.0);
                })
                ->UseRealTime();
        }
        if (threads == processors)
            break;
    }
    // What the host itself spends on the matrix's result, to tell the module's share of a call.
    benchmark::RegisterBenchmark("matrix 4096x4096/host/creation", [](benchmark::State& s) {
        for (auto _ : s)
            mxDestroyArray(mxCreateDoubleMatrix(4096, 4096, mxREAL));
        s.counters["units"] = 4096.0 * 4096.0;
    })->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest = keep_heap_if_asked(argc, argv);
    plain_entry = open_module("QUELT_PLAIN_MODULE");
    fast_entry = open_module("QUELT_MODULE");
    register_all();
    return run_with_ratios(static_cast<int>(rest.size()), rest.data(), "per sample");
}
