// The column functions of one vector width. kernels.h includes this file once per width, each time in
// a namespace of its own that names the width's vectors (`vector<T>`) and the attribute its code is
// compiled with (QUELT_TARGET: none for the narrow vectors every processor of the architecture has,
// AVX2 for the wide ones), so that each network is written once and compiled for every width. Every
// function here has the one signature of a column; the networks know nothing else of the call.
//
// No include guard: the file is meant to be included more than once.

// Natural order, n of at least two vectors.
template <typename T>
QUELT_TARGET void natural(const T* in, T* out, long long n, const T*)
{
    fwht_lanes<vector<T>>(in, out, n);
}

// n interleaved samples, 2n values of at least two vectors.
template <typename T>
QUELT_TARGET void natural_interleaved(const T* in, T* out, long long n, const T*)
{
    fwht_lanes<vector<T>, 2>(in, out, 2 * n);
}

// The buffered columns are functions of their own. Inlined beside the columns held in registers,
// they changed the order in which g++ gave the operands of those columns' sums, and so which of two
// NaNs of opposite signs a sum passes on; and the register forms need no frame as large as the buffer.
template <ordering Order, bool Ahead, int width, typename T>
__attribute__((noinline)) QUELT_TARGET void turned_through(const T* in, T* natural, T* out, long long n, const T* next)
{
    fwht_turned_buffered<vector<T>, Order, Ahead, width>(in, natural, out, n, next);
}

// The buffer is the column's own samples on the stack, at most turned_bytes, not a frame of that
// bound: every call would touch all of its pages, which Windows probes one by one, whatever the
// column's length. It is made here and the network run in a function of its own, since a variable
// frame takes a register from the network's loops.
template <ordering Order, bool Ahead, typename T, int width = 1>
__attribute__((noinline)) QUELT_TARGET void turned_buffered(const T* in, T* out, long long n, const T* next)
{
    T* const natural = static_cast<T*>(__builtin_alloca_with_align(width * n * sizeof(T), 64 * 8));
    turned_through<Order, Ahead, width>(in, natural, out, n, next);
}

// Sequency or dyadic order, 8 <= n, n samples of at most turned_bytes: natural order's network in
// registers up to 8 vectors, or into a buffer on the stack, then turned. Ahead: the column fetches
// its input ahead, and during its last leaf the first leaf of next.
template <ordering Order, bool Ahead, typename T>
QUELT_TARGET void turned(const T* in, T* out, long long n, const T* next)
{
    if (!turned_in_registers<vector<T>, Order>(in, out, n))
        turned_buffered<Order, Ahead>(in, out, n, next);
}

// The same for n >= 64 interleaved samples of at most turned_bytes, whose turn takes each sample's
// two values together; always through the buffer.
template <ordering Order, bool Ahead, typename T>
QUELT_TARGET void turned_interleaved(const T* in, T* out, long long n, const T* next)
{
    turned_buffered<Order, Ahead, T, 2>(in, out, n, next);
}

// The first pass is the same for both orders (the offsets carry the order); a function of its own,
// it is compiled and carried in the module once, not once per order.
template <int Tile, int Run, typename T>
__attribute__((noinline)) QUELT_TARGET void relabelled_first_pass(const T* in, T* out, long long n, const reversal& r,
    const long long* offset)
{
    first_pass_relabelled<vector<T>, Tile, Run>(in, out, n, r.bitreverse, r.shift, offset);
}

// The later passes are the same for every tile and run (the run says only where they begin), so
// they too are carried once per order.
template <ordering Order, typename T>
__attribute__((noinline)) QUELT_TARGET void relabelled_later_passes(T* out, long long n, int run)
{
    relabelled_passes<vector<T>, Order, 1>(out, n, run);
}

// Sequency or dyadic order from the relabelled network, n real samples with tiles of Tile runs of
// Run samples.
template <ordering Order, int Tile, int Run, typename T>
QUELT_TARGET void relabelled(const T* in, T* out, long long n, const T*)
{
    const reversal r = reversal_for(__builtin_ctzll(static_cast<unsigned long long>(n)));
    long long offset[Run];
    first_pass_offsets<Order>(offset, Run, n, r);
    relabelled_first_pass<Tile, Run>(in, out, n, r, offset);
    relabelled_later_passes<Order>(out, n, Run);
}

// The same for n >= 64 interleaved samples, whose first pass takes runs of 8.
template <ordering Order, typename T>
QUELT_TARGET void relabelled_interleaved(const T* in, T* out, long long n, const T*)
{
    const reversal r = reversal_for(__builtin_ctzll(static_cast<unsigned long long>(n)));
    long long offset[8];
    first_pass_offsets<Order>(offset, 8, n, r);
    first_pass_relabelled_interleaved(in, out, n, r.bitreverse, r.shift, offset);
    relabelled_passes<vector<T>, Order, 2>(out, n, 8);
}

// Sequency or dyadic order from natural order's passes, the nodes moving as they go, n real samples
// of at least moving_shortest.
template <ordering Order, typename T>
QUELT_TARGET void moving(const T* in, T* out, long long n, const T*)
{
    fwht_moving_lanes<vector<T>, Order>(in, out, n);
}

// The same for n interleaved samples, 2n values of at least moving_shortest.
template <ordering Order, typename T>
QUELT_TARGET void moving_interleaved(const T* in, T* out, long long n, const T*)
{
    fwht_moving_lanes<vector<T>, Order, 2>(in, out, 2 * n);
}

// This width's table of column functions for samples of type T.
template <typename T>
constexpr column_functions<T> functions()
{
    return {
        {natural<T>, natural_interleaved<T>},
        {{turned<ordering::sequency, false, T>, turned<ordering::sequency, true, T>},
            {turned<ordering::dyadic, false, T>, turned<ordering::dyadic, true, T>}},
        {{turned_interleaved<ordering::sequency, false, T>, turned_interleaved<ordering::sequency, true, T>},
            {turned_interleaved<ordering::dyadic, false, T>, turned_interleaved<ordering::dyadic, true, T>}},
        {{{relabelled<ordering::sequency, 32, 64, T>, relabelled<ordering::sequency, 32, 32, T>},
             {relabelled<ordering::sequency, 512 / sizeof(T), 64, T>, relabelled<ordering::sequency, 512 / sizeof(T), 32, T>}},
            {{relabelled<ordering::dyadic, 32, 64, T>, relabelled<ordering::dyadic, 32, 32, T>},
                {relabelled<ordering::dyadic, 512 / sizeof(T), 64, T>, relabelled<ordering::dyadic, 512 / sizeof(T), 32, T>}}},
        {relabelled_interleaved<ordering::sequency, T>, relabelled_interleaved<ordering::dyadic, T>},
        {moving<ordering::sequency, T>, moving<ordering::dyadic, T>},
        {moving_interleaved<ordering::sequency, T>, moving_interleaved<ordering::dyadic, T>},
    };
}
