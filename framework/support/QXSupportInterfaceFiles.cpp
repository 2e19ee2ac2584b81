#include "framework/support/QXSupportInterfaceFiles.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/ui/QXListView.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

using platform::InterfaceBuilder;
using platform::Rect;

namespace {

constexpr unsigned kFlexibleSize = platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;

std::shared_ptr<platform::View> screenView(InterfaceBuilder& file) {
    auto view = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    view->setAutoresizingMask(kFlexibleSize);
    view->setBackgroundColor(platform::Color::whiteColor());
    file.connect("view", view);
    file.addTopLevel(view);
    return view;
}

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
    auto list = QXListView::create(Rect::make(0, 70, 320, 434));
    if (list) {
        list->setAutoresizingMask(kFlexibleSize);
        view->addSubview(list);
        file.connect("listView", list);
    }
}

void buildPhoneDetails(InterfaceBuilder& file) {
    auto view = screenView(file);
    double y = 16;
    for (const char* outlet : {"callFromSwedenLabel", "phoneCall1Button", "callFromAbroadLabel", "phoneCall2Button"}) {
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
    auto text = file.make<platform::TextView>(Rect::make(20, y, 280, 504 - y - 16));
    text->setAutoresizingMask(kFlexibleSize);
    view->addSubview(text);
    file.connect("descriptionTextView", text);
}

void registerOnce(const char* name, void (*builder)(InterfaceBuilder&)) {
    if (platform::InterfaceFile::exists(name, QuarvoBundle::kBundleName)) return;
    platform::InterfaceFile::registerFile(QuarvoBundle::kBundleName, name, builder);
}

}  // namespace

void QXSupportInterfaceFiles::ensureRegistered() {
    registerOnce("QXCustomerSupportViewController", [](InterfaceBuilder& file) { buildListScreen(file, "headerLabel"); });
    registerOnce("QXPhoneSupportViewController", [](InterfaceBuilder& file) { buildListScreen(file, "phoneSupportLabel"); });
    registerOnce("QXPhoneDetailsViewController", buildPhoneDetails);
}
