#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

// Summary figures of a benchmark's repeated measurements.
namespace BenchStats {

// The value below which the fraction q (0 to 1) of the values lie, interpolated between neighbours.
inline double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t below = size_t(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

inline double median(const std::vector<double>& values)
{
    return quantile(values, 0.5);
}

// One line with every measurement, in milliseconds: "<name> ms: 0.512 0.498 ...".
inline void printSamples(const char* name, const std::vector<double>& values)
{
    std::printf("%s ms:", name);
    for (double v : values)
        std::printf(" %.3f", v);
    std::printf("\n");
}

// One line with the spread of the measurements: "<indent><name>: median …, min …, max … (quartiles … to …)";
// nothing when there are none.
inline void printSpread(const char* name, const std::vector<double>& values, const char* indent = "")
{
    if (values.empty())
        return;
    std::printf("%s%s: median %.3f, min %.3f, max %.3f (quartiles %.3f to %.3f)\n", indent, name,
                median(values), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), quantile(values, 0.25),
                quantile(values, 0.75));
}

} // namespace BenchStats
