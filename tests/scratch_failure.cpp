// Replaces the global array new of the test program; a module loaded into it allocates through the
// program's definition, so its scratch allocations can be made to fail.
//
// Allocations that are let through go on to the definition the program would have used without
// this one (found with RTLD_NEXT): the C++ runtime's, or a sanitizer's or memory checker's, which
// then still sees every array the module allocates as an array new and checks its use and release.
#include "scratch_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {

enum class mode { off, by_count, by_thread };

const int counted_threads = 256;

std::atomic<mode> armed{mode::off};
std::atomic<long long> seen{0};
std::atomic<long long> thrown{0};
std::atomic<long long> seen_on_thread[counted_threads];
long long fail_first = 0;
long long fail_count = 0;
int (*thread_number_of)() = nullptr;
int fail_thread = 0;
long long fail_call = 0;

bool should_fail()
{
    const mode m = armed.load();
    if (m == mode::by_count) {
        const long long number = seen++;
        return number >= fail_first && number - fail_first < fail_count;
    }
    if (m == mode::by_thread) {
        const int thread = thread_number_of();
        if (thread < 0 || thread >= counted_threads)
            return false;
        const long long number = seen_on_thread[thread]++;
        return thread == fail_thread && number == fail_call;
    }
    return false;
}

using array_new = void* (*)(std::size_t);
using array_delete = void (*)(void*);
using sized_array_delete = void (*)(void*, std::size_t);

template <typename F>
F next_definition(const char* name)
{
#if defined(_WIN32)
    (void)name;
    return nullptr;
#else
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
#endif
}

array_new next_new()
{
    static const array_new f = next_definition<array_new>("_Znam");
    return f;
}

array_delete next_delete()
{
    static const array_delete f = next_definition<array_delete>("_ZdaPv");
    return f;
}

sized_array_delete next_sized_delete()
{
    static const sized_array_delete f = next_definition<sized_array_delete>("_ZdaPvm");
    return f;
}

} // namespace

void fail_scratch_allocations(long long first, long long count)
{
    armed = mode::off;
    fail_first = first;
    fail_count = count;
    seen = 0;
    thrown = 0;
    armed = mode::by_count;
}

void fail_scratch_allocation_on_thread(int (*thread_number)(), int thread, long long call)
{
    armed = mode::off;
    thread_number_of = thread_number;
    fail_thread = thread;
    fail_call = call;
    for (auto& s : seen_on_thread)
        s = 0;
    thrown = 0;
    armed = mode::by_thread;
}

void stop_failing_scratch_allocations()
{
    armed = mode::off;
}

long long scratch_allocations_seen()
{
    return seen;
}

long long scratch_allocations_seen_on_thread(int thread)
{
    return thread >= 0 && thread < counted_threads ? seen_on_thread[thread].load() : 0;
}

long long scratch_failures_thrown()
{
    return thrown;
}

void* operator new[](std::size_t size)
{
    if (should_fail()) {
        ++thrown;
        throw std::bad_alloc();
    }
    if (array_new next = next_new())
        return next(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete[](void* p) noexcept
{
    if (array_delete next = next_delete())
        next(p);
    else
        std::free(p);
}

void operator delete[](void* p, std::size_t size) noexcept
{
    if (sized_array_delete next = next_sized_delete())
        next(p, size);
    else
        operator delete[](p);
}
