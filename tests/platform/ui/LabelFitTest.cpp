#include <gtest/gtest.h>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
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

// The size a label shrinks to holds its lines within its height, to the last line: a size whose lines fill the
// height but for a fraction of a point was taken, and the last line was then left out of the drawing.
TEST_F(LabelFitTest, TheShrunkTextsLinesAllFitTheLabelsHeight) {
    const char* texts[] = {"Data Only Tablet & Laptop Mobile Broadband 4G/5G",
                           "Refill Talk, Text & Surf Europe Weekend Special Edition",
                           "Business Unlimited Calls, Texts & 100 GB Data Europe 5G"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto controller = std::make_shared<ViewController>();
        controller->view()->setBackgroundColor(Color::whiteColor());
        auto label = Label::create(Rect::make(84, 100, 200, 30));
        label->setFont(Font::named("HelveticaNeue", 14));
        label->setTextColor(Color::black());
        label->setNumberOfLines(2);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.75);
        label->setText(text);
        controller->view()->addSubview(label);
        auto window = showInKeyWindow(controller);
        runUntilIdle();
        const auto placed = label->textPlacements();
        ASSERT_EQ(placed.size(), 1u);
        TextLayout whole(text, placed.front().font, 200, 0, LineBreakMode::WordWrap);
        EXPECT_LE(whole.lineCount(), 2);
        EXPECT_LE(whole.size().height, 30);
        auto picture = Renderer::imageOfView(*window, 1);
        for (const auto& finding : DrawnScreenCheck::check(*window, *picture))
            EXPECT_NE(finding.rule, DrawnScreenFinding::Rule::CutShort) << finding.description();
    }
}

// A field that fits its font to its width shows a long text whole in a smaller size, down to its least size, and
// keeps its size for a short one (a field being edited keeps its own size and scrolls).
TEST_F(LabelFitTest, AFieldFittingItsFontShowsALongTextWholeUntilItIsEdited) {
    auto controller = std::make_shared<ViewController>();
    auto field = TextField::create(Rect::make(12, 100, 296, 36));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setText("Maximiliana Alexandra Vestergaard-Christiansen");
    controller->view()->addSubview(field);
    auto window = showInKeyWindow(controller);
    runUntilIdle();
    auto placed = field->textPlacements();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.front().font.pointSize, 17) << "not asked to fit";
    field->setAdjustsFontSizeToFitWidth(true);
    field->setMinimumFontSize(10);
    placed = field->textPlacements();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_LT(placed.front().font.pointSize, 17);
    EXPECT_GE(placed.front().font.pointSize, 10);
    EXPECT_LE(TextLayout(field->text(), placed.front().font).size().width, placed.front().rect.width());
    auto picture = Renderer::imageOfView(*window, 1);
    for (const auto& finding : DrawnScreenCheck::check(*window, *picture))
        EXPECT_NE(finding.rule, DrawnScreenFinding::Rule::CutShort) << finding.description();
    field->setMinimumFontSize(16);
    EXPECT_EQ(field->textPlacements().front().font.pointSize, 16) << "the least size holds";
    field->setText("Ada");
    EXPECT_EQ(field->textPlacements().front().font.pointSize, 17) << "a short text keeps the size";
}

}  // namespace
