// Whole calls of a built module through the stand-in host, in each order, n = 2^4 ... 2^22: the best
// of several rounds, the orders taken in turn within each round, less what creating and destroying
// the result alone costs, so that the module's share of a call is compared across orders in one run.
// Plain C++ with no benchmark library, so that the Windows build of it runs under Wine as well:
//   orders_per_call MODULE
#include "host.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of several rounds of each call, the calls taken in turn within every round, so that a
// slow spell of a shared machine falls on all of them alike rather than on the one it came during.
template <size_t N>
void best_in_turn(const std::function<void()> (&calls)[N], long long n, double (&best)[N])
{
    long long repeats = (1LL << 24) / n;
    if (repeats < 4)
        repeats = 4;
    for (double& b : best)
        b = 1e30;
    for (int round = 0; round < 15; ++round)
        for (size_t c = 0; c < N; ++c) {
            const auto start = std::chrono::steady_clock::now();
            for (long long r = 0; r < repeats; ++r)
                calls[c]();
            const double each = seconds_since(start) / static_cast<double>(repeats);
            if (each < best[c])
                best[c] = each;
        }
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
        mxArray* orders[3];
        const mxArray* inputs[3][2];
        for (int o = 0; o < 3; ++o) {
            orders[o] = mxCreateString(names[o]);
            inputs[o][0] = x;
            inputs[o][1] = orders[o];
        }
        const auto call = [&](int o) {
            mxArray* out[1] = {nullptr};
            host_call(entry, 1, out, 2, inputs[o], error, sizeof error);
            mxDestroyArray(out[0]);
        };
        const std::function<void()> calls[4] = {[&] { mxDestroyArray(mxCreateDoubleMatrix(n, 1, mxREAL)); },
            [&] { call(0); }, [&] { call(1); }, [&] { call(2); }};
        double best[4];
        best_in_turn(calls, n, best);
        const double create = best[0];
        double share[3];
        for (int o = 0; o < 3; ++o) {
            share[o] = best[o + 1] - create;
            mxDestroyArray(orders[o]);
        }
        std::printf("%6lld %12.2f %12.2f %12.2f %12.2f %9.2fx %9.2fx\n", n, create * 1e6, share[0] * 1e6,
            share[1] * 1e6, share[2] * 1e6, share[1] / share[0], share[2] / share[0]);
        mxDestroyArray(x);
    }
    host_close_module(module);
    return 0;
}
