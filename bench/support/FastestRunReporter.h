#pragma once
// A console reporter that also keeps, per benchmark (repetition suffix dropped), the fastest
// repetition's time per iteration (real, and its CPU time) and its "out_faces" counter, for ratios
// printed at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) {
                std::string name = r.benchmark_name();
                const std::size_t repeats = name.find("/repeats:");
                if (repeats != std::string::npos)
                    name.erase(repeats, name.find('/', repeats + 1) - repeats);
                const double t = r.GetAdjustedRealTime();
                const auto found = seconds.find(name);
                if (found == seconds.end() || t < found->second) {
                    seconds[name] = t;
                    cpuSeconds[name] = r.GetAdjustedCPUTime();
                    const auto faces = r.counters.find("out_faces");
                    outFaces[name] = faces != r.counters.end() ? double(faces->second) : 0.0;
                }
            }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;
    std::map<std::string, double> outFaces;
};
