// Preloaded into octave-cli (LD_PRELOAD), this array new fails for calls made from the module file
// named by QUELT_FAIL_ARRAY_NEW, while that variable is set, and only for them: Octave itself keeps
// allocating, and a test arms and disarms the failure with setenv and unsetenv. The module's only
// array new is the scratch column of the reordering into sequency order.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool called_from_failing_module(void* return_address)
{
    const char* module = std::getenv("QUELT_FAIL_ARRAY_NEW");
    if (module == nullptr)
        return false;
    Dl_info caller;
    return dladdr(return_address, &caller) != 0 && caller.dli_fname != nullptr
        && std::strcmp(caller.dli_fname, module) == 0;
}

}

void* operator new[](std::size_t size)
{
    if (called_from_failing_module(__builtin_return_address(0)))
        throw std::bad_alloc();
    // The plain operator new, so that the usual operator delete[] releases it.
    return ::operator new(size);
}
