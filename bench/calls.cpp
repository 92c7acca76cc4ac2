// Whole calls through the stand-in host, the module against a module made from the plain loops of
// tests/reference.h (bench/plain_quelt.cpp): vectors of 2^1 ... 2^24 samples in both orders, and a real 2^12 x 2^12
// matrix on 1, 2, 4, ... threads up to all the processors. Nanoseconds per sample, the ratio to the
// plain module in the same run. Beside each, the same call on single samples (fast_single, as a
// multiple of the double call's time); and the single matrix against a call that only copies its
// 64 MiB into the result the host creates, on the same team: what no transform of it can beat.
//
// The stand-in host takes its arrays from calloc. With glibc's defaults a call ends with the top of
// the heap going back to the system, and the next call faults its result in again, page by page
// (the plain module's scratch column too); arrays of 32 MiB and more are fresh mappings every time.
// It can outweigh the transform. --keep-heap makes the
// allocator keep what it has (M_MMAP_THRESHOLD and M_TRIM_THRESHOLD at 1 GiB), as a host that has
// been running for a while does; calloc then clears reused memory on the calling thread instead.
//
// --teams times whole matrix calls instead, for the thread team (bench/threads runs it): see
// register_teams below.
#include "../tests/support.h"
#include "host.h"
#include "report.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

mex_function plain_entry, fast_entry;

// Random samples of type T (double or float) in an array of its class.
template <typename T>
mxArray* random_matrix(long long rows, long long columns)
{
    mxArray* a = mxCreateNumericMatrix(rows, columns, sizeof(T) == sizeof(float) ? mxSINGLE_CLASS : mxDOUBLE_CLASS, mxREAL);
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    T* p = static_cast<T*>(mxGetData(a));
    for (long long i = 0; i < rows * columns; ++i)
        p[i] = static_cast<T>(value(rng));
    return a;
}

template <typename T = double>
void whole_call(benchmark::State& state, mex_function* entry, long long rows, long long columns, double order)
{
    mxArray* x = random_matrix<T>(rows, columns);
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

// A call that only copies a 4096 x 4096 single matrix into a result the host creates, its columns
// split over the team as the module splits them: the bytes every transform of it must move.
void copy_call(benchmark::State& state, int threads)
{
    const long long rows = 4096, columns = 4096;
    mxArray* x = random_matrix<float>(rows, columns);
    const float* from = static_cast<const float*>(mxGetData(x));
    for (auto _ : state) {
        mxArray* y = mxCreateNumericMatrix(rows, columns, mxSINGLE_CLASS, mxREAL);
        float* to = static_cast<float*>(mxGetData(y));
#pragma omp parallel for schedule(static) num_threads(threads)
        for (long long c = 0; c < columns; ++c)
            std::memcpy(to + c * rows, from + c * rows, rows * sizeof(float));
        benchmark::DoNotOptimize(to);
        mxDestroyArray(y);
    }
    mxDestroyArray(x);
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
            benchmark::RegisterBenchmark((name + "/fast_single" + size).c_str(),
                [=](benchmark::State& s) { whole_call<float>(s, &fast_entry, n, 1, order); });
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
        // The single matrix beside the double one, and again beside the copy of its bytes.
        const auto single_matrix = [=](benchmark::State& s) {
            omp_set_num_threads(threads);
            whole_call<float>(s, &fast_entry, 4096, 4096, 1.0);
        };
        benchmark::RegisterBenchmark(("matrix 4096x4096/fast_single" + size).c_str(), single_matrix)->UseRealTime();
        // The plain form of the single matrix is the copy of its bytes, as in the kernel benchmark.
        benchmark::RegisterBenchmark(("matrix 4096x4096 single/plain" + size).c_str(),
            [=](benchmark::State& s) { copy_call(s, threads); })
            ->UseRealTime();
        benchmark::RegisterBenchmark(("matrix 4096x4096 single/fast" + size).c_str(), single_matrix)->UseRealTime();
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

// ---- --teams: the thread team ------------------------------------------------------------------
//
// Whole matrix calls on the team sizes a user can ask for (omp_set_num_threads, which sets what
// OMP_NUM_THREADS would): one thread, two, as many as there are processors, and twice that. Two
// modules are loaded side by side and share this process's OpenMP runtime, so their times come from
// the same run:
//   after     QUELT_MODULE: the module as built
//   any team  QUELT_ANY_TEAM_MODULE: the same source with no lower limit on the team
//             (team_from_samples 0); where its teams first beat its one thread is where a team
//             starts to pay, and the module's limit is chosen from that.
// A table of medians is printed at the end; --table=FILE writes every median, tab-separated.

mex_function any_team_entry;

struct shape {
    long long rows, columns;
    double order;
};

std::string name_of(const shape& s)
{
    return std::to_string(s.rows) + "x" + std::to_string(s.columns) + (s.order < 2 ? " sequency" : " natural");
}

// Medians by shape, module and team size asked.
class team_reporter : public benchmark::BenchmarkReporter {
public:
    explicit team_reporter(FILE* table)
        : table_(table)
    {
    }

    bool ReportContext(const Context& context) override
    {
        std::printf("%d processors at %.0f MHz%s; medians of the repetitions\n", context.cpu_info.num_cpus,
            context.cpu_info.cycles_per_second / 1e6,
            context.cpu_info.scaling == benchmark::CPUInfo::ENABLED ? ", frequency scaling on" : "");
        if (table_)
            std::fprintf(table_, "shape\tmodule\tthreads\tns_per_call\n");
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::printf("%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                continue;
            }
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name != "median" : run.repetitions > 1)
                continue;
            // "teams/SHAPE/MODULE/THREADS"
            std::string name = run.benchmark_name();
            name = name.substr(name.find('/') + 1);
            const size_t a = name.find('/'), b = name.find('/', a + 1);
            const std::string shape = name.substr(0, a), module = name.substr(a + 1, b - a - 1);
            const int threads = std::atoi(name.c_str() + b + 1);
            const double ns = run.GetAdjustedRealTime();
            medians_[shape][module][threads] = ns;
            std::fprintf(stderr, "%-28s %-9s %3d threads %14.0f ns\n", shape.c_str(), module.c_str(), threads, ns);
            if (table_)
                std::fprintf(table_, "%s\t%s\t%d\t%.1f\n", shape.c_str(), module.c_str(), threads, ns);
        }
    }

    double at(const std::string& shape, const std::string& module, int threads) const
    {
        const auto s = medians_.find(shape);
        if (s == medians_.end())
            return 0;
        const auto m = s->second.find(module);
        if (m == s->second.end())
            return 0;
        const auto t = m->second.find(threads);
        return t == m->second.end() ? 0 : t->second;
    }

private:
    FILE* table_;
    std::map<std::string, std::map<std::string, std::map<int, double>>> medians_;
};

std::string micros(double ns)
{
    char text[32];
    if (ns <= 0)
        std::snprintf(text, sizeof text, "-");
    else if (ns < 1e5)
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f us", ns / 1e3);
    return text;
}

// a / b as a factor, or as a fraction 1/m where it is far below one.
std::string ratio(double a, double b)
{
    char text[32];
    if (a <= 0 || b <= 0)
        std::snprintf(text, sizeof text, "-");
    else if (a / b < 0.095)
        std::snprintf(text, sizeof text, "1/%.0f", b / a);
    else
        std::snprintf(text, sizeof text, "%.2fx", a / b);
    return text;
}

// The shapes asked about, and the sweep that places the limit: every total from 2^8 to 2^18 samples
// as 2 columns, 8 columns and rows of 8.
std::vector<shape> named_shapes()
{
    return {{8, 2, 1}, {8, 64, 1}, {64, 64, 1}, {1024, 4, 1}, {4096, 4096, 1}, {4096, 4096, 2}};
}

std::vector<shape> sweep_shapes()
{
    std::vector<shape> shapes;
    for (int k = 8; k <= 18; ++k) {
        const long long total = 1LL << k;
        shapes.push_back({total / 2, 2, 1});
        shapes.push_back({total / 8, 8, 1});
        shapes.push_back({8, total / 8, 1});
    }
    return shapes;
}

void register_team(const shape& s, const char* module, mex_function* entry, int threads)
{
    const std::string name = "teams/" + name_of(s) + "/" + module + "/" + std::to_string(threads);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        omp_set_num_threads(threads);
        whole_call(state, entry, s.rows, s.columns, s.order);
    })->UseRealTime();
}

void register_teams(int processors)
{
    const int asked[] = {1, processors, 2 * processors};
    for (const shape& s : named_shapes())
        for (int threads : asked)
            register_team(s, "after", &fast_entry, threads);
    for (const shape& s : sweep_shapes()) {
        for (int threads : {1, 2, processors, 2 * processors})
            register_team(s, "any team", &any_team_entry, threads);
        for (int threads : {1, 2, processors, 2 * processors})
            register_team(s, "after", &fast_entry, threads);
    }
}

void print_teams(const team_reporter& r, int processors)
{
    const int p = processors, q = 2 * processors;
    std::printf("\nPer call, the module as built (the team fitted to the work), with 1, %d and %d threads asked;\n"
                "the ratios in the same run.\n\n",
        p, q);
    std::printf("%-20s %10s %10s %10s  %7s %7s\n", "matrix", "after 1", ("after " + std::to_string(p)).c_str(),
        ("after " + std::to_string(q)).c_str(), (std::to_string(p) + "/1").c_str(), (std::to_string(q) + "/1").c_str());
    for (const shape& s : named_shapes()) {
        const std::string n = name_of(s);
        std::printf("%-20s %10s %10s %10s  %7s %7s\n", n.c_str(), micros(r.at(n, "after", 1)).c_str(),
            micros(r.at(n, "after", p)).c_str(), micros(r.at(n, "after", q)).c_str(),
            ratio(r.at(n, "after", p), r.at(n, "after", 1)).c_str(),
            ratio(r.at(n, "after", q), r.at(n, "after", 1)).c_str());
    }

    std::printf("\nWhere a team pays: the same source with no lower limit on its team ('any'), and the module as\n"
                "built, on 1, 2, %d and %d threads asked; the ratios to 1 thread, the slowest of the module's.\n\n",
        p, q);
    std::printf("%-8s %-20s %10s %10s %7s %7s %7s  %10s %10s %10s %10s %8s\n", "samples", "matrix", "any 1", "any 2",
        "2/1", (std::to_string(p) + "/1").c_str(), (std::to_string(q) + "/1").c_str(), "after 1", "after 2",
        ("after " + std::to_string(p)).c_str(), ("after " + std::to_string(q)).c_str(), "worst/1");
    for (const shape& s : sweep_shapes()) {
        const std::string n = name_of(s);
        const double one = r.at(n, "after", 1);
        double worst = 0;
        for (int t : {2, p, q})
            worst = std::max(worst, r.at(n, "after", t));
        const double any = r.at(n, "any team", 1);
        std::printf("2^%-6d %-20s %10s %10s %7s %7s %7s  %10s %10s %10s %10s %8s\n",
            __builtin_ctzll(static_cast<unsigned long long>(s.rows * s.columns)), n.c_str(), micros(any).c_str(),
            micros(r.at(n, "any team", 2)).c_str(), ratio(r.at(n, "any team", 2), any).c_str(),
            ratio(r.at(n, "any team", p), any).c_str(), ratio(r.at(n, "any team", q), any).c_str(), micros(one).c_str(),
            micros(r.at(n, "after", 2)).c_str(), micros(r.at(n, "after", p)).c_str(),
            micros(r.at(n, "after", q)).c_str(), ratio(worst, one).c_str());
    }
}

int run_teams(int argc, char** argv)
{
    FILE* table = nullptr;
    std::vector<char*> rest;
    if (!take_table_argument(argc, argv, &table, &rest))
        return 2;
    any_team_entry = host_module_entry(module_named_by("QUELT_ANY_TEAM_MODULE"));
    const int processors = omp_get_num_procs();
    register_teams(processors);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    team_reporter reporter(table);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_teams(reporter, processors);
    if (table)
        std::fclose(table);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest = keep_heap_if_asked(argc, argv);
    fast_entry = host_module_entry(module_named_by("QUELT_MODULE"));
    const auto teams = std::find_if(rest.begin(), rest.end(), [](char* a) { return std::strcmp(a, "--teams") == 0; });
    if (teams != rest.end()) {
        rest.erase(teams);
        return run_teams(static_cast<int>(rest.size()), rest.data());
    }
    plain_entry = host_module_entry(module_named_by("QUELT_PLAIN_MODULE"));
    register_all();
    return run_with_ratios(static_cast<int>(rest.size()), rest.data(), "per sample");
}
