// The same fixed inputs through every platform's module, the results compared sample by sample: the
// same 64 bits (32 for a single result), except that a NaN matches any NaN (IEEE 754 leaves a NaN result's sign and payload
// open, and x86-64 and AArch64 make different ones). A NaN against a number is a difference.
//
//   quelt_identity inputs DIR                  writes the fixed inputs to DIR
//   quelt_identity transform MODULE IN OUT     transforms them with MODULE through the stand-in host
//   quelt_identity compare DIR DIR...          fails unless every DIR holds the first DIR's results
//
// A folder of inputs holds cases.txt, one line "name rows columns complex class" per input (class
// double or single), and for each input name.re (and name.im when complex): the samples as
// little-endian doubles or singles in column-major order. A folder of results holds results.txt,
// one line per input and order, "name.order rows columns complex class", and the samples of each
// result the same way. octave_transform.m writes the same
// for the Octave module.
#include "../support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct samples {
    std::string name;
    long long rows = 0, columns = 0;
    bool complex = false;
    // Single samples are held here widened to double, which is exact, and stored as singles.
    bool single = false;
    std::vector<double> re, im;
};

const char* class_name(bool single)
{
    return single ? "single" : "double";
}

// Every input is called in each order: as quelt(x), quelt(x, 2) and quelt(x, 'dyadic').
const char* const orders[] = {"sequency", "natural", "dyadic"};

std::vector<samples> fixed_inputs()
{
    std::mt19937_64 rng(20240229);
    std::vector<samples> inputs;
    auto add = [&](std::string name, long long rows, long long columns, std::vector<double> re,
                   std::vector<double> im = {}, bool single = false) {
        const bool complex = !im.empty();
        inputs.push_back({std::move(name), rows, columns, complex, single, std::move(re), std::move(im)});
    };
    auto random = [&](long long count, bool nonfinite = false) { return random_doubles(rng, count, nonfinite); };
    auto random_single = [&](long long count, bool nonfinite = false) {
        const std::vector<float> x = random_floats(rng, count, nonfinite);
        return std::vector<double>(x.begin(), x.end());
    };

    add("eight", 8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    add("signed_zeros", 4, 1, {-0.0, -0.0, -0.0, -0.0});
    // Octave hands back a complex result whose imaginary part is all zero as a real one, so the
    // imaginary part here is not.
    add("signed_zeros_complex", 4, 1, {-0.0, 0.0, -0.0, -0.0}, {1.0, 1.0, -0.0, -0.0});

    // One column per kind of edge value among six random columns: a lone infinity, opposite
    // infinities (NaN where they meet), a NaN, negative zeros, and sums that overflow from big.
    const double inf = INFINITY;
    auto with_edges = [&](std::vector<double> edge_values, double big) {
        for (int i = 0; i < 16; ++i) {
            edge_values[4 * 16 + i] = -0.0;
            edge_values[5 * 16 + i] = i % 3 ? big : -big / 3;
        }
        edge_values[1 * 16 + 5] = inf;
        edge_values[2 * 16 + 0] = -inf;
        edge_values[2 * 16 + 9] = inf;
        edge_values[3 * 16 + 14] = NAN;
        return edge_values;
    };
    add("edge_values", 16, 6, with_edges(random(16 * 6), 1.7e308));

    add("row_2_to_16", 1, 1 << 16, random(1 << 16));
    add("column_2_to_16_complex", 1 << 16, 1, random(1 << 16), random(1 << 16));
    add("column_1024_nonfinite", 1024, 1, random(1024, true), random(1024));
    add("matrix_2x2_complex", 2, 2, random(4), random(4));
    add("matrix_256x33_nonfinite_complex", 256, 33, random(256 * 33, true), random(256 * 33, true));
    add("matrix_4096x16", 4096, 16, random(4096 * 16));
    add("matrix_512x128_complex", 512, 128, random(512 * 128), random(512 * 128));

    // The same kinds in single precision, whose sums round to single on every platform.
    const bool single = true;
    add("eight_single", 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {}, single);
    add("signed_zeros_single_complex", 4, 1, {-0.0, 0.0, -0.0, -0.0}, {1.0, 1.0, -0.0, -0.0}, single);
    add("edge_values_single", 16, 6, with_edges(random_single(16 * 6), 3.0e38f), {}, single);
    add("row_2_to_16_single", 1, 1 << 16, random_single(1 << 16), {}, single);
    add("column_2_to_16_complex_single", 1 << 16, 1, random_single(1 << 16), random_single(1 << 16), single);
    add("column_1024_nonfinite_single", 1024, 1, random_single(1024, true), {}, single);
    add("matrix_256x33_nonfinite_complex_single", 256, 33, random_single(256 * 33, true), random_single(256 * 33, true),
        single);
    add("matrix_4096x16_single", 4096, 16, random_single(4096 * 16), {}, single);
    add("matrix_512x128_complex_single", 512, 128, random_single(512 * 128), random_single(512 * 128), single);
    return inputs;
}

[[noreturn]] void fail(const std::string& why)
{
    std::cerr << "quelt_identity: " << why << "\n";
    std::exit(1);
}

// The samples stored as numbers of type T.
template <typename T>
void write_numbers(const std::string& path, const std::vector<double>& values)
{
    const std::vector<T> stored(values.begin(), values.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size() * sizeof(T)));
    if (!out)
        fail("cannot write " + path);
}

template <typename T>
std::vector<double> read_numbers(const std::string& path, long long count)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<T> stored(count);
    in.read(reinterpret_cast<char*>(stored.data()), std::streamsize(count * sizeof(T)));
    if (!in || in.peek() != std::char_traits<char>::eof())
        fail(path + " does not hold " + std::to_string(count) + " " + class_name(sizeof(T) == sizeof(float)) + " samples");
    return std::vector<double>(stored.begin(), stored.end());
}

// The lines of a manifest, by name, with the samples left unread.
std::vector<samples> read_manifest(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        fail("cannot read " + path);
    std::vector<samples> entries;
    samples s;
    int complex;
    std::string class_of_samples;
    while (in >> s.name >> s.rows >> s.columns >> complex >> class_of_samples) {
        s.complex = complex != 0;
        s.single = class_of_samples == "single";
        entries.push_back(s);
    }
    return entries;
}

void write_manifest(const std::string& path, const std::vector<samples>& entries)
{
    std::ofstream out(path);
    for (const samples& s : entries)
        out << s.name << ' ' << s.rows << ' ' << s.columns << ' ' << (s.complex ? 1 : 0) << ' ' << class_name(s.single)
            << '\n';
    if (!out)
        fail("cannot write " + path);
}

void write_samples(const std::string& dir, const samples& s)
{
    const auto write = s.single ? write_numbers<float> : write_numbers<double>;
    write(dir + "/" + s.name + ".re", s.re);
    if (s.complex)
        write(dir + "/" + s.name + ".im", s.im);
}

void read_samples(const std::string& dir, samples& s)
{
    const auto read = s.single ? read_numbers<float> : read_numbers<double>;
    s.re = read(dir + "/" + s.name + ".re", s.rows * s.columns);
    if (s.complex)
        s.im = read(dir + "/" + s.name + ".im", s.rows * s.columns);
}

// The input as the host holds it, in its own precision.
array host_array(const samples& x)
{
    if (!x.single)
        return matrix(x.rows, x.columns, x.re, x.im);
    return typed_matrix<float>(x.rows, x.columns, std::vector<float>(x.re.begin(), x.re.end()),
        std::vector<float>(x.im.begin(), x.im.end()));
}

// A result's part, widened to double when it is single.
std::vector<double> part_of(const mxArray* y, bool imaginary)
{
    if (!mxIsSingle(y))
        return imaginary ? imag_of(y) : real_of(y);
    const std::vector<float> part = imaginary ? imag_of<float>(y) : real_of<float>(y);
    return std::vector<double>(part.begin(), part.end());
}

int write_inputs(const std::string& dir)
{
    const std::vector<samples> inputs = fixed_inputs();
    for (const samples& s : inputs)
        write_samples(dir, s);
    write_manifest(dir + "/cases.txt", inputs);
    return 0;
}

int transform(const std::string& module_path, const std::string& in, const std::string& out)
{
    char error[512];
    host_module* module = host_open_module(module_path.c_str(), error, sizeof error);
    if (!module)
        fail(error);
    std::vector<samples> results;
    for (samples x : read_manifest(in + "/cases.txt")) {
        read_samples(in, x);
        array input = host_array(x);
        array natural = scalar(2.0), dyadic(mxCreateString("dyadic"));
        for (const char* order : orders) {
            const std::string name = order;
            const mxArray* prhs[] = {input.get(), name == "dyadic" ? dyadic.get() : natural.get()};
            mxArray* plhs[1] = {nullptr};
            if (host_call(host_module_entry(module), 1, plhs, name == "sequency" ? 1 : 2, prhs, error, sizeof error))
                fail(x.name + " in " + order + " order: " + error);
            array y(plhs[0]);
            samples r;
            r.name = x.name + "." + order;
            r.rows = static_cast<long long>(mxGetM(y.get()));
            r.columns = static_cast<long long>(mxGetN(y.get()));
            r.complex = mxIsComplex(y.get());
            r.single = mxIsSingle(y.get());
            r.re = part_of(y.get(), false);
            r.im = part_of(y.get(), true);
            write_samples(out, r);
            r.re.clear();
            r.im.clear();
            results.push_back(r);
        }
    }
    // The module stays loaded: unloading it would take its OpenMP runtime away from the runtime's
    // idle threads.
    write_manifest(out + "/results.txt", results);
    return 0;
}

// The bits of a sample, a single's shown as the single it was.
std::string hex(double v, bool single)
{
    char text[32];
    if (single)
        std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(bits_of(static_cast<float>(v))));
    else
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits_of(v)));
    return text;
}

// Tells how part of one result differs from the first folder's; true when it does not. NaNs whose
// bits differ are counted, and told, but are no difference.
bool same_part(const std::string& what, const std::vector<double>& expected, const std::vector<double>& actual,
    bool single, long long& other_nans)
{
    long long differences = 0, first = -1;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!same_bits(expected[i], actual[i])) {
            if (first < 0)
                first = static_cast<long long>(i);
            ++differences;
        } else if (bits_of(expected[i]) != bits_of(actual[i])) {
            ++other_nans;
        }
    }
    if (differences)
        std::cout << "DIFFERENT: " << what << ": " << differences << " of " << expected.size()
                  << " samples, first at " << first << ": " << hex(expected[first], single) << " against "
                  << hex(actual[first], single) << "\n";
    return differences == 0;
}

int compare(const std::vector<std::string>& dirs)
{
    std::vector<samples> reference = read_manifest(dirs[0] + "/results.txt");
    if (reference.empty())
        fail(dirs[0] + " holds no results");
    long long failures = 0;
    for (size_t d = 1; d < dirs.size(); ++d) {
        std::map<std::string, samples> other;
        for (const samples& s : read_manifest(dirs[d] + "/results.txt"))
            other[s.name] = s;
        if (other.size() != reference.size()) {
            std::cout << "DIFFERENT: " << dirs[d] << " holds " << other.size() << " results, " << dirs[0]
                      << " " << reference.size() << "\n";
            ++failures;
        }
        for (samples expected : reference) {
            const std::string what = dirs[d] + ": " + expected.name;
            auto found = other.find(expected.name);
            if (found == other.end()) {
                std::cout << "DIFFERENT: " << what << " is missing\n";
                ++failures;
                continue;
            }
            samples actual = found->second;
            if (actual.rows != expected.rows || actual.columns != expected.columns || actual.complex != expected.complex
                || actual.single != expected.single) {
                std::cout << "DIFFERENT: " << what << " is " << actual.rows << "x" << actual.columns
                          << (actual.complex ? " complex " : " real ") << class_name(actual.single) << ", expected "
                          << expected.rows << "x" << expected.columns << (expected.complex ? " complex " : " real ")
                          << class_name(expected.single) << "\n";
                ++failures;
                continue;
            }
            read_samples(dirs[0], expected);
            read_samples(dirs[d], actual);
            long long other_nans = 0;
            const bool same = same_part(what + " real part", expected.re, actual.re, expected.single, other_nans)
                & same_part(what + " imaginary part", expected.im, actual.im, expected.single, other_nans);
            failures += !same;
            if (other_nans)
                std::cout << "NaN bits differ (allowed): " << what << ": " << other_nans << " samples\n";
        }
    }
    std::cout << reference.size() << " results compared across";
    for (const std::string& dir : dirs)
        std::cout << " " << dir;
    std::cout << ": " << (failures ? std::to_string(failures) + " differ" : std::string("the same bits, NaN matching any NaN"))
              << "\n";
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "inputs")
        return write_inputs(args[1]);
    if (args.size() == 4 && args[0] == "transform")
        return transform(args[1], args[2], args[3]);
    if (args.size() >= 3 && args[0] == "compare")
        return compare({args.begin() + 1, args.end()});
    std::cerr << "usage: quelt_identity inputs DIR | transform MODULE IN OUT | compare DIR DIR...\n";
    return 2;
}
