/*
 * Loads the module under test on first use and hands its entry point to the suites.
 */
#include "support.h"

#include <cstdio>
#include <cstdlib>

mex_function module_entry()
{
    // Initialised once, so later calls reuse the handle; a failure exits with status 2 instead of
    // returning null.
    static host_module* module = [] {
        const char* path = std::getenv("QUELT_MODULE");
        if (!path) {
            std::fprintf(stderr, "QUELT_MODULE must name the built module\n");
            std::exit(2);
        }
        char error[512];
        host_module* m = host_open_module(path, error, sizeof error);
        if (!m) {
            std::fprintf(stderr, "%s\n", error);
            std::exit(2);
        }
        return m;
    }();
    return host_module_entry(module);
}
