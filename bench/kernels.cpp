// The transform of one column alone, n = 2^1 ... 2^24, in each order, through the kernels' interface
// in the module's own object: the plain loops, the column the plan gives (the module's own path), the
// same plan without wide vectors, and for sequency and dyadic order the plan of a call from memory
// (the moving passes beyond 128 KiB), in nanoseconds per butterfly, with the ratio to the plain loops
// and, for sequency and dyadic order, the time as a multiple of natural order's; and the planned
// column on single samples (the forms named ..._single), as a multiple of the same form on doubles;
// all measured in the same run. Sequency and dyadic order also set the plan without wide vectors
// beside natural order's without them (natural_two_lanes), and Octave's interleaved complex columns
// beside natural order's of them (natural_interleaved, interleaved), each form's butterflies counted
// on real values. Then a 4096 x 4096 matrix on 1 ... all threads beside a copy of its 128 MiB, the
// least any transform of it could cost.
//
// --caches=FIRST,SECOND,LAST (bytes, or with K or M) plans every column for those caches instead of
// the processor's: the plan is a pure function of them, so one processor can measure another's plan.
#include "../src/quelt/interface.h"

#include "../tests/reference.h"
#include "report.h"

#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using quelt::ordering;
using quelt::vectors;

// The processor's, unless --caches names others.
quelt::cache_sizes planned_caches;

// The plain loops as the module ran them before the relabelled network: the natural butterfly, then
// a scratch copy gathered in ascending order, one bit reversal per element.
template <typename T, ordering Order>
void plain_loops(const T* in, T* out, long long n)
{
    reference::fwht(in, out, n);
    if (Order == ordering::natural)
        return;
    const int k = reference::log2_exact(n);
    std::vector<T> scratch(out, out + n);
    for (long long j = 1; j < n; ++j) {
        const long long source = Order == ordering::sequency ? j ^ (j >> 1) : j;
        out[j] = scratch[reference::reverse_bits(source, k)];
    }
}

// How a form asks the plan.
struct asking {
    vectors widest;
    long long call_samples; // 0: the column alone
    int width = 1;          // 2: Octave's interleaved complex samples
};

template <typename T>
quelt::column_function<T> planned(ordering order, long long n, const asking& a)
{
    const long long values = a.width * n;
    const quelt::column_query query = {
        order, static_cast<int>(sizeof(T)), a.width, n, a.call_samples > 0 ? a.call_samples : values};
    return quelt::column_for<T>(quelt::plan_column(query, planned_caches, a.widest), order, a.width);
}

// Columns as a host allocates them once they are long: 16 bytes past a 64-byte boundary, where an
// array's samples start after the allocator's header at the start of the pages it maps. The heap
// would place them wherever earlier arrays left room, which moves from one length to the next and
// between runs. The copies move whole lines of eight samples, so the shortest columns are given
// room for one.
template <typename T = double>
struct column_pair {
    explicit column_pair(long long n)
        : in_memory(new char[room(n)])
        , out_memory(new char[room(n)])
        , in(placed(in_memory))
        , out(placed(out_memory))
    {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (long long i = 0; i < n; ++i)
            in[i] = out[i] = static_cast<T>(value(rng));
    }
    ~column_pair()
    {
        delete[] in_memory;
        delete[] out_memory;
    }
    static std::size_t room(long long n)
    {
        return static_cast<std::size_t>(n < 16 ? 16 : n) * sizeof(T) + 64 + host_offset;
    }
    static T* placed(char* memory)
    {
        const std::uintptr_t line = (reinterpret_cast<std::uintptr_t>(memory) + 63) & ~std::uintptr_t(63);
        return reinterpret_cast<T*>(line + host_offset);
    }
    static const std::size_t host_offset = 16;
    char* in_memory;
    char* out_memory;
    T* in;
    T* out;
};

// The same bytes moved as the transform's first pass moves them, through the caches, eight samples
// at a time. Not memcpy: the C library moves long arrays with stores that bypass the caches, which
// measures something else. The empty asm keeps the compiler from making the loop a call to memcpy.
void copy_column(const double* in, double* out, long long n, const double*)
{
    for (long long j = 0; j < n; j += 8) {
        for (int i = 0; i < 8; ++i)
            out[j + i] = in[j + i];
        __asm__ __volatile__("" : : : "memory");
    }
}

// A form: the plain loops (no plan), a plan, or the copy.
struct form {
    const char* name;
    bool plain;
    bool copy;
    asking ask;
};

template <typename T>
void transform(benchmark::State& state, ordering order, const form& f)
{
    const int k = static_cast<int>(state.range(0));
    const long long n = 1LL << k;
    column_pair<T> data(f.ask.width * n);
    const quelt::column_function<T> run = f.plain || f.copy ? nullptr : planned<T>(order, n, f.ask);
    for (auto _ : state) {
        if (f.plain)
            order == ordering::natural ? plain_loops<T, ordering::natural>(data.in, data.out, n)
                : order == ordering::sequency ? plain_loops<T, ordering::sequency>(data.in, data.out, n)
                                              : plain_loops<T, ordering::dyadic>(data.in, data.out, n);
        else if (f.copy) {
            if constexpr (sizeof(T) == sizeof(double))
                copy_column(data.in, data.out, n, nullptr);
        } else
            run(data.in, data.out, n, nullptr);
        benchmark::DoNotOptimize(data.out);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(f.ask.width * (n / 2 * k));
}

// The columns of a 4096 x 4096 matrix split statically over a team of state.range(0) threads, as
// the module splits them, each column naming the one after it.
void matrix(benchmark::State& state, ordering order, const form& f)
{
    const long long rows = 4096, columns = 4096, total = rows * columns;
    const int threads = static_cast<int>(state.range(0));
    column_pair<> data(total);
    const quelt::column_function<double> run =
        f.copy ? copy_column : planned<double>(order, rows, {f.ask.widest, f.ask.call_samples < 0 ? 0 : total});
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (long long offset = 0; offset < total; offset += rows)
            run(data.in + offset, data.out + offset, rows, offset + rows < total ? data.in + offset + rows : nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(total / 2 * 12);
}

void register_all()
{
    const long long from_memory = 1LL << 40;
    const form natural[] = {{"plain", true, false, {}}, {"natural", false, false, {vectors::wide, 0}},
        {"two_lanes", false, false, {vectors::narrow, 0}}, {"copy", false, true, {}}};
    const form relabelled[] = {{"plain", true, false, {}}, {"natural", false, false, {vectors::wide, 0}},
        {"fast", false, false, {vectors::wide, 0}}, {"from_memory", false, false, {vectors::wide, from_memory}},
        {"two_lanes", false, false, {vectors::narrow, 0}}, {"natural_two_lanes", false, false, {vectors::narrow, 0}},
        {"interleaved", false, false, {vectors::wide, 0, 2}},
        {"natural_interleaved", false, false, {vectors::wide, 0, 2}}};
    const struct {
        const char* name;
        ordering order;
        const form* forms;
        int count;
    } families[] = {{"natural", ordering::natural, natural, 4}, {"sequency", ordering::sequency, relabelled, 8},
        {"dyadic", ordering::dyadic, relabelled, 8}};
    for (const auto& family : families)
        for (int k = 1; k <= 24; ++k) {
            const std::string size = "/2^" + std::to_string(k);
            for (int i = 0; i < family.count; ++i) {
                const form f = family.forms[i];
                // A family's forms named natural... are natural order's planned columns, set beside the others.
                const ordering order = std::string(f.name).rfind("natural", 0) == 0 ? ordering::natural : family.order;
                benchmark::RegisterBenchmark((std::string(family.name) + "/" + f.name + size).c_str(),
                    [order, f](benchmark::State& s) { transform<double>(s, order, f); })
                    ->Arg(k);
            }
            // Each family's planned column on single samples, named for the double form it is set against.
            const form planned_form = family.forms[1 + (family.order != ordering::natural ? 1 : 0)];
            benchmark::RegisterBenchmark(
                (std::string(family.name) + "/" + planned_form.name + "_single" + size).c_str(),
                [order = family.order, planned_form](benchmark::State& s) { transform<float>(s, order, planned_form); })
                ->Arg(k);
        }
    const struct {
        const char* name;
        ordering order;
        form f;
    } whole[] = {{"plain", ordering::natural, {"copy", false, true, {}}},
        {"natural", ordering::natural, {"natural", false, false, {vectors::wide, 1}}},
        {"sequency", ordering::sequency, {"sequency", false, false, {vectors::wide, 1}}},
        {"dyadic", ordering::dyadic, {"dyadic", false, false, {vectors::wide, 1}}},
        {"sequency_alone", ordering::sequency, {"sequency_alone", false, false, {vectors::wide, -1}}}};
    std::vector<int> teams;
    for (int threads = 1; threads < omp_get_max_threads(); threads *= 2)
        teams.push_back(threads);
    teams.push_back(omp_get_max_threads());
    for (int threads : teams)
        for (const auto& w : whole)
            benchmark::RegisterBenchmark(
                (std::string("matrix4096/") + w.name + "/" + std::to_string(threads) + "_threads").c_str(),
                [order = w.order, f = w.f](benchmark::State& s) { matrix(s, order, f); })
                ->Arg(threads)
                ->UseRealTime();
}

unsigned long long bytes_of(const std::string& text)
{
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    const char unit = text.empty() ? ' ' : text.back();
    return unit == 'K' ? value << 10 : unit == 'M' ? value << 20 : value;
}

// Takes --caches=FIRST,SECOND,LAST out of the arguments.
std::vector<char*> take_caches(std::vector<char*> args)
{
    std::vector<char*> rest;
    for (char* a : args) {
        const std::string arg = a;
        if (arg.rfind("--caches=", 0) != 0) {
            rest.push_back(a);
            continue;
        }
        const std::string list = arg.substr(9);
        const size_t p = list.find(','), q = list.find(',', p + 1);
        planned_caches = {bytes_of(list.substr(0, p)), bytes_of(list.substr(p + 1, q - p - 1)), bytes_of(list.substr(q + 1))};
    }
    return rest;
}

} // namespace

// The plain loops' scratch column comes from the heap: see keep_heap_if_asked.
int main(int argc, char** argv)
{
    planned_caches = quelt::processor_caches;
    std::vector<char*> rest = take_caches(keep_heap_if_asked(argc, argv));
    const quelt::cache_sizes& c = quelt::processor_caches;
    std::printf("vectors: %s; caches read at load: %llu KiB / %llu KiB / %llu MiB; planned for %llu KiB / %llu KiB / %llu MiB\n",
        quelt::processor_vectors == vectors::wide ? "AVX2" : quelt::processor_vectors == vectors::narrow ? "two lanes" : "none",
        c.first >> 10, c.second >> 10, c.last >> 20, planned_caches.first >> 10, planned_caches.second >> 10,
        planned_caches.last >> 20);
    register_all();
    return run_with_ratios(static_cast<int>(rest.size()), rest.data(), "per butterfly");
}
