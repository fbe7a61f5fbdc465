#pragma once
// The rounds of one measurement: their median decides against a target, and their
// spread (slowest to fastest round) is printed beside it. A missed target is marked
// MISSED; the bench still succeeds.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace gw::bench {

struct Rounds {
    std::vector<double> values;

    bool Empty() const { return values.empty(); }
    double Median() const {
        if (values.empty()) return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double Lowest() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double Highest() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

inline std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

inline std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "12.34 (11.90-13.01)"
inline std::string WithSpread(const Rounds& r, int decimals = 2) {
    if (r.Empty()) return "-";
    return Fixed(r.Median(), decimals) + " (" + Fixed(r.Lowest(), decimals) + "-" + Fixed(r.Highest(), decimals) + ")";
}

// The ratio of two medians of times, with the spread of the rounds' ratios at either end.
struct Ratio {
    double median = 0, lowest = 0, highest = 0;

    Ratio(const Rounds& a, const Rounds& b) {
        if (a.Empty() || b.Empty() || b.Lowest() <= 0) return;
        median = a.Median() / b.Median();
        lowest = a.Lowest() / b.Highest();
        highest = a.Highest() / b.Lowest();
    }
    std::string Text() const { return Format("%.2f (%.2f-%.2f)", median, lowest, highest); }
};

// "target <= 2.0" with MISSED after it when the median is over.
inline std::string AtMost(double median, double target, const char* unit = "") {
    return Format("target <= %g", target) + unit + (median <= target ? "" : "  MISSED");
}
inline std::string Below(double median, double target, const char* unit = "") {
    return Format("target < %g", target) + unit + (median < target ? "" : "  MISSED");
}
inline std::string AtLeast(double median, double target, const char* unit = "") {
    return Format("target >= %g", target) + unit + (median >= target ? "" : "  MISSED");
}

}  // namespace gw::bench
