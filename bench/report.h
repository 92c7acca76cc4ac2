// Prints each benchmark as time per unit of work (a butterfly, an element, a sample) and as the
// ratio to the plain form of the same family and size (the median of the repetitions, when there
// are several). Names are "family/form/size"; the plain form is named "plain". Where a family also
// has a form named "natural", the others' time is also given as a multiple of its time. A form named
// X_single (single samples) is also given as a multiple of form X of the same family and size
// (double samples). Each line is printed as its benchmark ends, with the ratios to the forms
// measured before it. With --benchmark_enable_random_interleaving=true the repetitions of all the
// benchmarks run in a shuffled order, so that a slow spell of a shared machine falls on every form
// alike rather than on the few that ran through it; the lines then end in a random order, and the
// whole table is printed again at the end, in the order registered, with every ratio. With
// --table=FILE the table goes to FILE as tab-separated columns, for the plot, in the order
// registered.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class ratio_reporter : public benchmark::BenchmarkReporter {
public:
    explicit ratio_reporter(const char* unit, FILE* table)
        : unit_(unit)
        , table_(table)
    {
    }

    bool ReportContext(const Context& context) override
    {
        std::printf("%d cpus at %.0f MHz%s\n", context.cpu_info.num_cpus, context.cpu_info.cycles_per_second / 1e6,
            context.cpu_info.scaling == benchmark::CPUInfo::ENABLED ? ", frequency scaling on" : "");
        std::printf("%-34s %14s %16s %10s %12s %10s\n", "benchmark", "per call", unit_.c_str(), "vs plain", "of natural",
            "of double");
        if (table_)
            std::fprintf(table_,
                "family\tform\tsize\tns_per_call\tns_per_unit\tratio_to_plain\ttimes_natural\ttimes_double\n");
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions, only their median counts.
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name != "median" : run.repetitions > 1)
                continue;
            const std::string name = run.benchmark_name();
            const size_t a = name.find('/'), b = name.find('/', a + 1);
            line l;
            l.registered = run.family_index;
            l.instance = run.per_family_instance_index;
            l.family = name.substr(0, a);
            l.form = name.substr(a + 1, b - a - 1);
            l.size = name.substr(b + 1);
            const size_t extra = l.size.find_first_of("/_");
            if (extra != std::string::npos)
                l.size = l.size.substr(0, extra);
            l.per_call = run.GetAdjustedRealTime();
            const auto units = run.counters.find("units");
            l.per_unit = l.per_call / (units == run.counters.end() ? 1.0 : double(units->second));
            forms_[l.family + "/" + l.size + "/" + l.form] = l.per_unit;
            shuffled_ = shuffled_ || (!lines_.empty() && before(l, lines_.back()));
            lines_.push_back(l);
            print(l);
            std::fflush(stdout);
        }
    }

    void Finalize() override
    {
        std::stable_sort(lines_.begin(), lines_.end(), before);
        if (shuffled_) {
            std::printf("\nin the order registered, each ratio to the medians of the whole run:\n");
            for (const line& l : lines_)
                print(l);
        }
        if (table_)
            for (const line& l : lines_) {
                const ratios r = ratios_of(l);
                std::fprintf(table_, "%s\t%s\t%s\t%.1f\t%.5f\t%.4f\t%.4f\t%.4f\n", l.family.c_str(), l.form.c_str(),
                    l.size.c_str(), l.per_call, l.per_unit, r.to_plain, r.times_natural, r.times_double);
            }
    }

private:
    struct line {
        int64_t registered, instance;
        std::string family, form, size;
        double per_call, per_unit;
    };

    static bool before(const line& x, const line& y)
    {
        return x.registered != y.registered ? x.registered < y.registered : x.instance < y.instance;
    }

    // Each a ratio to another form of the same family and size measured so far, or 0 where there is
    // none.
    struct ratios {
        double to_plain, times_natural, times_double;
    };

    ratios ratios_of(const line& l) const
    {
        const std::string key = l.family + "/" + l.size + "/";
        const auto plain = forms_.find(key + "plain");
        const auto natural = forms_.find(key + "natural");
        const std::string suffix = "_single";
        const bool single =
            l.form.size() > suffix.size() && l.form.compare(l.form.size() - suffix.size(), suffix.size(), suffix) == 0;
        const auto as_double = single ? forms_.find(key + l.form.substr(0, l.form.size() - suffix.size())) : forms_.end();
        ratios r;
        r.to_plain = plain == forms_.end() ? 0.0 : plain->second / l.per_unit;
        r.times_natural = natural == forms_.end() || l.form == "plain" ? 0.0 : l.per_unit / natural->second;
        r.times_double = as_double == forms_.end() ? 0.0 : l.per_unit / as_double->second;
        return r;
    }

    void print(const line& l) const
    {
        const ratios r = ratios_of(l);
        char plain_text[32] = "", natural_text[32] = "", double_text[32] = "";
        if (r.to_plain > 0)
            std::snprintf(plain_text, sizeof plain_text, "%.2fx", r.to_plain);
        if (r.times_natural > 0)
            std::snprintf(natural_text, sizeof natural_text, "%.2fx", r.times_natural);
        if (r.times_double > 0)
            std::snprintf(double_text, sizeof double_text, "%.2fx", r.times_double);
        std::printf("%-34s %11.0f ns %13.3f ns %10s %12s %10s\n", (l.family + " " + l.form + " " + l.size).c_str(),
            l.per_call, l.per_unit, plain_text, natural_text, double_text);
    }

    std::string unit_;
    FILE* table_;
    // Each form's time per unit, by "family/size/form".
    std::map<std::string, double> forms_;
    std::vector<line> lines_;
    bool shuffled_ = false;
};

// Takes --table=FILE out of the arguments, opening FILE for writing into *table (left null when the
// argument is not given), and puts the others into *rest; false when FILE cannot be written.
inline bool take_table_argument(int argc, char** argv, FILE** table, std::vector<char*>* rest)
{
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--table=", 8) == 0) {
            *table = std::fopen(argv[i] + 8, "w");
            if (!*table) {
                std::fprintf(stderr, "cannot write %s\n", argv[i] + 8);
                return false;
            }
        } else {
            rest->push_back(argv[i]);
        }
    }
    return true;
}

// Runs the registered benchmarks through the reporter; --table=FILE is taken out of the arguments
// before the library sees them.
inline int run_with_ratios(int argc, char** argv, const char* unit)
{
    FILE* table = nullptr;
    std::vector<char*> rest;
    if (!take_table_argument(argc, argv, &table, &rest))
        return 2;
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    ratio_reporter reporter(unit, table);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (table)
        std::fclose(table);
    return 0;
}

// With glibc's defaults, blocks of 128 KiB and more are fresh mappings, or the top of the heap goes
// back to the system after each call, so every call faults its memory in again, page by page.
// --keep-heap makes the allocator keep what it has, as in a host that has been running a while.
// Returns the other arguments, for Google Benchmark.
inline std::vector<char*> keep_heap_if_asked(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-heap") == 0) {
            mallopt(M_MMAP_THRESHOLD, 1 << 30);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
            std::printf("allocator keeps its memory between calls\n");
        } else {
            rest.push_back(argv[i]);
        }
    }
    return rest;
}
