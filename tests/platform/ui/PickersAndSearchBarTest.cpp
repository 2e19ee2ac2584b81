/*
 * Checks a wheel picker, a date picker and a search bar, each driven both by calls a program makes
 * and by calls standing for a user. The two kinds differ in the pickers: a program's setter
 * changes the state silently, a user's change also notifies the delegate or action. Small delegate
 * classes write each callback down as a string, so a test compares a whole history, order
 * included, at once. Drawing is judged on a picture rendered at scale 1, by counting pixels of a
 * given brightness or comparing full copies.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/DrawnFindings.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

using PickersAndSearchBarTest = testsupport::PlatformTest;

// Data source and delegate in one. The first component has as many rows as the test last set, the
// second has 3. Picks are noted as component, colon, row, so row 2 of component 1 reads "1:2".
class Months : public PickerViewDataSource, public PickerViewDelegate {
public:
    int rows = 12;
    std::vector<std::string> picked;
    int numberOfComponentsInPickerView(PickerView&) override { return 2; }
    int numberOfRowsInComponent(PickerView&, int component) override { return component == 0 ? rows : 3; }
    std::string titleForRow(PickerView&, int row, int component) override {
        return (component == 0 ? "M" : "Y") + std::to_string(row);
    }
    void didSelectRow(PickerView&, int row, int component) override {
        picked.push_back(std::to_string(component) + ":" + std::to_string(row));
    }
};

TEST_F(PickersAndSearchBarTest, PickerKeepsSelectionsWithinTheRowsAndReportsOnlyUserChoices) {
    auto picker = PickerView::create();
    auto months = std::make_shared<Months>();
    picker->setDataSource(months);
    picker->setDelegate(months);
    EXPECT_EQ(picker->numberOfComponents(), 2);
    picker->selectRow(11, 0, false);
    // Component 1 has rows 0 to 2, so the user's pick of row 7 lands on 2, and the delegate hears
    // the clamped row. The selectRow call before it left no entry.
    picker->userSelectRow(7, 1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 11);
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    EXPECT_EQ(months->picked, (std::vector<std::string>{"1:2"}));
    EXPECT_EQ(picker->displayedText(), "M11, Y2");
    // The count changes without the picker being told. The reload asks for it again and pulls the
    // selection from 11 down to the last row, 3.
    months->rows = 4;
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    // With no rows there is nothing to select, which shows as -1 rather than row 0.
    months->rows = 0;
    picker->reloadComponent(0);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

TEST_F(PickersAndSearchBarTest, DatePickerClampsRoundsAndReportsUserChanges) {
    auto picker = DatePicker::create();
    int changes = 0;
    picker->addAction([&](Control&) { ++changes; }, ControlEventValueChanged);
    // Dates are in seconds, so the range runs from 60000 to 120000, and a date of 0 comes out as
    // its lower end.
    picker->setMinimumDate(1000.0 * 60);
    picker->setMaximumDate(2000.0 * 60);
    picker->setDate(0);
    EXPECT_EQ(picker->date(), 60000);
    picker->setMinuteInterval(15);
    // 60630 seconds lies between the quarter hours 60300 and 61200 and becomes 60300, which is
    // 1005 minutes.
    picker->userSetDate(1010 * 60 + 30);
    EXPECT_EQ(picker->date(), 1005 * 60);
    // The limit outranks the interval: 120000 is kept although it is no multiple of 900 seconds.
    picker->userSetDate(99999999);
    EXPECT_EQ(picker->date(), 2000 * 60);
    // The two userSetDate calls were counted; setDate, the limits and the interval raised no
    // event.
    EXPECT_EQ(changes, 2);
    picker->setMinuteInterval(7);  // not a divisor of 60
    EXPECT_EQ(picker->minuteInterval(), 1);
}

// The picture's pixels in a band of rows (points at scale 1) whose green channel is within [low, high].
int pixelsBetween(Image& picture, double top, double bottom, int low, int high) {
    cairo_surface_t* surface = picture.surface();
    // Cairo may still hold pending drawing, so it has to be flushed before the pixel memory is
    // read directly.
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface), width = cairo_image_surface_get_width(surface);
    int count = 0;
    // The lower bound is included and the upper one is not: 92 to 124 covers rows 92 to 123.
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = 0; x < width; ++x) {
            // Rows lie stride bytes apart, which can be more than width * 4, so y steps in bytes
            // before the cast and x in whole pixels after it.
            const uint32_t pixel =
                reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) + y * stride)[x];
            // Green sits in bits 8 to 15. In black, grey and white all channels are equal, so
            // green alone tells the brightness.
            const int green = int((pixel >> 8) & 0xff);
            if (green >= low && green <= high) ++count;
        }
    return count;
}

// Copies the pixels out, so the result stays valid after a temporary picture is gone. The length
// is stride / 4 times the height, so any padding at the row ends is included.
std::vector<uint32_t> pixelsOf(Image& picture) {
    cairo_surface_t* surface = picture.surface();
    cairo_surface_flush(surface);
    auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    return {data, data + size_t(cairo_image_surface_get_stride(surface) / 4) *
                             size_t(cairo_image_surface_get_height(surface))};
}

TEST_F(PickersAndSearchBarTest, DatePickerDrawsItsColumnsAsWheelsInEveryMode) {
    auto picker = DatePicker::create(Rect::make(0, 0, 320, 216));
    picker->setDate(1781531100);  // mid-June, in the afternoon
    picker->setCountDownDuration(95 * 60);
    // The selected row is looked for within 16 points of the middle of the 216-point height, from
    // 92 to 124.
    const double middleTop = 108 - 16, middleBottom = 108 + 16;
    std::vector<std::vector<uint32_t>> pictures;
    for (auto mode :
         {DatePickerMode::Date, DatePickerMode::Time, DatePickerMode::DateAndTime, DatePickerMode::CountDownTimer}) {
        SCOPED_TRACE(int(mode));
        // Changing the mode must raise this number, which shows that the control marked itself for
        // a new drawing.
        const unsigned marked = picker->displayGeneration();
        picker->setDatePickerMode(mode);
        EXPECT_GT(picker->displayGeneration(), marked);
        auto picture = Renderer::imageOfView(*picker, 1);
        ASSERT_TRUE(picture);
        // The selection across the middle in black, the rows around it in grey on the white face.
        EXPECT_GT(pixelsBetween(*picture, middleTop, middleBottom, 0, 60), 60);
        // One pixel row on each side of the band, 91 and 124, is left out of these two checks, so
        // dark pixels right at its edge do not fail them.
        EXPECT_EQ(pixelsBetween(*picture, 0, middleTop - 1, 0, 60), 0);
        EXPECT_EQ(pixelsBetween(*picture, middleBottom + 1, 216, 0, 60), 0);
        EXPECT_GT(pixelsBetween(*picture, 0, middleTop, 90, 150), 60);
        EXPECT_GT(pixelsBetween(*picture, middleBottom, 216, 90, 150), 60);
        // The top two rows hold no text at all: 640 pixels of full white.
        EXPECT_EQ(pixelsBetween(*picture, 0, 2, 255, 255), 320 * 2);
        pictures.push_back(pixelsOf(*picture));
    }
    // Each mode its own columns; another day, another picture.
    for (size_t i = 1; i < pictures.size(); ++i) EXPECT_NE(pictures[i], pictures[i - 1]);
    picker->setDatePickerMode(DatePickerMode::Date);
    const auto before = pixelsOf(*Renderer::imageOfView(*picker, 1));
    picker->setDate(1781531100 + 86400);
    EXPECT_NE(pixelsOf(*Renderer::imageOfView(*picker, 1)), before);
}

// Keeps the search bar's callbacks in the order they arrive; a text change also records the whole
// text so far.
class SearchJournal : public SearchBarDelegate {
public:
    std::vector<std::string> calls;
    void textDidChange(SearchBar&, const std::string& text) override { calls.push_back("change " + text); }
    void searchBarSearchButtonClicked(SearchBar&) override { calls.push_back("search"); }
    void searchBarCancelButtonClicked(SearchBar&) override { calls.push_back("cancel"); }
    void searchBarTextDidBeginEditing(SearchBar&) override { calls.push_back("begin"); }
};

TEST_F(PickersAndSearchBarTest, SearchBarReportsTypingSearchAndCancel) {
    auto screen = ViewController::create();
    auto window = Window::create();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto bar = SearchBar::create();
    auto journal = std::make_shared<SearchJournal>();
    bar->setDelegate(journal);
    bar->setShowsCancelButton(true);
    screen->view()->addSubview(bar);
    window->layoutIfNeeded();
    // Its Cancel reads against the bar.
    EXPECT_EQ(testsupport::drawnFindings(*window, {DrawnScreenFinding::Rule::Contrast}), "");
    TestDriver driver(window);
    driver.type(bar->searchField(), "ab");
    driver.pressReturn();
    driver.tap(bar->cancelButton());
    // Typing starts editing once, then reports a change for each character. Return counts as the
    // search button.
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"begin", "change a", "change ab", "search", "cancel"}));
    // Cancel is only reported; the bar does not clear the text itself.
    EXPECT_EQ(bar->text(), "ab");
    // The field must end where the button begins, with less than one point of overlap allowed for
    // rounding.
    EXPECT_LT(bar->searchField()->frame().maxX(), bar->cancelButton()->frame().minX() + 1);
}

}  // namespace
