// Makes array allocations with new[] fail on demand, which is how the module gets its scratch
// buffer. Calls are counted from the moment of arming, across all threads.
#pragma once

// Calls number first, first + 1, ..., first + count - 1 (counting from 0) throw std::bad_alloc.
void fail_scratch_allocations(long long first, long long count);
void stop_failing_scratch_allocations();
long long scratch_allocations_seen();

struct scratch_failures {
    scratch_failures(long long first, long long count) { fail_scratch_allocations(first, count); }
    ~scratch_failures() { stop_failing_scratch_allocations(); }
};
