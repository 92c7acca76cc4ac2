// Replaces the global array new of the test program; a module loaded into it allocates through the
// program's definition, so its scratch allocations can be made to fail.
#include "scratch_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> armed{false};
std::atomic<long long> seen{0};
long long fail_first = 0;
long long fail_count = 0;
}

void fail_scratch_allocations(long long first, long long count)
{
    fail_first = first;
    fail_count = count;
    seen = 0;
    armed = true;
}

void stop_failing_scratch_allocations()
{
    armed = false;
}

long long scratch_allocations_seen()
{
    return seen;
}

void* operator new[](std::size_t size)
{
    if (armed) {
        const long long number = seen++;
        if (number >= fail_first && number - fail_first < fail_count)
            throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
