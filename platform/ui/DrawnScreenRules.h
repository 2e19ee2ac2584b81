#pragma once
// The drawn-screen check's rules (DrawnScreenCheck.h lists them), read over the drawn tree and the picture's
// pixels. Internal to the check.
#include <vector>

#include "platform/ui/DrawnScreenCheck.h"

namespace platform::drawncheck {

// Every finding of the rules on `picture`, drawn from `root` (laid out).
std::vector<DrawnScreenFinding> checkRules(View& root, const Image& picture, const DrawnScreenCheck::Options& options);

}  // namespace platform::drawncheck
