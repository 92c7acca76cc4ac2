// The module unloaded by its host, in a process of its own.
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

// A host may unload a module (MATLAB's clear mex), while the OpenMP runtime that the module brought
// in still has its idle team threads. Run alone, so that nothing else holds that runtime loaded.
TEST(Unload, AfterAMatrixCallTheProcessCarriesOn)
{
    const char* path = std::getenv("QUELT_MODULE");
    ASSERT_NE(path, nullptr);
    char error[512];
    std::mt19937_64 rng(9);
    for (int round = 0; round < 2; ++round) {
        host_module* module = host_open_module(path, error, sizeof error);
        ASSERT_NE(module, nullptr) << error;
        array x = matrix(64, 32, random_integers(rng, 64 * 32));
        mxArray* slot = nullptr;
        const mxArray* in[] = {x.get()};
        ASSERT_EQ(host_call(host_module_entry(module), 1, &slot, 1, in, error, sizeof error), 0) << error;
        mxDestroyArray(slot);
        host_close_module(module);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace
