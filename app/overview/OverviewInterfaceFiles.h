#pragma once

// The interface files of the overview's views and rows (main bundle), registered once on first use.
class OverviewInterfaceFiles {
public:
    static void registerAll();
};
