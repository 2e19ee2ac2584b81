#include <gtest/gtest.h>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

using LabelFitTest = testsupport::PlatformTest;

// A label of two lines that shrinks its font: a long name (the back end sends up to 46 characters) keeps every
// character in two lines of a smaller size; a short one keeps its size and its one line.
TEST_F(LabelFitTest, ALabelOfMoreLinesShrinksUntilTheTextFitsItsLinesAndHeight) {
    struct Case {
        std::string text;
        bool shrinks;
        bool cutShort;  // what the drawn-screen check answers
        bool keepsItsSize;
    };
    const std::vector<Case> cases{
        {"Maximiliana Alexandra Vestergaard-Christiansen", false, true, true},
        {"Maximiliana Alexandra Vestergaard-Christiansen", true, false, false},
        {"Bartholomæus Øllgaard-Frederiksen-Løvenskiold", true, false, false},
        {"Ada Lindqvist", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.shrinks ? ", shrinking" : ""));
        auto controller = std::make_shared<ViewController>();
        auto root = controller->view();
        root->setBackgroundColor(Color::whiteColor());
        auto label = Label::create(Rect::make(36, 100, 248, 40));
        label->setFont(Font::systemFont(32));
        label->setTextColor(Color::black());
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(2);
        label->setAdjustsFontSizeToFitWidth(c.shrinks);
        label->setText(c.text);
        root->addSubview(label);
        auto window = showInKeyWindow(controller);
        runUntilIdle();
        const auto placed = label->textPlacements();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed.front().font.pointSize == 32, c.keepsItsSize) << placed.front().font.pointSize;
        EXPECT_GE(placed.front().font.pointSize, 16);
        TextLayout whole(c.text, placed.front().font, 248, 0, LineBreakMode::WordWrap);
        if (!c.cutShort) {
            EXPECT_LE(whole.lineCount(), 2);
        }
        auto picture = Renderer::imageOfView(*window, 1);
        bool cutShort = false;
        for (const auto& finding : DrawnScreenCheck::check(*window, *picture))
            if (finding.rule == DrawnScreenFinding::Rule::CutShort) cutShort = true;
        EXPECT_EQ(cutShort, c.cutShort);
    }
}

}  // namespace
