#pragma once
// The reveal-style container the prime controller is built on: the platform's widget under the framework's names.
#include "platform/widgets/RevealContainerController.h"

using QXRevealContainer = platform::RevealContainerController;
using QXRevealContainerDelegate = platform::RevealContainerDelegate;
using QXFrontViewPosition = platform::FrontViewPosition;
