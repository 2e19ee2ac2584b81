/*
 * Lays out and runs the form in which a user writes to support, and sends the input as a ticket
 * through the data layer. Topics become two lists of display titles that run parallel to them; the
 * selector buttons hold the choice as their title, and submitting turns the titles back into
 * positions. Both selectors share one picker, and activeCombo_ says which button receives the
 * pick. activeTextBox_ and keyboardShown_ link the editing callbacks with the keyboard
 * notifications, so that the edited box scrolls into view. The answer to a ticket arrives through
 * a receiver, where ticketUnderWay_ makes it count once.
 */
#include "app/account/SupportMailViewController.h"

#include <algorithm>
#include <cmath>

#include "app/account/AccountHelpers.h"
#include "app/look/SelfServiceColors.h"
#include "data/AppData.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/Info.h"
#include "data/Subscription.h"
#include "data/SupportTicketTemplate.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Device.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Keyboard.h"

using platform::Rect;
using platform::Value;

namespace {

constexpr const char* kBrandNameKey = "BRAND_NAME";

// A caption is 21 points high and its field starts 22 points below the caption's top, for example
// 150 and 172.
std::shared_ptr<platform::Label> caption(platform::InterfaceBuilder& file, double y) {
    return file.make<platform::Label>(Rect::make(20, y, 280, 21));
}

std::shared_ptr<platform::TextField> field(platform::InterfaceBuilder& file, double y, const std::string& identifier) {
    auto f = file.make<platform::TextField>(Rect::make(20, y, 280, 31));
    f->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    f->setAccessibilityIdentifier(identifier);
    return f;
}

// A selector: the choice in dark grey on a light grey box (a custom button's title is white by default).
std::shared_ptr<platform::Button> combo(platform::InterfaceBuilder& file, double y, const std::string& identifier) {
    auto b = file.make<platform::Button>(Rect::make(20, y, 280, 37));
    b->setBackgroundColor(SelfServiceColors::selfServiceGreyCellColor());
    b->setTitleColor(SelfServiceColors::selfServiceBlackColor());
    b->titleLabel()->setFont(platform::Font::named("HelveticaNeue", 15));
    b->layer().setCornerRadius(4);
    b->setAccessibilityIdentifier(identifier);
    return b;
}

// Places the controls from top to bottom inside a scroll view. The submit button has to stay the
// lowest one: it ends at 452 + 44 = 496, and the scrollable height is worked out from that edge,
// so anything put below it could end up out of reach.
void buildSupportMailViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::ScrollView>(Rect::make(0, 0, 320, 504));
    auto title = file.make<platform::Label>(Rect::make(20, 10, 280, 42));
    title->setNumberOfLines(2);
    auto area = combo(file, 60, "supportAreaCombo");
    auto subArea = combo(file, 105, "supportSubAreaCombo");
    auto nameLabel = caption(file, 150);
    auto name = field(file, 172, "nameField");
    auto emailLabel = caption(file, 210);
    auto email = field(file, 232, "emailField");
    email->setKeyboardType(platform::KeyboardType::EmailAddress);
    auto phoneLabel = caption(file, 270);
    auto phone = field(file, 292, "phoneField");
    phone->setKeyboardType(platform::KeyboardType::PhonePad);
    auto messageLabel = caption(file, 330);
    auto message = file.make<platform::TextView>(Rect::make(20, 352, 280, 90));
    message->setAccessibilityIdentifier("messageView");
    // Framed like the fields above it, so that the empty box shows where the message goes.
    message->layer().setBorderWidth(1);
    message->layer().setBorderColor(platform::Color::white(0.8));
    message->layer().setCornerRadius(5);
    auto submit = file.make<platform::Button>(Rect::make(20, 452, 280, 44));
    submit->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    submit->setTitleColor(platform::Color::whiteColor());
    submit->titleLabel()->setFont(platform::Font::named("HelveticaNeue-Medium", 17));
    submit->layer().setCornerRadius(4);
    submit->setAccessibilityIdentifier("submitButton");
    for (auto& view :
         std::vector<std::shared_ptr<platform::View>>{title, area, subArea, nameLabel, name, emailLabel, email,
                                                      phoneLabel, phone, messageLabel, message, submit})
        root->addSubview(view);
    auto picker = file.make<PopupPickerViewController>();
    // The delegate is set here only when the interface is loaded for this form class; viewDidLoad
    // sets it again on the connected picker.
    auto owner = file.ownerAs<SupportMailViewController>();
    if (owner) picker->setDelegate(owner);

    file.connect("view", root);
    file.connect("titleLabel", title);
    file.connect("nameLabel", nameLabel);
    file.connect("emailLabel", emailLabel);
    file.connect("contactPhoneLabel", phoneLabel);
    file.connect("messageLabel", messageLabel);
    file.connect("nameTextField", name);
    file.connect("emailTextField", email);
    file.connect("phoneTextField", phone);
    file.connect("messageTextView", message);
    file.connect("supportAreaComboButton", area);
    file.connect("supportSubAreaComboButton", subArea);
    file.connect("submitButton", submit);
    file.connect("pickerView", picker);
    file.addTopLevel(root);
    // The picker has a view of its own that is not under root. viewDidLoad moves that view into
    // the action sheet.
    file.addTopLevel(picker);
}

std::string brandName() { return platform::UserDefaults::standard()->stringForKey(kBrandNameKey).value_or(""); }

// The first position of `text` in `list`, or none.
std::optional<size_t> positionOf(const std::vector<std::string>& list, const std::string& text) {
    auto found = std::find(list.begin(), list.end(), text);
    if (found == list.end()) return std::nullopt;
    return size_t(found - list.begin());
}

// Display title of a topic or sub-topic: the text of the key "ID_<ID>".
std::string displayTitle(const Value& entry) {
    return localized(platform::text::fillPlaceholder(
        "ID_%@",
        platform::values::textOf(entry.is_object() && entry.contains("ID") ? entry["ID"] : Value()).value_or("")));
}

}  // namespace

const platform::InterfaceFileRegistration supportMailViewControllerInterfaceFile("",
                                                                                 SupportMailViewController::kNibName,
                                                                                 buildSupportMailViewController);

std::shared_ptr<SupportMailViewController> SupportMailViewController::create() {
    return std::make_shared<SupportMailViewController>();
}

// Each name must equal one passed to connect in the builder above; the members are filled through
// this match when the interface is loaded.
SupportMailViewController::SupportMailViewController() {
    outlet("titleLabel", titleLabel_);
    outlet("nameLabel", nameLabel_);
    outlet("emailLabel", emailLabel_);
    outlet("contactPhoneLabel", contactPhoneLabel_);
    outlet("messageLabel", messageLabel_);
    outlet("nameTextField", nameTextField_);
    outlet("emailTextField", emailTextField_);
    outlet("phoneTextField", phoneTextField_);
    outlet("messageTextView", messageTextView_);
    outlet("supportAreaComboButton", supportAreaComboButton_);
    outlet("supportSubAreaComboButton", supportSubAreaComboButton_);
    outlet("submitButton", submitButton_);
    outlet("pickerView", pickerView_);
}

SupportMailViewController::~SupportMailViewController() {
    // Takes back the keyboard observers added in viewDidLoad, so that the shared center keeps no
    // entry for a form that is gone.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<platform::ScrollView> SupportMailViewController::scrollView() const {
    // The root view is itself the scroll view. Any other kind of root makes the cast return null,
    // which the callers check.
    return std::dynamic_pointer_cast<platform::ScrollView>(const_cast<SupportMailViewController*>(this)->view());
}

void SupportMailViewController::setSupportAreas(Value topics) {
    if (!topics.is_array()) topics = Value::array();
    // Opening the form again with the same topics leaves the user's selection alone. Different
    // topics reset both selectors, because the titles they show may not be in the new lists.
    if (topics == supportAreas_) return;
    supportAreas_ = std::move(topics);
    // Before the view exists the topics are only stored; viewDidLoad builds the lists from them.
    if (!isViewLoaded()) return;
    buildTitleLists();
    resetSelectors();
}

void SupportMailViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::whiteColor());
    auto weak = std::weak_ptr<SupportMailViewController>(self<SupportMailViewController>());
    // The form needs the scroll callbacks: the end of a scroll animation is where the content
    // height returns to normal after the keyboard has gone.
    if (auto scroll = scrollView()) scroll->setDelegate(weak);
    restoreContentSize();

    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers capture a weak pointer, so the notification center does not keep the form alive
    // and a late notification does nothing.
    center.addObserver(weak, platform::Keyboard::didShowNotification, [weak](const platform::Notification& n) {
        if (auto form = weak.lock()) form->keyboardWasShown(n);
    });
    center.addObserver(weak, platform::Keyboard::didHideNotification, [weak](const platform::Notification& n) {
        if (auto form = weak.lock()) form->keyboardWasHidden(n);
    });

    setTitle(localized("MAIL_SUPPORT"));
    if (titleLabel_)
        titleLabel_->setText(platform::text::fillPlaceholder(localized("CONTACT_BRANDNAME_VIA_EPOST"), brandName()));
    if (nameLabel_) nameLabel_->setText(localized("NAME"));
    if (emailLabel_) emailLabel_->setText(localized("EMAIL_ADDRESS"));
    if (contactPhoneLabel_) contactPhoneLabel_->setText(localized("CONTACT_PHONE"));
    if (messageLabel_) messageLabel_->setText(localized("MESSAGE"));
    if (submitButton_) submitButton_->setTitle(localized("SUBMIT"));

    // As delegate the form learns which box is being edited, which the scrolling and the closing
    // of the keyboard depend on.
    for (auto& textField : {nameTextField_, emailTextField_, phoneTextField_})
        if (textField) textField->setDelegate(weak);
    if (messageTextView_) messageTextView_->setDelegate(weak);

    // Prefill from the data layer's basic information and the number the user gave before.
    std::shared_ptr<Info> user;
    // Cached data, basic information and user can each be absent; user then stays null and the two
    // fields are not prefilled.
    if (auto data = DataStorage::sharedInstance()->cachedData())
        if (auto basic = data->BasicInfo()) user = basic->User();
    if (user && emailTextField_) emailTextField_->setText(user->Email().value_or(""));
    if (user && nameTextField_) nameTextField_->setText(user->Name().value_or(""));
    if (phoneTextField_)
        phoneTextField_->setText(platform::UserDefaults::standard()->stringForKey("phoneNumber").value_or(""));

    // Topics handed over before the view was loaded get their titles here. This step must not be
    // dropped, since setSupportAreas skips it in that case.
    buildTitleLists();
    resetSelectors();

    auto connect = [weak](const std::shared_ptr<platform::Button>& button,
                          void (SupportMailViewController::*action)()) {
        if (!button) return;
        button->addTarget(weak, action, platform::ControlEventTouchUpInside);
    };
    connect(supportAreaComboButton_, &SupportMailViewController::supportAreaComboButtonClicked);
    connect(supportSubAreaComboButton_, &SupportMailViewController::supportSubAreaComboButtonClicked);
    connect(submitButton_, &SupportMailViewController::submitButtonAction);

    // The picker's container: a bare sheet holding the picker's view at its origin.
    pickerActionSheet_ = platform::ActionSheet::create("", {}, std::nullopt, std::nullopt);
    if (pickerView_) {
        pickerView_->setDelegate(weak);
        auto pickerRoot = pickerView_->view();
        auto frame = pickerRoot->frame();
        frame.origin = {0, 0};
        pickerRoot->setFrame(frame);
        pickerActionSheet_->addSubview(pickerRoot);
    }
}

void SupportMailViewController::viewWillDisappear(bool animated) {
    CustomViewController::viewWillDisappear(animated);
    // Closes the keyboard when the form is left, provided a box was edited and still exists.
    resignActiveTextBox();
}

// Position i means the same topic in supportAreas_, supportAreasTitles_ and supportSubAreas_, and
// the sub-topic titles keep the order of "SubTopics". Submitting relies on this to get from a
// title back to its entry, so no entry may be skipped or sorted here.
void SupportMailViewController::buildTitleLists() {
    supportAreasTitles_.clear();
    supportSubAreas_.clear();
    for (const auto& topic : supportAreas_) {
        supportAreasTitles_.push_back(displayTitle(topic));
        std::vector<std::string> titles;
        if (const Value* subTopics = topic.is_object() ? platform::values::array(topic, "SubTopics") : nullptr)
            for (const auto& subTopic : *subTopics) titles.push_back(displayTitle(subTopic));
        // A topic without sub-topics still adds an empty list, otherwise the lists of all later
        // topics would move up by one.
        supportSubAreas_.push_back(std::move(titles));
    }
}

// The placeholder texts also stand for "nothing chosen yet". The click handlers and the submit
// check compare the button titles with the same two localized texts, so a key changed here has to
// change there as well.
void SupportMailViewController::resetSelectors() {
    if (supportAreaComboButton_) supportAreaComboButton_->setTitle(localized("PLEASE_SELECT_CATEGORY"));
    if (supportSubAreaComboButton_) supportSubAreaComboButton_->setTitle(localized("PLEASE_SELECT_TOPIC"));
}

void SupportMailViewController::supportAreaComboButtonClicked() {
    auto button = supportAreaComboButton_;
    if (!button) return;
    // Nothing to offer without topics: the picker would open empty.
    if (supportAreasTitles_.empty()) return;
    // The first title is chosen before the picker opens, because the Done button only closes the
    // sheet. A user who accepts the entry shown without moving the picker has then made a choice.
    if (button->currentTitle() == localized("PLEASE_SELECT_CATEGORY")) button->setTitle(supportAreasTitles_.front());
    showPicker(button, supportAreasTitles_);
}

void SupportMailViewController::supportSubAreaComboButtonClicked() {
    auto area = supportAreaComboButton_;
    auto button = supportSubAreaComboButton_;
    if (!area || !button) return;
    // Topics depend on the category, so without one the user gets a notice at the height of the
    // category button and no picker.
    if (area->currentTitle() == localized("PLEASE_SELECT_CATEGORY")) {
        showToast("PLEASE_SELECT_CATEGORY", area->frame().origin.y, false);
        return;
    }
    auto i = positionOf(supportAreasTitles_, area->currentTitle());
    // The search result is tested first, since it serves as the index into supportSubAreas_. A
    // category without sub-topics opens no picker.
    if (!i || supportSubAreas_[*i].empty()) return;
    const auto& titles = supportSubAreas_[*i];
    if (button->currentTitle() == localized("PLEASE_SELECT_TOPIC")) button->setTitle(titles.front());
    showPicker(button, titles);
}

void SupportMailViewController::showPicker(const std::shared_ptr<platform::Button>& combo,
                                           std::vector<std::string> items) {
    // Remembered for itemSelected, which is told the picked text but not the button it belongs to.
    activeCombo_ = combo;
    if (pickerView_) {
        pickerView_->loadViewIfNeeded();
        pickerView_->setItems(std::move(items));
        // The picker starts at the button's current title, which is why both callers replace a
        // placeholder with a real entry first.
        pickerView_->setSelectedItem(combo->currentTitle());
    }
    if (!pickerActionSheet_) return;
    auto host = view()->superview();
    // The view around the form is preferred as host, because the form's own view scrolls; that one
    // serves only when there is no superview.
    pickerActionSheet_->showInView(host ? host : view());
    pickerActionSheet_->setBounds(Rect::make(0, 0, 320, 480));
}

void SupportMailViewController::itemSelected(const std::string& item) {
    auto combo = activeCombo_.lock();
    // Picking the same entry again changes nothing, so choosing the current category once more
    // does not clear the topic.
    if (!combo || combo->currentTitle() == item) return;
    combo->setTitle(item);
    // A topic belongs to its category's list, so a new category puts the topic back to its
    // placeholder. A new topic leaves the category as it is.
    if (combo == supportAreaComboButton_ && supportSubAreaComboButton_)
        supportSubAreaComboButton_->setTitle(localized("PLEASE_SELECT_TOPIC"));
}

void SupportMailViewController::doneClicked() {
    // The choice is already on the button by now, put there by itemSelected or by the
    // preselection.
    if (pickerActionSheet_) pickerActionSheet_->dismissWithClickedButtonIndex(0, true);
}

std::string SupportMailViewController::ticketValue(const Value& entry) {
    const std::string brand = brandName();
    // Two brands have their tickets filled with the entry's "Title", all others with its "ID". An
    // entry with ID 7 and Title "Bills" gives "Bills" for those two and "7" for the rest; a
    // missing key gives an empty string.
    const char* key = brand == "Quellin" || brand == "Dalmor" ? "Title" : "ID";
    const Value* value = entry.is_object() ? platform::values::find(entry, key) : nullptr;
    return value ? platform::values::textOf(*value).value_or("") : std::string();
}

void SupportMailViewController::submitButtonAction() {
    resignActiveTextBox();
    const std::string email = emailTextField_ ? emailTextField_->text() : "";
    const std::string phone = phoneTextField_ ? phoneTextField_->text() : "";
    const std::string message = messageTextView_ ? messageTextView_->text() : "";
    const std::string category = supportAreaComboButton_ ? supportAreaComboButton_->currentTitle() : "";
    const std::string topic = supportSubAreaComboButton_ ? supportSubAreaComboButton_->currentTitle() : "";
    // E-mail, phone, message and both choices are required. The name is not, and goes into the
    // ticket even when empty.
    const bool complete = !email.empty() && !message.empty() && !phone.empty() &&
                          category != localized("PLEASE_SELECT_CATEGORY") && topic != localized("PLEASE_SELECT_TOPIC");
    auto i = positionOf(supportAreasTitles_, category);
    // The topic is searched only within the chosen category, and only once that category was
    // found, because its position is the index. A title missing from the lists is treated like an
    // incomplete form.
    auto j = i ? positionOf(supportSubAreas_[*i], topic) : std::nullopt;
    if (!complete || !i || !j) {
        showToast("PLEASE_COMPLETE_FIELDS", submitButton_ ? submitButton_->frame().origin.y : 0, true);
        return;
    }
    const Value& area = supportAreas_[*i];
    // This pointer cannot be null here: a topic position was found, so buildTitleLists read at
    // least that many entries from this area's "SubTopics".
    const Value* subTopics = platform::values::array(area, "SubTopics");
    auto device = platform::Device::currentDevice();
    auto bundle = platform::Bundle::mainBundle();
    // The eleven values carry no names, so their order tells them apart. The first is the support
    // address taken from the contact, while the fifth is the e-mail address the user typed.
    auto ticket = SupportTicketTemplate::ticketWithValues({
        emailAddress_,
        ticketValue(area),
        ticketValue((*subTopics)[*j]),
        nameTextField_ ? nameTextField_->text() : "",
        email,
        phone,
        message,
        brandName(),
        device->systemName() + " " + device->systemVersion(),
        bundle ? bundle->objectForInfoDictionaryKey("CFBundleVersion").value_or("") : "",
        device->model(),
    });
    // A build without a usable template cannot send anything; say so rather than fail silently.
    if (!ticket) {
        DataLayerHost::current()->showErrorMessage(localized("SERVER_ERROR"));
        return;
    }
    std::weak_ptr<SupportMailViewController> weak = self<SupportMailViewController>();
    auto storage = DataStorage::sharedInstance();
    // Only the ticket's own answer counts: a load chain ending or a load step skipped meanwhile is no "sent".
    const bool accepted = storage->setReciver(weak, [weak](const Value& result, DataStorage::ReceiverCall why) {
        if (DataStorage::passOnOthersFailure(result, why)) return;  // not the ticket's answer
        auto form = weak.lock();
        // An answer is dropped when the form is gone or its ticket has already been answered.
        if (!form || !form->ticketUnderWay_) return;
        if (why != DataStorage::ReceiverCall::Reply && why != DataStorage::ReceiverCall::Failure) return;
        // Cleared before the result is handled, so a further call of the receiver cannot report
        // the same ticket twice.
        form->ticketUnderWay_ = false;
        form->complete(result);
    });
    // When the data layer does not take the receiver, no ticket is sent and the input stays in the
    // form.
    if (!accepted) return;
    // Set before sending, because an answer that arrived during the call would otherwise be taken
    // for a stray one and ignored.
    ticketUnderWay_ = true;
    storage->sendSupportTicket(*ticket);
}

// Only an object with "errorMessage" counts as a failure; any other result is reported as sent.
// The fields are not cleared in either case, so the user can correct the input and send again.
void SupportMailViewController::complete(const Value& result) {
    if (result.is_object() && result.contains("errorMessage")) {
        DataLayerHost::current()->showErrorMessage(platform::values::string(result, "errorMessage").value_or(""));
        return;
    }
    showToast("EMAILSUPPORT_MESSAGE_SENT", submitButton_ ? submitButton_->frame().origin.y : 0, true);
}

void SupportMailViewController::showToast(const std::string& key, double targetY, bool atSubmitButton) {
    auto root = view();
    auto toast = QXNotificationView::displayErrorInView(root, kToastSeconds);
    if (!toast) return;
    auto label = toast->messageLabel();
    // The bar's margins around its message, as its interface file has them.
    const double margins = label ? toast->frame().height() - label->frame().height() : 0;
    if (atSubmitButton && submitButton_) toast->setFrame(submitButton_->frame());
    auto frame = toast->frame();
    frame.origin.x = kToastInset;
    frame.size.width = root->frame().size.width - 2 * kToastInset;
    toast->setFrame(frame);  // the message follows the bar's width
    if (label) {
        label->setNumberOfLines(2);
        label->setLineBreakMode(platform::LineBreakMode::WordWrap);
        label->setText(localized(key));
        auto labelFrame = label->frame();
        // Measured at the label's final width with practically unlimited height, so the bar's
        // width must be set before this. Rounding up keeps a fraction of a point from cutting off
        // the text.
        const double needed = std::ceil(label->sizeThatFits({labelFrame.width(), 1e6}).height);
        // The message whole inside the bar with its margins; at the submit button the bar covers the button.
        frame.size.height = std::max(needed + margins, atSubmitButton ? frame.height() : 0.0);
        toast->setFrame(frame);
        labelFrame.size.height = needed;
        labelFrame.origin.y = (frame.height() - needed) / 2;
        label->setFrame(labelFrame);
    }
    // A notice only: a tap on it reaches the form under it (the submit button it lies on, to send again).
    toast->setUserInteractionEnabled(false);
    toast->setTargetY(float(targetY));
}

void SupportMailViewController::resignActiveTextBox() {
    if (auto box = activeTextBox_.lock()) box->resignFirstResponder();
}

void SupportMailViewController::restoreContentSize() {
    auto scroll = scrollView();
    if (!scroll || !submitButton_) return;
    // The normal height ends a fixed margin below the submit button, which is at 496 as laid out.
    scroll->setContentSize({scroll->frame().size.width, submitButton_->frame().maxY() + kBottomMargin});
}

void SupportMailViewController::keyboardWasShown(const platform::Notification& notification) {
    // A repeated notification while the keyboard is up is ignored; the flag is cleared again when
    // the keyboard hides.
    if (keyboardShown_) return;
    auto scroll = scrollView();
    // The content grows by the keyboard's height so that the submit button can be scrolled clear
    // of it. With a keyboard of 216 the height is 216 + 496 = 712; a view 504 high can then scroll
    // by 208, which brings the button's lower edge to 288, just where the keyboard begins.
    if (scroll && submitButton_)
        scroll->setContentSize({scroll->frame().size.width, platform::Keyboard::frameEnd(notification).size.height +
                                                                submitButton_->frame().maxY()});
    keyboardShown_ = true;
    // Comes after the growth, because scrolling cannot go past the content's end and the lower
    // boxes need the added room.
    scrollToActiveTextBox();
}

// Scrolls back up with an animation and leaves the content at its enlarged height. Shrinking it at
// once would cut the animation short, so scrollViewDidEndScrollingAnimation does that when the
// movement is over, and it does so only with keyboardShown_ cleared.
void SupportMailViewController::keyboardWasHidden(const platform::Notification&) {
    if (auto scroll = scrollView()) {
        auto frame = scroll->frame();
        scroll->scrollRectToVisible(Rect::make(frame.origin.x, 30, frame.size.width, frame.size.height), true);
    }
    keyboardShown_ = false;
}

void SupportMailViewController::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) {
    // Scrolling to an edited box ends here as well. While the keyboard is up the extra height is
    // still needed, so the size is then left alone, as it is for any scroll view other than the
    // form's root.
    if (&scrollView == this->scrollView().get() && !keyboardShown_) restoreContentSize();
}

void SupportMailViewController::scrollToActiveTextBox() {
    auto box = activeTextBox_.lock();
    auto scroll = scrollView();
    if (!box || !scroll) return;
    const Rect f = box->frame();
    const double viewHeight = scroll->frame().size.height;
    // The target is as tall as the view and centred on the box, which makes it fix the scroll
    // position. For the phone field at 292, 31 high, in a view of 504, it starts at 292 - 236.5 =
    // 55.5. The frame can be used directly because the boxes are direct subviews of the scroll
    // view.
    scroll->scrollRectToVisible(Rect::make(f.origin.x, f.origin.y - (viewHeight - f.size.height) / 2, f.size.width,
                                           viewHeight),
                                true);
}

void SupportMailViewController::textFieldDidBeginEditing(platform::TextField& field) {
    activeTextBox_ = field.self<platform::View>();
    // When the user moves from one box to another, the keyboard is already up and keyboardWasShown
    // does nothing more, so the scrolling happens here. For the first box it waits until the
    // keyboard has appeared and the content has grown.
    if (keyboardShown_) scrollToActiveTextBox();
}

void SupportMailViewController::textViewDidBeginEditing(platform::TextView& textView) {
    activeTextBox_ = textView.self<platform::View>();
    if (keyboardShown_) scrollToActiveTextBox();
}

bool SupportMailViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

bool SupportMailViewController::shouldChangeTextInRange(platform::TextView& textView, size_t, size_t,
                                                        const std::string& replacement) {
    // The Return key closes the keyboard and adds no line break to the message. Only a lone line
    // break is caught: pasted text such as two lines with a break between them is accepted whole.
    if (replacement != "\n") return true;
    textView.resignFirstResponder();
    return false;
}
