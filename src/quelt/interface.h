// The kernels' public face: the orders, the processor's caches and vectors, the plan of a column and
// the function that carries it out. The call (call.h) reaches the kernels only through these, and so
// do the kernel tests and the benchmarks, which link the module's own compiled object and include
// nothing else of it.
#pragma once

namespace quelt {

enum class ordering { sequency, natural, dyadic };

// The processor's data caches in bytes: first-level, second-level and last-level.
struct cache_sizes {
    unsigned long long first;
    unsigned long long second;
    unsigned long long last;
};

// The widest vectors a column may take: none (the plain networks), 16 bytes (SSE2, Advanced SIMD)
// or 32 bytes (AVX2).
enum class vectors { plain, narrow, wide };

// The networks a column can be computed by; each gives the plain loops' bits.
enum class network {
    plain,        // the plain loops' own network, natural or relabelled
    short_column, // two or four samples, written out
    natural,      // natural order's network in vectors
    turned,       // natural order's network, its coefficients turned on their side into place
    relabelled,   // the relabelled network: the first pass reads through the bit reversal
    moving,       // natural order's passes, every node stored where the order wants it
};

// What the plan is asked about one column of a call.
struct column_query {
    ordering order;
    int sample_bytes;       // 8 for double, 4 for single
    int width;              // numbers a sample: 1 for a real or separate part, 2 for interleaved complex
    long long length;       // n, a power of two of at least 2
    long long call_samples; // samples of every column and part of the call
};

// How one column is computed.
struct column_plan {
    network path;
    vectors with;
    bool fetches_ahead; // a turned column of a call from memory fetches its input ahead
    int tile;           // the relabelled first pass's runs per tile (real samples)
    int run;            // and the samples of each run
};

// The plan of every column of a call, from the query, the caches and the widest vectors there are:
// a pure function, the same answer for the same question.
column_plan plan_column(const column_query& query, const cache_sizes& caches, vectors widest);

// Read once from the processor as the module is loaded; constant from then on.
extern const cache_sizes processor_caches;
extern const vectors processor_vectors;

// One column or part: n samples from in to out (no overlap); next is the input the same thread
// transforms after this one, or null, which only a column that fetches ahead reads.
template <typename T>
using column_function = void (*)(const T* in, T* out, long long n, const T* next);

// The function that carries out a plan in the given order, on samples of the given width.
template <typename T>
column_function<T> column_for(const column_plan& plan, ordering order, int width);

extern template column_function<double> column_for<double>(const column_plan&, ordering, int);
extern template column_function<float> column_for<float>(const column_plan&, ordering, int);

} // namespace quelt
