/*
 * Turns a module path from the environment into an open module, exiting with status 2 on failure.
 */
#include "support.h"

#include <cstdio>
#include <cstdlib>

host_module* module_named_by(const char* variable)
{
    const char* path = std::getenv(variable);
    if (!path) {
        std::fprintf(stderr, "%s must name a built module\n", variable);
        std::exit(2);
    }
    char error[512];
    host_module* module = host_open_module(path, error, sizeof error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(2);
    }
    return module;
}

mex_function module_entry()
{
    // Opened on the first call and never closed here, so every later call reuses one handle.
    static host_module* const module = module_named_by("QUELT_MODULE");
    return host_module_entry(module);
}
