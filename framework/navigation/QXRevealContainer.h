#pragma once
// The reveal-style container the prime controller is built on. The platform's widget
// (platform/widgets/RevealContainerController) is used when it is in the tree; until then a small stand-in
// with the same interface and contract takes its place.
#if __has_include("platform/widgets/RevealContainerController.h")
#include "platform/widgets/RevealContainerController.h"
using QXRevealContainer = platform::RevealContainerController;
using QXRevealContainerDelegate = platform::RevealContainerDelegate;
using QXFrontViewPosition = platform::FrontViewPosition;
#else
#include "framework/navigation/QXRevealContainerStandIn.h"
using QXRevealContainer = QXRevealContainerStandIn;
using QXRevealContainerDelegate = QXRevealContainerStandInDelegate;
using QXFrontViewPosition = QXStandInFrontViewPosition;
#endif
