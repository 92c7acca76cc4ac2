// Calling the built module through the stand-in host, and the arrays and comparisons the suites share.
#pragma once

#include "host.h"
#include "reference.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

struct array_deleter {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using array = std::unique_ptr<mxArray, array_deleter>;

// The module's messages, word for word as a user sees them.
namespace messages {
constexpr const char* arguments = "One output and one input required.";
constexpr const char* input_class = "Input must be a full double or single array.";
constexpr const char* length = "Number of elements must be a power of 2 greater than 0.";
constexpr const char* too_long = "Number of elements exceeds 2^32-1.";
constexpr const char* order_name = "Order must be 'sequency', 'hadamard', 'natural', 'dyadic' or 'paley'.";
constexpr const char* order_class = "Order must be a number or one of 'sequency', 'hadamard', 'natural', 'dyadic', 'paley'.";
constexpr const char* order_sparse = "Order must be full, not sparse.";
} // namespace messages

// The identifier of each message, quelt:<reason>, which a caller's catch matches instead of the text;
// "" for any other message, such as the host's own when it cannot create the result.
inline std::string identifier_of(const std::string& message)
{
    static const std::pair<const char*, const char*> identifiers[] = {
        {messages::arguments, "quelt:arguments"},
        {messages::input_class, "quelt:inputClass"},
        {messages::length, "quelt:length"},
        {messages::too_long, "quelt:tooLong"},
        {messages::order_name, "quelt:orderName"},
        {messages::order_class, "quelt:orderClass"},
        {messages::order_sparse, "quelt:orderSparse"},
    };
    for (const auto& pair : identifiers)
        if (message == pair.first)
            return pair.second;
    return "";
}

// What the stand-in host says when it cannot create a rows x columns array.
inline std::string host_refusal(unsigned long long rows, unsigned long long columns)
{
    return "Out of memory: cannot create an array of size " + std::to_string(rows) + "x" + std::to_string(columns) + ".";
}

// What the user sees: an error message and its identifier, or a result.
struct outcome {
    bool failed = true;
    std::string message;
    std::string identifier;
    array result;
};

// What the ctest entry runs this suite under, from QUELT_RUN_UNDER: an emulator (qemu-aarch64) or
// valgrind, either some ten to fifty times slower than the machine; null when it runs by itself.
// There the longest cases, whose paths shorter ones take too, give way to the native run, and
// /proc/self/exe and the address-space limit are that program's, not the suite's.
inline const char* running_under()
{
    const char* program = std::getenv("QUELT_RUN_UNDER");
    return program && *program ? program : nullptr;
}

// Begins a case too long for such a run: it skips, saying what it leaves to the native run.
#define SKIP_UNDER_SLOW_RUNNER(what)                                                                \
    if (const char* slow_runner = running_under())                                                  \
    GTEST_SKIP() << what << " run natively, not under " << slow_runner

inline bool under_valgrind()
{
    const char* program = running_under();
    return program && std::strcmp(program, "valgrind") == 0;
}

// The module whose path the environment variable holds, opened, for the caller to keep; without the
// variable or the module, the process ends saying why.
host_module* module_named_by(const char* variable);

// The module under test; its path comes from QUELT_MODULE.
mex_function module_entry();

inline outcome call(const std::vector<const mxArray*>& inputs, int nlhs = 1)
{
    std::vector<mxArray*> slots(nlhs > 1 ? nlhs : 1, nullptr);
    char message[512] = "";
    outcome o;
    o.failed = host_call(module_entry(), nlhs, slots.data(), static_cast<int>(inputs.size()),
                   const_cast<const mxArray**>(inputs.data()), message, sizeof message)
        != 0;
    o.message = message;
    if (o.failed)
        o.identifier = host_error_identifier();
    o.result.reset(slots[0]);
    for (size_t i = 1; i < slots.size(); ++i)
        mxDestroyArray(slots[i]);
    return o;
}

// The host's class for samples of type T: the module's two precisions.
template <typename T>
constexpr mxClassID class_of();
template <>
constexpr mxClassID class_of<double>() { return mxDOUBLE_CLASS; }
template <>
constexpr mxClassID class_of<float>() { return mxSINGLE_CLASS; }

// A rows x columns array of T's class holding re (and im, when given) column after column.
template <typename T>
array typed_matrix(long long rows, long long columns, const std::vector<T>& re, const std::vector<T>& im = {})
{
    array a(mxCreateNumericMatrix(rows, columns, class_of<T>(), im.empty() ? mxREAL : mxCOMPLEX));
    if (!re.empty())
        std::memcpy(mxGetData(a.get()), re.data(), re.size() * sizeof(T));
    if (!im.empty())
        std::memcpy(mxGetImagData(a.get()), im.data(), im.size() * sizeof(T));
    return a;
}

inline array matrix(long long rows, long long columns, const std::vector<double>& re,
    const std::vector<double>& im = {})
{
    return typed_matrix<double>(rows, columns, re, im);
}

inline array column(const std::vector<double>& re, const std::vector<double>& im = {})
{
    return matrix(static_cast<long long>(re.size()), 1, re, im);
}

inline array scalar(double v)
{
    return matrix(1, 1, {v});
}

inline array shaped(std::vector<mwSize> dims, mxClassID classid = mxDOUBLE_CLASS)
{
    return array(host_create_shape(dims.size(), dims.data(), classid, mxREAL));
}

// The order argument a user writes for each ordering: sequency, the default, as none at all.
inline array order_argument(reference::ordering order)
{
    if (order == reference::ordering::natural)
        return scalar(2.0);
    if (order == reference::ordering::dyadic)
        return array(mxCreateString("dyadic"));
    return nullptr;
}

inline outcome call_in(const mxArray* x, reference::ordering order)
{
    array o = order_argument(order);
    return o ? call({x, o.get()}) : call({x});
}

// The samples of an array, real or imaginary part, as numbers of type T (the array's own precision;
// mxGetData reads either).
template <typename T = double>
std::vector<T> real_of(const mxArray* a)
{
    const T* p = static_cast<const T*>(mxGetData(a));
    return std::vector<T>(p, p + mxGetNumberOfElements(a));
}

template <typename T = double>
std::vector<T> imag_of(const mxArray* a)
{
    const T* p = static_cast<const T*>(mxGetImagData(a));
    return p ? std::vector<T>(p, p + mxGetNumberOfElements(a)) : std::vector<T>();
}

// The bits of a double or a single.
inline uint64_t bits_of(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline uint64_t bits_of(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Identical to the bit, except that any NaN matches any NaN: only its payload is not fixed.
template <typename T>
bool same_bits(T a, T b)
{
    return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b);
}

// Index of the first of expected's samples that actual does not hold to the bit, or -1. Samples
// identical byte for byte are the same bits, which the C library tells for a whole column at once;
// only a column that differs somewhere (perhaps only in a NaN's payload) is gone through sample by
// sample.
template <typename T>
long long first_difference_at(const std::vector<T>& expected, const T* actual)
{
    if (expected.empty() || std::memcmp(expected.data(), actual, expected.size() * sizeof(T)) == 0)
        return -1;
    for (size_t i = 0; i < expected.size(); ++i)
        if (!same_bits(expected[i], actual[i]))
            return static_cast<long long>(i);
    return -1;
}

// The sample at `at` as expected and as found, with the bits of each; empty when at is -1.
template <typename T>
std::string show_first_difference(const std::vector<T>& expected, const T* actual, long long at)
{
    if (at < 0)
        return "";
    char text[160];
    std::snprintf(text, sizeof text, "first difference at %lld: expected %a (%0*llx), actual %a (%0*llx)", at,
        static_cast<double>(expected[at]), static_cast<int>(2 * sizeof(T)),
        static_cast<unsigned long long>(bits_of(expected[at])), static_cast<double>(actual[at]),
        static_cast<int>(2 * sizeof(T)), static_cast<unsigned long long>(bits_of(actual[at])));
    return text;
}

// Empty when actual is expected to the bit; otherwise what differs, the length or the first sample.
template <typename T>
std::string bit_difference(const std::vector<T>& expected, const std::vector<T>& actual)
{
    if (expected.size() != actual.size())
        return "expected " + std::to_string(expected.size()) + " samples, actual " + std::to_string(actual.size());
    return show_first_difference(expected, actual.data(), first_difference_at(expected, actual.data()));
}

inline std::vector<double> random_integers(std::mt19937_64& rng, size_t n)
{
    std::uniform_int_distribution<int> value(-1000, 1000);
    std::vector<double> x(n);
    for (double& v : x)
        v = value(rng);
    return x;
}

// Samples of type T over a wide range with signed zeros and subnormals mixed in (the smallest
// subnormal and minus the smallest normal value of T), and, when asked, infinities and NaNs; those
// spread through a whole column, so long columns are better tested without them.
template <typename T>
std::vector<T> random_samples(std::mt19937_64& rng, size_t n, bool nonfinite = false)
{
    static const T finite[] = {T(0), -T(0), std::numeric_limits<T>::denorm_min(), -std::numeric_limits<T>::min()};
    static const T other[] = {std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity(),
        std::numeric_limits<T>::quiet_NaN()};
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::uniform_int_distribution<int> pick(0, 999);
    std::vector<T> x(n);
    for (T& v : x) {
        const int p = pick(rng);
        if (p < 8)
            v = finite[p % 4];
        else if (nonfinite && p < 11)
            v = other[p - 8];
        else
            v = static_cast<T>(std::ldexp(mantissa(rng), exponent(rng)));
    }
    return x;
}

inline std::vector<double> random_doubles(std::mt19937_64& rng, size_t n, bool nonfinite = false)
{
    return random_samples<double>(rng, n, nonfinite);
}

inline std::vector<float> random_floats(std::mt19937_64& rng, size_t n, bool nonfinite = false)
{
    return random_samples<float>(rng, n, nonfinite);
}
