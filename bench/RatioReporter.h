#pragma once

// Prints the usual console table, then checks the goals of a benchmark program: each goal is
// the ratio of two results of the same run (or one result against a fixed limit), so the
// figures do not depend on how fast the machine happens to be. The verdict goes by processor
// time, which a busy disk or a busy machine disturbs least; the real time is shown beside it.
// With repetitions, the median of each benchmark counts.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Goal {
        std::string what;
        std::string numerator;
        // Empty: the numerator itself, in milliseconds, against the limit.
        std::string denominator;
        double limit;
        // A counter to compare instead of the real time per iteration.
        std::string counter;
    };

    explicit RatioReporter(std::vector<Goal> goals)
        : m_goals(std::move(goals))
    { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            std::string name = run.run_name.str();
            Result &result = m_results[name];
            if (run.run_type == Run::RT_Iteration && result.isMedian)
                continue;
            result.isMedian = run.run_type == Run::RT_Aggregate;
            result.realMilliseconds = run.GetAdjustedRealTime() * timeUnitInMilliseconds(run.time_unit);
            result.cpuMilliseconds = run.GetAdjustedCPUTime() * timeUnitInMilliseconds(run.time_unit);
            for (const auto &[key, counter] : run.counters)
                result.counters[key] = counter.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nGoals\n");
        for (const Goal &goal : m_goals) {
            const auto figure = [&](bool cpu) {
                const double top = value(goal.numerator, goal.counter, cpu);
                return goal.denominator.empty() ? top : top / value(goal.denominator, goal.counter, cpu);
            };
            const char *unit = goal.denominator.empty() ? " ms" : "x";
            std::printf("  %-52s %8.2f%s (real time %.2f%s; at most %.2f%s): %s\n", goal.what.c_str(),
                figure(true), unit, figure(false), unit, goal.limit, unit, verdict(figure(true), goal.limit));
        }
    }

private:
    struct Result {
        bool isMedian = false;
        double realMilliseconds = 0;
        double cpuMilliseconds = 0;
        std::map<std::string, double> counters;
    };

    static double timeUnitInMilliseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1;
        case benchmark::kSecond:
            return 1e3;
        }
        return 1;
    }

    static const char *verdict(double value, double limit)
    {
        return value != value ? "not measured" : value <= limit ? "met" : "MISSED";
    }

    // A counter is a rate over real time; its processor-time figure scales with the times.
    double value(const std::string &name, const std::string &counter, bool cpu) const
    {
        const auto it = m_results.find(name);
        if (it == m_results.end())
            return std::numeric_limits<double>::quiet_NaN();
        const Result &result = it->second;
        const double time = cpu ? result.cpuMilliseconds : result.realMilliseconds;
        if (counter.empty())
            return time;
        const auto found = result.counters.find(counter);
        if (found == result.counters.end())
            return std::numeric_limits<double>::quiet_NaN();
        return found->second * time / result.realMilliseconds;
    }

    std::vector<Goal> m_goals;
    std::map<std::string, Result> m_results;
};

// main() of a benchmark program with goals.
inline int runBenchmarksWithGoals(int argc, char **argv, std::vector<RatioReporter::Goal> goals)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
