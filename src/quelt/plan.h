// The plan: which network, vectors and first-pass tile and run compute a column, one pure function of
// the order, the sample's bytes and width, the column's length, the call's samples and the caches.
// Every threshold it uses is named here with the rule it follows; none changes a value, only the
// speed.
#pragma once

#include "interface.h"

namespace quelt {

// Columns up to turned_most bytes are turned (natural order's network, then its coefficients turned
// into place), wherever they come from: in the caches the turn costs no more than the relabelled
// passes, and from memory far less than the moving passes. Its rule: the input, the natural network's
// buffer and the result together fit the second-level cache, which holds them through the turn
// (doc/performance.md has the measurements on a cache of 512 KiB). The turned network's
// buffer on the stack is the column's own length, at most turned_bytes, which also bounds a thread's
// stack use, so from 384 KiB of second-level cache on the buffer sets the bound. Below turned_least
// the next column would be too short for the moving passes.
static const unsigned long long turned_bytes = 128 << 10, turned_least = 16 << 10;

static unsigned long long turned_most(const cache_sizes& caches)
{
    unsigned long long most = turned_bytes;
    while (most > turned_least && 3 * most > caches.second)
        most /= 2;
    return most;
}

// A call's samples come from memory once they take half the last-level cache. There the relabelled
// first pass, which reads runs a power of two apart and writes in a scattered order, costs several
// copies, and the moving passes, which read and write lines in order, cost less. A column whose input
// and result together take half the cache is from memory in the same sense: its result leaves the
// cache between the first pass and the next.
static bool from_memory(unsigned long long bytes, const cache_sizes& caches)
{
    return bytes >= caches.last / 2;
}

// The relabelled first pass takes tiles of 32 runs while the rows of a tile of runs of 64 lie less
// than a page apart, and from there rows of 512 bytes (64 doubles, 128 singles), the most that keeps
// each of them to whole lines of the result: rows a page apart share their sets in the first-level
// cache, and shorter ones would evict each other half written.
static const unsigned long long tile_of_32_below_bytes = 256 << 10;

static int relabelled_tile(unsigned long long bytes, int sample_bytes)
{
    return bytes < tile_of_32_below_bytes ? 32 : 512 / sample_bytes;
}

// The first pass holds a tile in a buffer in the first-level cache, a row of the tile for each of a
// run's offsets, and writes it to the result's rows from there. The buffer takes at most two thirds
// of the cache: the rest keeps the result's lines that the rows are being written into, which lie a
// page or more apart and share their sets, and the runs being read. So runs of 64 samples where 64
// rows of the tile fit, and of 32, one stage fewer in the first pass, where they do not: 32 KiB of
// rows fill a cache of 32 KiB and leave a third of one of 48 KiB, where runs of 64 cost less
// (doc/performance.md has both processors' measurements).
static int relabelled_run(int tile, int sample_bytes, const cache_sizes& caches)
{
    return 3 * 64ULL * tile * sample_bytes <= 2 * caches.first ? 64 : 32;
}

// Interleaved samples' first pass takes runs of 8 samples in tiles whose 8 rows are 512 bytes at every
// length, for the same reason: rows of a line or two, as tiles of 8 runs give, leave the first-level
// cache before the next tile fills them.
static constexpr int interleaved_tile(int sample_bytes)
{
    return 512 / (2 * sample_bytes);
}

// Lanes of a vector of the given bytes.
static constexpr long long lanes_of(int vector_bytes, int sample_bytes)
{
    return vector_bytes / sample_bytes;
}

// Whether vectors of L lanes turn a column of n >= 8 samples: at least L of them, or the eight
// samples of two vectors of four lanes.
static constexpr bool turns(long long n, long long lanes)
{
    return n >= lanes * lanes || (n == 8 && lanes == 4);
}

column_plan plan_column(const column_query& query, const cache_sizes& caches, vectors widest)
{
    const long long n = query.length;
    const unsigned long long bytes = static_cast<unsigned long long>(n) * query.sample_bytes * query.width;
    const long long narrow = lanes_of(16, query.sample_bytes), wide = lanes_of(32, query.sample_bytes);
    // The vector networks need two vectors of values.
    const vectors fitting = widest == vectors::wide && query.width * n >= 2 * wide ? vectors::wide
        : widest != vectors::plain && query.width * n >= 2 * narrow               ? vectors::narrow
                                                                                  : vectors::plain;
    column_plan plan = {network::plain, vectors::plain, false, 0, 0};
    if (widest == vectors::plain)
        return plan;
    if (query.width == 1 && n <= 4) {
        plan.path = network::short_column;
        return plan;
    }
    if (query.order == ordering::natural) {
        if (fitting != vectors::plain)
            plan = {network::natural, fitting, false, 0, 0};
        return plan;
    }
    const bool call_from_memory =
        from_memory(static_cast<unsigned long long>(query.call_samples) * query.sample_bytes, caches);
    // Sequency and dyadic order of interleaved samples, from 64 samples on: turned as real columns
    // are, each sample's two values turned together, beyond that the relabelled network, whose
    // first pass takes runs of 8 samples in tiles of rows of 512 bytes, and from memory the moving
    // passes, at the same bounds in bytes as real columns.
    if (query.width == 2) {
        if (n < 64)
            return plan;
        if (bytes <= turned_most(caches))
            return {network::turned, widest, call_from_memory, 0, 0};
        if (call_from_memory || from_memory(2 * bytes, caches))
            return {network::moving, widest, false, 0, 0};
        return {network::relabelled, widest, false, interleaved_tile(query.sample_bytes), 8};
    }
    if (bytes <= turned_most(caches)) {
        plan.path = network::turned;
        plan.with = widest == vectors::wide && turns(n, wide) ? vectors::wide : vectors::narrow;
        // From memory each leaf's input is fetched while the leaf before it is worked on: the turned
        // stores keep the processor from fetching far enough ahead itself.
        plan.fetches_ahead = call_from_memory;
        return plan;
    }
    if (call_from_memory || from_memory(2 * bytes, caches))
        return {network::moving, widest, false, 0, 0};
    const int tile = relabelled_tile(bytes, query.sample_bytes);
    return {network::relabelled, widest, false, tile, relabelled_run(tile, query.sample_bytes, caches)};
}

// Below this many samples a matrix costs less on the calling thread alone than waking a team, and a
// narrow matrix needs no more threads than it has columns: a team the work cannot use would only cost
// time, and starting one can fail where the process has little address space left, which ends the
// whole host inside the OpenMP runtime. Its rule: the fewest samples at which a team of every
// processor, and one of twice as many threads, first beat the calling thread (bench/threads).
static const long long team_from_samples = 1LL << 17;

// Whether a matrix of `total` samples is worth a team at all.
static bool worth_a_team(long long total)
{
    return total >= team_from_samples;
}

// The team of a matrix worth one, of `columns` columns, given the runtime's default size.
static int team_for(long long columns, int default_size)
{
    return columns < default_size ? static_cast<int>(columns) : default_size;
}

} // namespace quelt
