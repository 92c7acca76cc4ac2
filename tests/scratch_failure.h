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

// Counting per thread instead: calls are numbered from 0 separately on each thread, by the number
// that thread_number() gives on the allocating thread (omp_get_thread_num for an OpenMP team; the
// calling thread is 0 both outside and inside a region), and only call number `call` of thread
// `thread` throws. A statically divided loop gives each thread a fixed block of columns and each
// thread allocates for its own columns in order, so a thread and a call name one column and part
// however the threads are timed. Thread numbers from 0 to 255 are counted.
void fail_scratch_allocation_on_thread(int (*thread_number)(), int thread, long long call);
long long scratch_allocations_seen_on_thread(int thread);

// Allocations made to throw since the last arming, in either mode.
long long scratch_failures_thrown();

struct scratch_failure_on_thread {
    scratch_failure_on_thread(int (*thread_number)(), int thread, long long call)
    {
        fail_scratch_allocation_on_thread(thread_number, thread, call);
    }
    ~scratch_failure_on_thread() { stop_failing_scratch_allocations(); }
};
