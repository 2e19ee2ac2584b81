/*
 * Builds the view trees of four support screens in code, in place of stored layout files. A public
 * builder forwards to a function local to this file, which makes the root view, places subviews in
 * it and connects them to outlets by name. Frames are worked out for a screen of 320 by 504
 * points, and the autoresizing masks adapt them to the real size. The outlet names are plain
 * strings, so they must match the names the owning screen uses, letter for letter.
 */
#include "framework/support/QXSupportInterfaceFiles.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/support/QXSupportFeedbackViewController.h"
#include "framework/ui/QXIndependentCell.h"
#include "framework/ui/QXListView.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using platform::InterfaceBuilder;
using platform::Rect;

namespace {

// For views that fill the screen: width and height both grow with the parent while the margins
// stay as placed.
constexpr unsigned kFlexibleSize = platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;

// Connects the root as "view". QXBaseViewController::loadView raises when the view is still not
// there after loading, so a screen built without this step could not open.
std::shared_ptr<platform::View> screenView(InterfaceBuilder& file) {
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setAutoresizingMask(kFlexibleSize);
    view->setBackgroundColor(platform::Color::whiteColor());
    file.connect("view", view);
    file.addTopLevel(view);
    return view;
}

// Leaves the outlet to the caller, since the two list screens connect the same label under
// different names. The label ends at 16 + 44 = 60, ten points above the list that starts at 70.
std::shared_ptr<platform::Label> headerLabel(InterfaceBuilder& file, const std::shared_ptr<platform::View>& view) {
    auto label = file.make<platform::Label>(Rect::make(20, 16, 280, 44));
    label->setNumberOfLines(0);
    label->setFont(platform::Font::named("HelveticaNeue", 15));
    label->setTextColor(platform::Color::rgba255(77, 21, 112));
    label->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    view->addSubview(label);
    return label;
}

// A header text above a list that fills the rest of the screen.
void buildListScreen(InterfaceBuilder& file, const char* labelOutlet) {
    auto view = screenView(file);
    file.connect(labelOutlet, headerLabel(file, view));
    // The frame runs from 70 to 70 + 434 = 504, the bottom of the root view. When no list comes
    // back, the screen keeps its header alone and "listView" stays unconnected.
    auto list = QXListView::create(Rect::make(0, 70, 320, 434));
    if (list) {
        list->setAutoresizingMask(kFlexibleSize);
        view->addSubview(list);
        file.connect("listView", list);
    }
}

void buildPhoneDetails(InterfaceBuilder& file) {
    auto view = screenView(file);
    // The running top edge of the next view. A label is 22 high and moves it by 28, a button is 44
    // high and moves it by 56, so the gaps are 6 and 12. The four views start at 16, 44, 100 and
    // 128, and y ends at 184.
    double y = 16;
    // The order of the names is the order on the screen, from top to bottom.
    for (const char* outlet : {"callFromSwedenLabel", "phoneCall1Button", "callFromAbroadLabel", "phoneCall2Button"}) {
        // The start of the name decides the kind of view: "phoneCall1Button" becomes a button,
        // while "callFromSwedenLabel" becomes a label. A new outlet in the list has to follow this
        // pattern.
        bool isButton = std::string(outlet).starts_with("phoneCall");
        if (isButton) {
            auto button = file.make<platform::Button>(Rect::make(20, y, 280, 44));
            button->setTitleColor(platform::Color::whiteColor());
            button->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
            view->addSubview(button);
            file.connect(outlet, button);
            y += 56;
        } else {
            auto label = file.make<platform::Label>(Rect::make(20, y, 280, 22));
            label->setFont(platform::Font::named("HelveticaNeue", 14));
            label->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
            view->addSubview(label);
            file.connect(outlet, label);
            y += 28;
        }
    }
    // Takes what the loop left over, less a margin of 16 at the bottom: with y at 184 the height
    // is 504 - 184 - 16 = 304.
    auto text = file.make<platform::TextView>(Rect::make(20, y, 280, 504 - y - 16));
    text->setAutoresizingMask(kFlexibleSize);
    view->addSubview(text);
    file.connect("descriptionTextView", text);
}

// The app-feedback form: header, topic row, five stars, message field and send button on a scroll view.
void buildFeedbackForm(InterfaceBuilder& file) {
    auto view = screenView(file);
    auto scroll = file.make<platform::ScrollView>(Rect::make(0, 0, 320, 504));
    scroll->setAutoresizingMask(kFlexibleSize);
    view->addSubview(scroll);
    file.connect("scrollView", scroll);

    // Makes one full-width label on the scroll view and connects it. The calls below ignore the
    // returned label, as it is already in the view tree by then.
    auto label = [&](const char* outlet, double y, double height) {
        auto made = file.make<platform::Label>(Rect::make(20, y, 280, height));
        made->setNumberOfLines(0);
        made->setFont(platform::Font::named("HelveticaNeue", 14));
        made->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
        scroll->addSubview(made);
        file.connect(outlet, made);
        return made;
    };
    label("headerLabel", 16, 44);
    label("selectCategoryLabel", 68, 22);

    // Made without a frame, because the cell's constructor takes a style and a reuse identifier;
    // the frame is set in a step of its own.
    auto cell = file.make<QXIndependentCell>();
    cell->setFrame(Rect::make(20, 94, 280, 44));
    cell->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    scroll->addSubview(cell);
    file.connect("topicCell", cell);
    // Placed in the cell's own coordinates. The text ends at 10 + 240 = 250 and the arrow starts
    // at 256, so a long topic does not run into it.
    auto topic = file.make<platform::Label>(Rect::make(10, 11, 240, 22));
    topic->setFont(platform::Font::named("HelveticaNeue", 15));
    cell->addSubview(topic);
    file.connect("topicCellLabel", topic);
    auto chevron = file.make<platform::Label>(Rect::make(256, 11, 16, 22));
    chevron->setText("\u203a");
    cell->addSubview(chevron);
    file.connect("topicLabel", chevron);

    label("ratingLabel", 150, 22);
    // Stars are 40 wide and 48 apart, which leaves gaps of 8. Their left edges are 20, 68, 116,
    // 164 and 212, so the last one ends at 252, inside the 320 points.
    for (int star = 1; star <= 5; ++star) {
        // The star is its picture: grey while not chosen, orange once chosen (the newer look puts its own in).
        auto button = file.make<platform::Button>(Rect::make(20 + (star - 1) * 48, 176, 40, 40));
        button->setImage(platform::Image::named("QuarvoBundle.bundle/icon_star_grey.png"),
                         platform::ControlStateNormal);
        button->setImage(platform::Image::named("QuarvoBundle.bundle/icon_star_w-orange.png"),
                         platform::ControlStateSelected);
        // Carries the star's number, so that a handler given just the button can tell which of the
        // five it is.
        button->setTag(star);
        scroll->addSubview(button);
        file.connect("ratingButton" + std::to_string(star), button);
    }
    label("ratingTextLabel", 220, 36);
    label("messageLabel", 262, 22);

    auto message = file.make<platform::TextField>(Rect::make(20, 288, 280, 36));
    message->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    message->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    message->setReturnKeyType(platform::ReturnKeyType::Done);
    // The owner is asked for by type: if it is not the feedback screen, the result is null and the
    // field is left without a delegate, so its return key reaches no form.
    if (auto form = file.ownerAs<QXSupportFeedbackViewController>()) message->setDelegate(form);
    scroll->addSubview(message);
    file.connect("messageText", message);

    auto submit = file.make<platform::Button>(Rect::make(20, 340, 280, 44));
    submit->setTitleColor(platform::Color::whiteColor());
    submit->setBackgroundColor(platform::Color::rgba255(77, 21, 112));
    submit->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    scroll->addSubview(submit);
    file.connect("submitButton", submit);
}

}  // namespace

// Both list screens share one layout and differ only in the outlet name of the header label.
void QXSupportInterfaceFiles::buildCustomerSupport(InterfaceBuilder& file) { buildListScreen(file, "headerLabel"); }
void QXSupportInterfaceFiles::buildPhoneSupport(InterfaceBuilder& file) { buildListScreen(file, "phoneSupportLabel"); }
// The leading :: selects the function local to this file. Without it the name would mean this
// member itself, and the call would recurse without end.
void QXSupportInterfaceFiles::buildPhoneDetails(InterfaceBuilder& file) { ::buildPhoneDetails(file); }
void QXSupportInterfaceFiles::buildFeedbackForm(InterfaceBuilder& file) { ::buildFeedbackForm(file); }
