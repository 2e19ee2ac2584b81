#pragma once

#include "platform/ui/InterfaceFile.h"

// The builders of the overview's interface files (main bundle) for its views and rows; each class registers the
// files it owns in its own .cpp.
class OverviewInterfaceFiles {
public:
    static void buildSimpleCell(platform::InterfaceBuilder& file);
    static void buildPackageCell(platform::InterfaceBuilder& file);
    static void buildPackageWithDetails(platform::InterfaceBuilder& file);
    static void buildLastUpdatedHeaderView(platform::InterfaceBuilder& file);
    static void buildQuotaCell(platform::InterfaceBuilder& file);
    static void buildQuotaWithoutLimitCell(platform::InterfaceBuilder& file);
    static void buildQuotaPayAsGoCell(platform::InterfaceBuilder& file);
    static void buildStaticQuotaCell(platform::InterfaceBuilder& file);
    static void buildFullStatusCell(platform::InterfaceBuilder& file);
    static void buildExpiredSubscriptionView(platform::InterfaceBuilder& file);
    static void buildOverviewCell(platform::InterfaceBuilder& file);
    static void buildOverviewViewController(platform::InterfaceBuilder& file);
};
