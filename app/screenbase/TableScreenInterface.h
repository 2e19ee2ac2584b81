#pragma once

namespace platform {
class InterfaceBuilder;
}

// The interface file of a screen that is one full-screen table: a 320x504 root view holding a table of the
// same size, connected to the owner's "view" and "tableView" outlets.
void buildTableScreenInterface(platform::InterfaceBuilder& file);
