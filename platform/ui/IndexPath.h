#pragma once
#include <compare>
#include <string>

namespace platform {

// A row in a section of a table or an item of a collection.
struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath make(int row, int section) { return IndexPath{section, row}; }
    int item() const { return row; }
    std::string description() const { return "[" + std::to_string(section) + ", " + std::to_string(row) + "]"; }
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace platform
