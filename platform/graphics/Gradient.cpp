/*
 * Builds a gradient's stop list by pairing each colour with a location.
 */
#include "platform/graphics/Gradient.h"

namespace platform {

Gradient Gradient::make(const std::vector<Color>& colors, const std::vector<double>& locations) {
    Gradient g;
    for (size_t i = 0; i < colors.size(); ++i) {
        // Three colours without locations land at 0, 0.5 and 1; a single colour takes 0, which
        // avoids dividing by zero.
        double location = i < locations.size() ? locations[i]
                          : colors.size() == 1 ? 0
                                               : static_cast<double>(i) / (colors.size() - 1);
        g.stops.push_back({location, colors[i]});
    }
    return g;
}

}  // namespace platform
