// The transform of one column alone, n = 2^1 ... 2^24, in each order: the plain loops, the module's
// dispatched kernels and their two-lane forms, in nanoseconds per butterfly, with the ratio to the
// plain loops and, for sequency and dyadic order, the time as a multiple of natural order's; and the
// dispatched kernels on single samples (the forms named ..._single), as a multiple of the same
// kernel's time on doubles; all measured in the same run. Then a 4096 x 4096 matrix on 1 ... all threads beside a parallel copy of
// its 128 MiB, the most any transform of it could hope for.
#include "../src/quelt.cpp"

#include "../tests/reference.h"
#include "report.h"

#include <omp.h>

#include <random>
#include <vector>

namespace {

long long (*width_for(int k, long long* shift))(long long)
{
    const int width = k <= 8 ? 8 : k <= 16 ? 16 : k <= 24 ? 24 : 32;
    *shift = width - k;
    return k <= 8 ? bitreverse8 : k <= 16 ? bitreverse16 : k <= 24 ? bitreverse24 : bitreverse32;
}

// The plain loops as the module ran them before the relabelled network: the natural butterfly, then
// a scratch copy gathered in ascending order with one call of the bit reversal per element.
template <bool sequency>
void plain_loops(const double* in, double* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    reference::fwht(in, out, n);
    double* scratch = new double[n];
    for (long long j = 1; j < n; ++j)
        scratch[j] = out[j];
    for (long long j = 1; j < n; ++j) {
        const long long source = sequency ? j ^ (j >> 1) : j;
        out[j] = scratch[static_cast<long long>(static_cast<unsigned long long>(bitreverse(source)) >> shift)];
    }
    delete[] scratch;
}

void natural_plain(const double* in, double* out, long long n, long long (*)(long long), long long)
{
    reference::fwht(in, out, n);
}

void natural_fast(const double* in, double* out, long long n, long long (*)(long long), long long)
{
    fwht(in, out, n);
}

void natural_two_lanes(const double* in, double* out, long long n, long long (*)(long long), long long)
{
    fwht_narrow(in, out, n);
}

template <ordering Order>
void relabelled_two_lanes(const double* in, double* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    if (n < 64)
        fwht_relabelled_plain<Order>(in, out, n, bitreverse, shift);
    else
        fwht_relabelled_narrow<Order>(in, out, n, bitreverse, shift, first_pass_for<double>(n));
}

// The forms below that force the relabelled network's first pass leave columns up to this length to
// the dispatched kernel.
const long long relabelled_shortest = 64;

// The dispatched kernel with its first pass on runs of 8 samples, whatever the dispatch picks: the
// relabelled network as it was before the first pass took runs of 64.
template <ordering Order, typename T>
void runs_of_8(const T* in, T* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    if (n <= relabelled_shortest || !avx2_usable)
        return fwht_relabelled<Order>(in, out, n, bitreverse, shift);
    first_pass_shape shape = first_pass_for<T>(n);
    shape.run = 8;
    if (shape.store == store_kind::streaming)
        shape.tile = 16;
    else
        shape.tile = 32;
    fwht_relabelled_wide<Order>(in, out, n, bitreverse, shift, shape);
}

// Natural order's passes moving the nodes, which the module takes for calls from memory, at every n
// that they take; shorter columns run the dispatched kernel.
template <ordering Order>
void moving(const double* in, double* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    if (n < moving_shortest)
        return fwht_relabelled<Order>(in, out, n, bitreverse, shift);
    fwht_moving<Order>(in, out, n);
}

// Where the matrix being transformed ends, for the columns that name the one after them.
const double* matrix_end = nullptr;

// A 4096 x 4096 matrix's column as the module transforms it: the call is 128 MiB, and each column
// names the one after it.
template <ordering Order>
void matrix_column(const double* in, double* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    if (from_memory<double>(4096LL * 4096))
        return fwht_from_memory<Order>(in, out, n, in + n < matrix_end ? in + n : nullptr);
    fwht_relabelled<Order>(in, out, n, bitreverse, shift);
}

// The first pass of the relabelled network alone, as the dispatched kernel takes it for n, and the
// same bytes moved as a plain copy around the caches: the least such a pass could cost.
template <int Run>
__attribute__((target("avx2"))) void first_pass_alone(const double* in, double* out, long long n,
    long long (*bitreverse)(long long), long long shift)
{
    if (n <= relabelled_shortest)
        return;
    first_pass_shape shape = first_pass_for<double>(n);
    const int run = first_pass_run<lanes4>(n, Run);
    long long offset[64];
    for (int t = 0; t < run; ++t)
        offset[t] = bit_reversal(t, bitreverse, shift);
    with_store_and_run(shape.store, run, [&](auto store, auto runs) QUELT_INLINE_LAMBDA {
        first_pass_relabelled<lanes4, decltype(store)::value, decltype(runs)::value>(in, out, n, bitreverse, shift,
            offset, shape.tile);
    });
}

__attribute__((target("avx2"))) void streaming_copy(const double* in, double* out, long long n, long long (*)(long long),
    long long)
{
    stream_row<lanes4>(in, out, n);
    streamed_stores_visible();
}

template <typename T>
using column_transform_of = void (*)(const T*, T*, long long, long long (*)(long long), long long);
typedef column_transform_of<double> column_transform;

// The dispatched kernels on single samples: the module's entry points for float, nothing else.
void natural_single(const float* in, float* out, long long n, long long (*)(long long), long long)
{
    fwht(in, out, n);
}

template <ordering Order>
void relabelled_single(const float* in, float* out, long long n, long long (*bitreverse)(long long), long long shift)
{
    fwht_relabelled<Order>(in, out, n, bitreverse, shift);
}

// Columns as a host allocates them: 16 bytes past a 32-byte boundary once they are long. The copies
// move whole lines of eight samples, so the shortest columns are given room for one.
template <typename T = double>
struct column_pair {
    explicit column_pair(long long n)
        : in(new T[n < 16 ? 16 : n])
        , out(new T[n < 16 ? 16 : n])
    {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (long long i = 0; i < n; ++i)
            in[i] = out[i] = static_cast<T>(value(rng));
    }
    ~column_pair()
    {
        delete[] in;
        delete[] out;
    }
    T* in;
    T* out;
};

template <typename T>
void transform(benchmark::State& state, column_transform_of<T> run)
{
    const int k = static_cast<int>(state.range(0));
    const long long n = 1LL << k;
    long long shift;
    long long (*reverse)(long long) = width_for(k, &shift);
    column_pair<T> data(n);
    for (auto _ : state) {
        run(data.in, data.out, n, reverse, shift);
        benchmark::DoNotOptimize(data.out);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(n / 2 * k);
}

// The columns of a 4096 x 4096 matrix split statically over a team of state.range(0) threads, as
// the module splits them.
void matrix(benchmark::State& state, column_transform run)
{
    const long long rows = 4096, columns = 4096, total = rows * columns;
    const int threads = static_cast<int>(state.range(0));
    long long shift;
    long long (*reverse)(long long) = width_for(12, &shift);
    column_pair<> data(total);
    matrix_end = data.in + total;
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (long long offset = 0; offset < total; offset += rows)
            run(data.in + offset, data.out + offset, rows, reverse, shift);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(total / 2 * 12);
}

// The same bytes moved as the transform's first pass moves them, through the caches, eight samples
// at a time. Not memcpy: the C library moves long arrays with stores that bypass the caches, which
// measures something else. The empty asm keeps the compiler from making the loop a call to memcpy.
void copy_column(const double* in, double* out, long long n, long long (*)(long long), long long)
{
    for (long long j = 0; j < n; j += 8) {
        lanes2 a, b, c, d;
        load_lanes(a, in + j);
        load_lanes(b, in + j + 2);
        load_lanes(c, in + j + 4);
        load_lanes(d, in + j + 6);
        store_lanes(out + j, a);
        store_lanes(out + j + 2, b);
        store_lanes(out + j + 4, c);
        store_lanes(out + j + 6, d);
        __asm__ __volatile__("" : : : "memory");
    }
}

struct form {
    const char* name;
    column_transform run;
};

void register_all()
{
    const form natural[] = {{"plain", natural_plain}, {"natural", natural_fast}, {"two_lanes", natural_two_lanes},
        {"copy", copy_column}, {"streaming_copy", streaming_copy}};
    const form sequency[] = {{"plain", plain_loops<true>}, {"natural", natural_fast},
        {"fast", fwht_relabelled<ordering::sequency>}, {"moving", moving<ordering::sequency>},
        {"runs_of_8", runs_of_8<ordering::sequency, double>},
        {"two_lanes", relabelled_two_lanes<ordering::sequency>}, {"first_pass", first_pass_alone<64>},
        {"first_pass_runs_of_8", first_pass_alone<8>}};
    const form dyadic[] = {{"plain", plain_loops<false>}, {"natural", natural_fast},
        {"fast", fwht_relabelled<ordering::dyadic>}, {"moving", moving<ordering::dyadic>},
        {"runs_of_8", runs_of_8<ordering::dyadic, double>},
        {"two_lanes", relabelled_two_lanes<ordering::dyadic>}};
    // Each family's dispatched kernel on single samples, named for the double form it is set against.
    const struct {
        const char* name;
        const form* forms;
        int count;
        const char* single_name;
        column_transform_of<float> single;
    } families[] = {{"natural", natural, 5, "natural_single", natural_single},
        {"sequency", sequency, 8, "fast_single", relabelled_single<ordering::sequency>},
        {"dyadic", dyadic, 6, "fast_single", relabelled_single<ordering::dyadic>}};
    for (const auto& family : families)
        for (int k = 1; k <= 24; ++k) {
            const std::string size = "/2^" + std::to_string(k);
            for (int f = 0; f < family.count; ++f) {
                const column_transform run = family.forms[f].run;
                benchmark::RegisterBenchmark((std::string(family.name) + "/" + family.forms[f].name + size).c_str(),
                    [run](benchmark::State& s) { transform<double>(s, run); })
                    ->Arg(k);
            }
            benchmark::RegisterBenchmark((std::string(family.name) + "/" + family.single_name + size).c_str(),
                [run = family.single](benchmark::State& s) { transform<float>(s, run); })
                ->Arg(k);
        }
    const form whole[] = {{"plain", copy_column}, {"natural", natural_fast}, {"sequency", matrix_column<ordering::sequency>},
        {"dyadic", matrix_column<ordering::dyadic>}, {"sequency_relabelled", fwht_relabelled<ordering::sequency>},
        {"sequency_moving", moving<ordering::sequency>}};
    std::vector<int> teams;
    for (int threads = 1; threads < omp_get_max_threads(); threads *= 2)
        teams.push_back(threads);
    teams.push_back(omp_get_max_threads());
    for (int threads : teams)
        for (const form& f : whole)
            benchmark::RegisterBenchmark(
                (std::string("matrix4096/") + f.name + "/" + std::to_string(threads) + "_threads").c_str(),
                [run = f.run](benchmark::State& s) { matrix(s, run); })
                ->Arg(threads)
                ->UseRealTime();
}

} // namespace

// The plain loops' scratch column comes from new[]: see keep_heap_if_asked.
int main(int argc, char** argv)
{
    std::vector<char*> rest = keep_heap_if_asked(argc, argv);
    std::printf("fast kernels: %s\n", avx2_usable ? "AVX2" : "two lanes");
    register_all();
    return run_with_ratios(static_cast<int>(rest.size()), rest.data(), "per butterfly");
}
