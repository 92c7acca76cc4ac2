// Whole calls of a built module through the stand-in host, in each order, n = 2^4 ... 2^22: the best
// of several rounds, less what creating and destroying the result alone costs, so that the module's
// share of a call is compared across orders in one run. Plain C++ with no benchmark library, so that
// the Windows build of it runs under Wine as well:
//   orders_per_call MODULE
#include "host.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename F>
double best_of(F f, long long n)
{
    long long repeats = (1LL << 24) / n;
    if (repeats < 4)
        repeats = 4;
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (long long r = 0; r < repeats; ++r)
            f();
        const double each = seconds_since(start) / static_cast<double>(repeats);
        if (each < best)
            best = each;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orders_per_call MODULE\n");
        return 2;
    }
    char error[512] = "";
    host_module* module = host_open_module(argv[1], error, sizeof error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    const mex_function entry = host_module_entry(module);
    const char* names[] = {"hadamard", "sequency", "dyadic"};
    std::printf("%6s %12s %12s %12s %12s %10s %10s\n", "n", "create us", "natural us", "sequency us", "dyadic us",
        "seq/nat", "dya/nat");
    for (int k = 4; k <= 22; k += 2) {
        const long long n = 1LL << k;
        mxArray* x = mxCreateDoubleMatrix(n, 1, mxREAL);
        double* samples = mxGetPr(x);
        for (long long i = 0; i < n; ++i)
            samples[i] = static_cast<double>(i % 13) - 6.0;
        const double create = best_of([&] { mxDestroyArray(mxCreateDoubleMatrix(n, 1, mxREAL)); }, n);
        double share[3];
        for (int o = 0; o < 3; ++o) {
            mxArray* order = mxCreateString(names[o]);
            const mxArray* inputs[2] = {x, order};
            share[o] = best_of(
                           [&] {
                               mxArray* out[1] = {nullptr};
                               host_call(entry, 1, out, 2, inputs, error, sizeof error);
                               mxDestroyArray(out[0]);
                           },
                           n)
                - create;
            mxDestroyArray(order);
        }
        std::printf("%6lld %12.2f %12.2f %12.2f %12.2f %9.2fx %9.2fx\n", n, create * 1e6, share[0] * 1e6,
            share[1] * 1e6, share[2] * 1e6, share[1] / share[0], share[2] / share[0]);
        mxDestroyArray(x);
    }
    host_close_module(module);
    return 0;
}
