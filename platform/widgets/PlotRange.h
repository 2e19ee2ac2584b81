#pragma once

namespace platform {

// A span of plot coordinates along one axis: from `location` for `length` (a negative length runs backwards).
struct PlotRange {
    double location = 0;
    double length = 0;

    static PlotRange make(double location, double length) { return {location, length}; }

    double end() const { return location + length; }
    double midPoint() const { return location + length / 2; }
    double minLimit() const { return length < 0 ? end() : location; }
    double maxLimit() const { return length < 0 ? location : end(); }
    bool contains(double value) const { return value >= minLimit() && value <= maxLimit(); }

    // The length multiplied by `factor`, the midpoint kept.
    PlotRange expandedByFactor(double factor) const {
        double newLength = length * factor;
        return {midPoint() - newLength / 2, newLength};
    }

    friend bool operator==(const PlotRange&, const PlotRange&) = default;
};

}  // namespace platform
