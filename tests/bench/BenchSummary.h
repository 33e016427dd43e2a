#pragma once

// The console report of Google Benchmark, keeping each benchmark's time per
// iteration and counters so that a benchmark program can close with one line
// of figures and ratios. With --benchmark_repetitions the median is kept.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Coloured only on a terminal.
    SummaryReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
    {
    }

    struct Result {
        double seconds = 0;   // real time per iteration
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const std::string name = r.run_name.str();
            if ((r.run_type == Run::RT_Aggregate && !median) || (!median && m_fromMedian.count(name)))
                continue;
            Result &res = m_results[name];
            res.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            for (const auto &[key, counter] : r.counters)
                res.counters[key] = counter.value;
            if (median)
                m_fromMedian.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Null when the benchmark did not run (filtered out, or failed).
    const Result *Find(const std::string &name) const
    {
        const auto it = m_results.find(name);
        return it == m_results.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Result> m_results;
    std::set<std::string> m_fromMedian;
};
