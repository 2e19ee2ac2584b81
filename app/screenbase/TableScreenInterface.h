#pragma once

namespace platform {
class InterfaceBuilder;
}

// The interface file of a screen that is one full-screen table: a 320x504 root view holding a table of the
// same size, connected to the owner's "view" and "tableView" outlets.
void buildTableScreenInterface(platform::InterfaceBuilder& file);

// The title image of a screen's interface file ("title_logo", the brand's logo in white), connected to the
// owner's "titleImage" outlet: the bar shows it while the screen has no title text (CustomViewController).
void connectTitleImage(platform::InterfaceBuilder& file);
