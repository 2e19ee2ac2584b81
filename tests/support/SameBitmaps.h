#pragma once
#include <gtest/gtest.h>

#include "platform/graphics/Image.h"

namespace testsupport {

// Whether two pictures hold the very same pixels, byte for byte; on failure it says the first row that differs.
::testing::AssertionResult sameBitmaps(const platform::Image& a, const platform::Image& b);

}  // namespace testsupport
