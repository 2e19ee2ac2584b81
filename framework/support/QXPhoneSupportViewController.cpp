/*
 * Lists the support lines of the current configuration that have a title and opens the details of
 * the one tapped. viewDidLoad builds the rows once per view load and stores the line number in
 * each cell's tag. A tap passes the cell to linkCellTap, which reads the tag, fetches the
 * configuration again and creates the details screen from that line's title, numbers and
 * description. The line number is thus the one link between a row and its data.
 */
#include "framework/support/QXPhoneSupportViewController.h"

#include "framework/core/QXLook.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/store/QXConfiguration.h"
#include "framework/support/QXPhoneDetailsViewController.h"
#include "framework/support/QXSupportInterfaceFiles.h"
#include "framework/ui/QXInterfaceFiles.h"
#include "framework/ui/QXListViewCell.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"

// Opened by class name from the support contacts screen.
namespace {
const platform::ClassRegistration<QXPhoneSupportViewController> qxPhoneSupportViewControllerRegistration(
    "QXPhoneSupportViewController");
const platform::InterfaceFileRegistration qxPhoneSupportViewControllerInterfaceFile(
    QuarvoBundle::kBundleName, "QXPhoneSupportViewController", QXSupportInterfaceFiles::buildPhoneSupport);
}  // namespace

std::shared_ptr<platform::Image> QXPhoneSupportViewController::iconImage() {
    // A picture of the look's image set, named with its extension (not a content address, which gets one).
    return platform::Image::named(
        std::string(QXLook::usesNewerLook() ? "QuarvoBundle.bundle/Images~iOS7.bundle/" : "QuarvoBundle.bundle/") +
        kIconImage);
}

// The object is already owned by a shared pointer when initWithDefaultNib runs; callers should use
// this rather than construct the screen directly.
std::shared_ptr<QXPhoneSupportViewController> QXPhoneSupportViewController::create() {
    auto screen = std::make_shared<QXPhoneSupportViewController>();
    screen->initWithDefaultNib();
    return screen;
}

// Ties the outlet names to the fields, which stay null until bound; viewDidLoad therefore tests
// each one.
QXPhoneSupportViewController::QXPhoneSupportViewController() {
    outlet("listView", listView_);
    outlet("phoneSupportLabel", phoneSupportLabel_);
}

QXPhoneSupportViewController::~QXPhoneSupportViewController() {
    // Takes the screen out of the notification centre, where viewDidLoad may have registered it
    // for text size changes.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The last of the stored configurations counts as the one in force, so the result depends on the
// order in which allObjects returns them.
std::shared_ptr<QXConfiguration> QXPhoneSupportViewController::currentConfiguration() {
    auto all = QXConfiguration::allObjects();
    return all.empty() ? nullptr : all.back();
}

std::string QXPhoneSupportViewController::descriptionOfLine(const QXConfiguration& configuration, int line) {
    // The configuration carries a long and a short text per line; the details page has room for the long one.
    auto text = configuration.supportDescriptionLong(line).value_or("");
    // A long text that is stored but empty is treated like a missing one, so the short text takes
    // its place in both cases.
    return text.empty() ? configuration.supportDescriptionShort(line).value_or("") : text;
}

void QXPhoneSupportViewController::viewDidLoad() {
    QXBaseViewController::viewDidLoad();
    setTitle(QuarvoBundle::localizedString("quarvo_customer_support_action_phone"));
    if (phoneSupportLabel_)
        phoneSupportLabel_->setText(QuarvoBundle::localizedString("quarvo_customer_support_action_description"));
    if (!listView_) return;
    // Starts from an empty list, so that a repeated view load does not double the rows.
    listView_->clearList();
    auto configuration = currentConfiguration();
    // With no configuration in the store the header text is shown above an empty list.
    if (!configuration) return;
    auto owner = self<QXPhoneSupportViewController>();
    std::weak_ptr<QXPhoneSupportViewController> weak = owner;
    // Lines are numbered from 1, matching the numbered attributes of the configuration, and not
    // from 0.
    for (int line = 1; line <= QXConfiguration::kSupportLineCount; ++line) {
        auto title = configuration->supportTitle(line).value_or("");
        if (title.empty()) continue;
        auto cell =
            UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(owner, QXInterfaceFiles::kPhoneSupportRowTag);
        if (!cell) continue;
        if (cell->iconImage()) cell->iconImage()->setImage(iconImage());
        if (cell->titleText()) cell->titleText()->setText(title);
        // Keeps the line number with the row for linkCellTap; the row's position could not serve
        // because of the skipped lines.
        cell->setTag(line);
        // The cell is passed as its own tap argument, which is how its tag gets back to
        // linkCellTap.
        listView_->addItemCell(
            cell, owner,
            [weak](const std::shared_ptr<platform::Object>& argument) {
                if (auto screen = weak.lock()) screen->linkCellTap(argument);
            },
            cell);
    }
    if (QXLook::usesNewerLook()) {
        platform::NotificationCenter::defaultCenter().addObserver(
            weak, platform::Application::contentSizeCategoryDidChangeNotification,
            [weak](const platform::Notification&) {
                if (auto screen = weak.lock()) screen->preferredContentSizeChanged();
            });
    }
}

void QXPhoneSupportViewController::viewDidUnload() {
    QXBaseViewController::viewDidUnload();
    listView_ = nullptr;
    phoneSupportLabel_ = nullptr;
}

void QXPhoneSupportViewController::linkCellTap(const std::shared_ptr<platform::Object>& argument) {
    // Reads the configuration anew, so the details show what is stored at the time of the tap,
    // even if it has been replaced since the rows were built.
    auto configuration = currentConfiguration();
    auto cell = std::dynamic_pointer_cast<platform::View>(argument);
    if (!configuration || !cell) return;
    const int line = cell->tag();
    // A missing title or number is passed on as an empty string; the details screen does not dial
    // an empty number.
    auto details = QXPhoneDetailsViewController::create(configuration->supportTitle(line).value_or(""),
                                                        configuration->supportNumberHome(line).value_or(""),
                                                        configuration->supportNumberRoaming(line).value_or(""),
                                                        descriptionOfLine(*configuration, line));
    if (auto navigation = navigationController()) navigation->pushViewController(details, true);
}

void QXPhoneSupportViewController::preferredContentSizeChanged() {
    // A notification that comes while no view is loaded is ignored.
    if (isViewLoaded()) view()->setNeedsLayout();
}
