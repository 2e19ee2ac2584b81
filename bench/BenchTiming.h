#pragma once
// Small helpers of the whole-run benchmarks: wall and thread clocks, medians, and the report lines that
// bench/run collects ("R1 ... ratio ... goal ... PASS|MISS").
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace benchtiming {

inline double nowMilliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double threadCPUMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::string samples(const std::vector<double>& values) {
    std::string text;
    char item[32];
    for (double v : values) {
        std::snprintf(item, sizeof item, "%s%.1f", text.empty() ? "" : " ", v);
        text += item;
    }
    return text;
}

// One line per figure: what, the subject's median, the baseline's median, their ratio and the goal.
inline bool reportRatio(const char* id, const std::string& what, const std::vector<double>& subject,
                        const std::vector<double>& baseline, double goal, const char* unit = "ms") {
    double s = median(subject), b = median(baseline);
    double ratio = b > 0 ? s / b : 0;
    bool met = ratio <= goal;
    std::printf("%s  %-44s %8.2f %s vs baseline %8.2f %s  ratio %5.2fx  goal <= %.2fx  %s\n", id, what.c_str(), s, unit,
                b, unit, ratio, goal, met ? "PASS" : "MISS");
    std::printf("    samples: subject [%s]  baseline [%s]\n", samples(subject).c_str(), samples(baseline).c_str());
    std::fflush(stdout);
    return met;
}

// A figure against an absolute goal.
inline bool reportLimit(const char* id, const std::string& what, double value, double limit, const char* unit) {
    bool met = value <= limit;
    std::printf("%s  %-44s %8.2f %s  goal <= %.2f %s  %s\n", id, what.c_str(), value, unit, limit, unit,
                met ? "PASS" : "MISS");
    std::fflush(stdout);
    return met;
}

}  // namespace benchtiming
