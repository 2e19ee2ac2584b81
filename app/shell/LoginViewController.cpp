/*
 * Runs the log-in screen from the typed fields to the screen's departure. loginPressed checks the
 * fields, stores the user name and the box, registers the screen as DataStorage's receiver and
 * starts the authentication; the answer comes back through basicLoginEvent, which shows an error
 * or dismisses the screen. The flag loginUnderWay_ links the two ends, so that only a log-in
 * started here can take the screen away. Around this, updateData stacks the content tables and the
 * form in the scroll view, and the keyboard handlers keep the form reachable. The intro guide
 * comes before or after the log-in, depending on the brand.
 */
#include "app/shell/LoginViewController.h"

#include <cmath>

#include "app/look/Additions.h"
#include "app/look/SelfServiceColors.h"
#include "app/screenbase/ContentCell.h"
#include "app/shell/ActiveLabel.h"
#include "app/shell/CheckBox.h"
#include "app/shell/CustomTextField.h"
#include "app/shell/IntroViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/DataLayerHost.h"
#include "data/User.h"
#include "framework/navigation/QXFrontInstrumentation.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

// The form: content rows on top, the fields, the box and the two buttons in the form's container, further
// content rows below it, all in one scroll view over the background picture.
void buildLoginViewController(platform::InterfaceBuilder& file) {
    // A design size only: the flexible masks on the root, the picture and the scroll view let them
    // follow the real window.
    const Rect screen = Rect::make(0, 0, 320, 568);
    auto root = file.make<platform::View>(screen);
    root->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto background = file.make<platform::ImageView>(screen);
    background->setContentMode(platform::ContentMode::ScaleAspectFill);
    background->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto scroll = file.make<platform::ScrollView>(screen);
    scroll->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);

    // Both tables start with no height; updateData gives them the height of their rows. Their own
    // scrolling is off because the scroll view around them moves tables and form as one.
    auto top = file.make<platform::TableView>(Rect::make(0, 0, 320, 0));
    top->setScrollEnabled(false);
    top->setRowHeight(LoginViewController::kContentRowHeight);
    auto form = file.make<platform::View>(Rect::make(0, 10, 320, LoginViewController::kFormHeight));
    form->setBackgroundColor(platform::Color::clear());
    auto bottom = file.make<platform::TableView>(Rect::make(0, 410, 320, 0));
    bottom->setScrollEnabled(false);
    bottom->setRowHeight(LoginViewController::kContentRowHeight);

    // Each caption is 20 points high and stands 4 points above its field: the first covers 20 to
    // 40 with its field from 44, the second 100 to 120 with its field from 124.
    auto caption = [&](double y) {
        auto label = file.make<ActiveLabel>(Rect::make(20, y, 280, 20));
        label->setFont(platform::Font::named("HelveticaNeue-Medium", 14));
        label->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
        label->setBackgroundColor(platform::Color::clear());
        return label;
    };
    auto field = [&](double y, const std::string& identifier) {
        auto text = file.make<CustomTextField>(Rect::make(20, y, 280, 44));
        text->setBackgroundColor(platform::Color::whiteColor());
        text->setFont(platform::Font::named("HelveticaNeue", 17));
        text->layer().setBorderWidth(1);
        text->layer().setBorderColor(SelfServiceColors::selfServiceLogonBorderBlueColor());
        text->layer().setCornerRadius(4);
        text->setAccessibilityIdentifier(identifier);
        return text;
    };
    auto phoneLabel = caption(20);
    auto user = field(44, "username");
    user->setKeyboardType(platform::KeyboardType::PhonePad);
    user->setReturnKeyType(platform::ReturnKeyType::Next);
    auto passLabel = caption(100);
    auto password = field(124, "password");
    password->setSecureTextEntry(true);
    password->setReturnKeyType(platform::ReturnKeyType::Go);
    phoneLabel->setTextField(user);
    passLabel->setTextField(password);

    auto box = file.make<CheckBox>(Rect::make(20, 180, 280, 30));
    box->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Left);
    box->setTitleColor(SelfServiceColors::selfServiceBlackColor());
    box->titleLabel()->setFont(platform::Font::named("HelveticaNeue", 14));
    // The title stands 10 points off the box at its full width: the inset moves it rather than narrowing it.
    box->setTitleEdgeInsets(platform::EdgeInsets{0, 10, 0, -10});
    box->setAccessibilityIdentifier("savePassword");

    auto login = file.make<platform::Button>(Rect::make(20, 226, 280, 44));
    login->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    login->setTitleColor(platform::Color::whiteColor());
    login->titleLabel()->setFont(platform::Font::named("HelveticaNeue-Medium", 17));
    login->layer().setCornerRadius(4);
    login->setAccessibilityIdentifier("login");

    auto help = file.make<platform::Button>(Rect::make(20, 284, 280, 30));
    help->setTitleColor(SelfServiceColors::selfServicePurpleColor());
    help->titleLabel()->setFont(platform::Font::named("HelveticaNeue", 14));
    help->setAccessibilityIdentifier("problemsToLogin");

    for (auto& view :
         std::vector<std::shared_ptr<platform::View>>{phoneLabel, user, passLabel, password, box, login, help})
        form->addSubview(view);
    scroll->addSubview(top);
    scroll->addSubview(form);
    scroll->addSubview(bottom);
    // The picture goes in first so that it lies behind the scroll view and stays still while the
    // form scrolls.
    root->addSubview(background);
    root->addSubview(scroll);

    // The names are the contract with the constructor's outlets, the spelling "bottonTableView"
    // included; change a name in both places or the outlet stays empty.
    file.connect("view", root);
    file.connect("backgroundImageView", background);
    file.connect("scrollView", scroll);
    file.connect("contentView", form);
    file.connect("phoneLabel", phoneLabel);
    file.connect("passLabel", passLabel);
    file.connect("usernameTextField", user);
    file.connect("passwordTextField", password);
    file.connect("savePasswordCheckBox", box);
    file.connect("loginButton", login);
    file.connect("problemsToLoginButton", help);
    file.connect("topTableView", top);
    file.connect("bottonTableView", bottom);
    // The order matters: keyOfTable uses a table's position here as its provider key, so the top
    // table must stay first to match key 0 in viewDidLoad.
    file.connectCollection("dynamicTables", {top, bottom});
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration loginViewControllerInterfaceFile("", LoginViewController::kNibName,
                                                                           buildLoginViewController);

std::shared_ptr<LoginViewController> LoginViewController::create() { return std::make_shared<LoginViewController>(); }

std::shared_ptr<platform::Image> LoginViewController::backgroundImage() {
    return Additions::imageNamedForDevice("Login_background");
}

std::shared_ptr<platform::Image> LoginViewController::barImage() { return platform::Image::named("Navbar_with_logo"); }

LoginViewController::LoginViewController() {
    outlet("scrollView", scrollView_);
    outlet("contentView", contentView_);
    outlet("backgroundImageView", backgroundImageView_);
    outlet("phoneLabel", phoneLabel_);
    outlet("passLabel", passLabel_);
    outlet("usernameTextField", usernameTextField_);
    outlet("passwordTextField", passwordTextField_);
    outlet("loginButton", loginButton_);
    outlet("savePasswordCheckBox", savePasswordCheckBox_);
    outlet("problemsToLoginButton", problemsToLoginButton_);
    outlet("topTableView", topTableView_);
    outlet("bottonTableView", bottonTableView_);
    // Unlike the single outlets this one gathers several views, so that viewDidLoad and keyOfTable
    // can walk over the tables without naming them.
    outletCollection("dynamicTables", dynamicTables_);
}

// The observers were added in viewDidLoad with this screen as their owner, and they are taken out
// of the shared center with it.
LoginViewController::~LoginViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// MARK: - Loading and appearing

void LoginViewController::viewDidLoad() {
    DynamicContentHolder::viewDidLoad();
    auto me = self<LoginViewController>();
    // The callbacks below capture this weak reference and lock it on each call. A strong one would
    // let the screen's own views and the notification center keep it alive after it has been
    // popped.
    std::weak_ptr<LoginViewController> weak = me;

    setTableView(topTableView());
    setPages({"loginpage", "support", "news"});
    // Key 0 is the top table's position in dynamicTables_. The bottom table has key 1, for which
    // no provider is set here; the table methods answer a missing provider with no sections and no
    // rows.
    setDynamicContentProviders({{0, createDynamicContentProviderForPage("loginpage", "top")}});
    for (auto& table : dynamicTables_) {
        table->setDataSource(me);
        table->setDelegate(me);
    }
    usernameTextField_->setDelegate(me);
    passwordTextField_->setDelegate(me);

    phoneLabel_->setText(platform::localizedString("LOGIN_USERNAME_LABEL", ""));
    passLabel_->setText(platform::localizedString("PASSWORD", ""));
    problemsToLoginButton_->setTitle(platform::localizedString("LOGIN_PROBLEM_INFO", ""));
    savePasswordCheckBox_->setTitle(platform::localizedString("AUTOLOGIN_TEXT", ""));
    // A title set beforehand wins over the localized one.
    loginButton_->setTitle(loginTitle_.empty() ? platform::localizedString("LOGIN", "") : loginTitle_);
    loginButton_->addTarget(weak, &LoginViewController::loginPressed, platform::ControlEventTouchUpInside);
    problemsToLoginButton_->addTarget(weak, &LoginViewController::problemsToLoginPressed,
                                      platform::ControlEventTouchUpInside);

    scrollView_->setBackgroundColor(platform::Color::rgba255(231, 231, 231));
    auto tap = platform::TapGestureRecognizer::create(weak, [weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock()) screen->gestureRecogniserDidTapView();
    });
    // The tap only ends editing. Without this the recognizer would cancel the touches it
    // recognizes, and the buttons and the box inside the form would miss their taps.
    tap->setCancelsTouchesInView(false);
    contentView_->addGestureRecognizer(tap);
    backgroundImageView_->setImage(backgroundImage());
    scrollView_->setContentSize(scrollView_->frame().size);

    // The observers are in place before updateContent is called below, so a notification posted
    // during that call would still reach the screen.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(weak, platform::Keyboard::didShowNotification, [weak](const platform::Notification& n) {
        if (auto screen = weak.lock()) screen->keyboardWasShown(n);
    });
    center.addObserver(weak, platform::Keyboard::didHideNotification, [weak](const platform::Notification& n) {
        if (auto screen = weak.lock()) screen->keyboardWasHidden(n);
    });
    center.addObserver(weak, kContentReceivedNotification, [weak](const platform::Notification& n) {
        if (auto screen = weak.lock()) screen->contentReceived(n);
    });

    clearFields();
    QuarvoCore::instance()->updateContent();
    QXFrontInstrumentation::qxCreateDefaultMenuButton(*this);
    if (auto table = topTableView()) table->setBackgroundColor(platform::Color::clear());
    setAutomaticallyAdjustsScrollViewInsets(false);
}

void LoginViewController::viewWillAppear(bool animated) {
    DynamicContentHolder::viewWillAppear(animated);
    // Done on each appearance because the bar may have been hidden, shown or resized since the
    // last one.
    placeScrollViewBelowBar();
    if (auto navigation = navigationController())
        navigation->navigationBar()->setBackgroundImage(barImage(), platform::BarMetrics::Default);
    // Comes after clearFields, which runs once at loading, so a known account refills the name
    // that was emptied there. An empty account leaves the field as the user left it.
    if (!currentAccount_.empty()) usernameTextField_->setText(currentAccount_);
}

void LoginViewController::viewDidAppear(bool animated) {
    // The bar shows the logo while the screen is up: the first screen of a launch appears while the window comes
    // up, and the host bar's look is given again after that (the application delegate), over the logo set above.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setBackgroundImage(barImage(), platform::BarMetrics::Default);
    // The screen starts at the top again before updateData measures the tables and sets the new
    // content size.
    scrollView_->setContentOffset({0, 0});
    updateData();
    DynamicContentHolder::viewDidAppear(animated);
}

void LoginViewController::viewWillDisappear(bool animated) {
    DynamicContentHolder::viewWillDisappear(animated);
    // The navigation bar is shared with the screens that follow, so the logo is replaced by the
    // regular picture here.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setBackgroundImage(platform::Image::named("Navbar_background"),
                                                        platform::BarMetrics::Default);
    if (activeTextField_) activeTextField_->endEditing(true);
}

// MARK: - Layout

// Over a translucent bar the screen's view reaches up under the bar; the form scrolls below it, while the background
// picture fills the whole view. (The scroll view is not the view's first subview, so the bar's automatic inset
// does not find it; it is switched off all the same, so the form is never pushed down twice.)
void LoginViewController::placeScrollViewBelowBar() {
    if (!scrollView_ || !isViewLoaded()) return;
    auto navigation = navigationController();
    // The frame the navigation controller gives this view, which it may not have been given yet.
    const Rect content = navigation ? navigation->contentFrame() : view()->frame();
    double top = 0;
    // Only the part of the bar that overlaps the content counts. With the content at 0 and the
    // bar's lower edge at 64, top is 64 and a content height of 568 leaves 504 for the scroll
    // view; with the content already starting at 64, top is 0. A hidden or opaque bar also gives
    // 0.
    if (navigation && !navigation->isNavigationBarHidden() && navigation->navigationBar()->isTranslucent())
        top = std::max(0.0, navigation->navigationBar()->frame().maxY() - content.minY());
    // Placed here for the frame to come; an earlier frame of the view must not resize it on the way.
    scrollView_->setAutoresizingMask(platform::AutoresizingNone);
    scrollView_->setFrame(Rect::make(0, top, content.width(), std::max(0.0, content.height() - top)));
}

// Stacks the three parts by the height of their rows and then sizes the scroll content. It relies
// on the tables' contentSize, so it has to run again when their rows change. Heights are cut to
// whole points: rows of 120.6 points put the form at 120 and the bottom table at 120 +
// kFormHeight.
void LoginViewController::updateData() {
    auto top = topTableView();
    auto bottom = bottonTableView();
    double H = 0;
    if (top) {
        H = std::trunc(top->contentSize().height);
        Rect frame = top->frame();
        top->setFrame(Rect::make(frame.origin.x, frame.origin.y, frame.width(), H));
    }
    // With no rows on top the form keeps the position it has, at first the 10 points from the
    // interface file.
    if (H != 0) {
        Rect frame = contentView_->frame();
        contentView_->setFrame(Rect::make(0, H, frame.width(), frame.height()));
    }
    double bottomEdge = 0;
    if (bottom) {
        Rect frame = bottom->frame();
        bottom->setFrame(Rect::make(0, H + kFormHeight, frame.width(), std::trunc(bottom->contentSize().height)));
        bottomEdge = bottom->frame().maxY();
    }
    const double M = std::max(bottomEdge, problemsToLoginButton_->frame().maxY());
    double C = std::trunc(M);
    // The form is at least as tall as the visible area, so a tap in the empty space below the
    // buttons still lands on it and ends editing. With a scroll view of 504 points and a lower
    // edge of 420, C becomes 504.
    if (scrollView_->frame().height() > C) C = std::trunc(scrollView_->frame().height());
    Rect form = contentView_->frame();
    contentView_->setFrame(Rect::make(form.origin.x, form.origin.y, form.width(), C));
    scrollView_->setContentSize(contentView_->frame().size);

    platform::NotificationCenter::defaultCenter().post(kContentUpdatedNotification);
}

// Tables are told apart by identity, and the position found is the key under which viewDidLoad set
// the provider. A table outside the collection gives -1.
int LoginViewController::keyOfTable(const platform::TableView& table) const {
    for (size_t i = 0; i < dynamicTables_.size(); ++i)
        if (dynamicTables_[i].get() == &table) return static_cast<int>(i);
    return -1;
}

int LoginViewController::numberOfSectionsInTableView(platform::TableView& table) {
    auto provider = providerForSection(keyOfTable(table));
    // A provider without rows gives no section at all, rather than an empty one.
    return provider && provider->amount() > 0 ? 1 : 0;
}

int LoginViewController::numberOfRowsInSection(platform::TableView& table, int) {
    auto provider = providerForSection(keyOfTable(table));
    return provider ? provider->amount() : 0;
}

std::shared_ptr<platform::TableViewCell> LoginViewController::cellForRowAtIndexPath(platform::TableView& table,
                                                                                    platform::IndexPath indexPath) {
    auto provider = providerForSection(keyOfTable(table));
    // The table needs a cell in return, so without a provider it gets a plain empty one.
    if (!provider) return platform::TableViewCell::create();
    auto cell = provider->cellForRowAtIndexPath(indexPath);
    // Content cells are handed the navigation controller of the moment, since the provider that
    // makes them is not given it here.
    if (auto content = std::dynamic_pointer_cast<ContentCell>(cell))
        content->setNavigationController(navigationController());
    return cell;
}

// MARK: - Log-in

void LoginViewController::clearFields() {
    if (usernameTextField_) usernameTextField_->setText("");
    if (passwordTextField_) passwordTextField_->setText("");
    if (savePasswordCheckBox_) savePasswordCheckBox_->setCheck(false);
}

bool LoginViewController::checkUsername() {
    const std::string& name = usernameTextField_->text();
    // The empty name is caught first, so it is refused whatever the pattern would say to it.
    if (name.empty() || !platform::RegularExpression::textMatches(name, kUserNamePattern)) {
        notificationWithError(platform::localizedString("INVALID_USERNAME", ""));
        return false;
    }
    return true;
}

bool LoginViewController::checkPassword() {
    // Only emptiness is checked here; whether the password is right is for the authentication to
    // tell.
    if (passwordTextField_->text().empty()) {
        notificationWithError(platform::localizedString("INVALID_PASSWORD", ""));
        return false;
    }
    return true;
}

// Stores the state of the box and the user name for later launches. The name is stored whether or
// not the box is ticked.
void LoginViewController::checkBoxToggle() {
    auto defaults = platform::UserDefaults::standard();
    defaults->setBool(DataStorage::kSavePasswordKey, savePasswordCheckBox_->check());
    defaults->setString(DataStorage::kLoginKey, usernameTextField_->text());
    // The typed password goes to the data layer only, which keeps it in the secret store when the box says so.
    defaults->setString(DataStorage::kPasswordKey, "");
}

// Makes this screen the one that hears the result, so it has to come before authenticateUser. The
// weak reference serves twice, as the receiver's identity and inside the callback, and an answer
// that arrives after the screen is gone is dropped.
void LoginViewController::registerAsReceiver() {
    std::weak_ptr<LoginViewController> weak = self<LoginViewController>();
    DataStorage::sharedInstance()->setReciver(weak,
                                              [weak](const platform::Value& result, DataStorage::ReceiverCall why) {
                                                  if (auto screen = weak.lock()) screen->basicLoginEvent(result, why);
                                              });
}

void LoginViewController::loginPressed() {
    // The checks stop at the first failure, so with both fields empty only the message about the
    // user name appears and nothing is stored or sent.
    if (!checkUsername() || !checkPassword()) return;
    checkBoxToggle();
    registerAsReceiver();
    auto storage = DataStorage::sharedInstance();
    storage->setShouldSaveData(true);
    // Set before the request starts, because basicLoginEvent ignores a success while the flag is
    // off; an answer given during the call itself would otherwise be lost.
    loginUnderWay_ = true;
    storage->authenticateUser(usernameTextField_->text(), passwordTextField_->text(), savePasswordCheckBox_->check(),
                              false);
    if (activeTextField_) activeTextField_->endEditing(true);
}

// Logs in a known user without the fields and their checks. Missing values become an empty name,
// an empty password and an unticked box; a null user does nothing. The result takes the same way
// back through basicLoginEvent as a typed log-in.
void LoginViewController::setupUser(const std::shared_ptr<User>& user) {
    if (!user) return;
    registerAsReceiver();
    auto defaults = platform::UserDefaults::standard();
    defaults->setString(DataStorage::kLoginKey, user->userName().value_or(""));
    defaults->setString(DataStorage::kPasswordKey, "");
    loginUnderWay_ = true;
    DataStorage::sharedInstance()->authenticateUser(user->userName().value_or(""), user->password().value_or(""),
                                                    user->isPasswordSaved().value_or(false), false);
}

// An "errorMessage" in the result, even an empty one, marks a failure: empty text shows nothing
// but still keeps the screen from leaving. Without that key the reason for the call decides.
void LoginViewController::basicLoginEvent(const platform::Value& result, DataStorage::ReceiverCall why) {
    if (auto text = platform::values::string(result, "errorMessage")) {
        // The screen stays. A failure of the log-in itself ends the wait; one number's failure (a step, a
        // refused number, a step that found no session or no network) ends only that number's chain, and
        // the next number's completion still takes the screen away.
        if (why == DataStorage::ReceiverCall::LogInFailed) loginUnderWay_ = false;
        if (!text->empty())
            if (auto delegate = SelfServiceAppDelegate::shared()) delegate->showErrorMessage(*text);
        return;
    }
    // Only the end of this screen's own log-in counts as success: not a load step that found no session or no
    // network, not the file loads, and nothing once the screen has left.
    if (why != DataStorage::ReceiverCall::ChainEnded || !loginUnderWay_ || !navigationController()) return;
    // Popping the screen in dismiss may release its last owner, while the lines after it still use
    // this object.
    auto keep = self<LoginViewController>();
    // Cleared before dismissing, so that a further end of chain arriving meanwhile does not
    // dismiss a second time.
    loginUnderWay_ = false;
    dismiss();
    auto defaults = platform::UserDefaults::standard();
    if (defaults->stringForKey(kBrandNameKey) == std::optional<std::string>("Dalmor")) ShowIntroIfNeeded();
    // Must come after ShowIntroIfNeeded, which compares the stored number with the bundle's:
    // stored first, it would make the versions equal and the guide would not show. It is stored
    // for the other brands too, so a finished log-in counts as having seen this version.
    IntroViewController::storeBuildNumber();
}

std::shared_ptr<platform::NavigationController> LoginViewController::currentNavigationController() const {
    return std::dynamic_pointer_cast<platform::NavigationController>(QuarvoCore::instance()->hostAppViewController());
}

// Leaves the screen's own navigation stack with an animation, then takes the host's stack to its
// root without one, and asks for the overview last, when the log-in screen is no longer in its
// way.
void LoginViewController::dismiss() {
    auto keep = self<LoginViewController>();
    if (auto own = navigationController()) own->popViewControllerAnimated(true);
    if (auto host = currentNavigationController()) host->popToRootViewControllerAnimated(false);
    DataLayerHost::current()->updateOverview();
}

// MARK: - Intro guide

void LoginViewController::contentReceived(const platform::Notification&) {
    // For "Dalmor" the guide waits until basicLoginEvent has seen the log-in through; for other
    // brands, or with no brand stored, it is considered here, as soon as content has arrived.
    if (platform::UserDefaults::standard()->stringForKey(kBrandNameKey) != std::optional<std::string>("Dalmor"))
        ShowIntroIfNeeded();
}

void LoginViewController::ShowIntroIfNeeded() {
    if (!IntroViewController::shouldShowIntro()) return;
    auto presenter = navigationController();
    // After dismiss the screen may no longer belong to a navigation controller, so the host's one
    // presents the guide instead.
    if (!presenter) presenter = currentNavigationController();
    if (presenter) presenter->presentViewController(IntroViewController::create(), true);
}

// MARK: - Messages and help

void LoginViewController::notificationWithError(const std::string& text) {
    // Fits the message to its text, at most five lines, and points it at the log-in button. No
    // message view means there is nothing to fit.
    auto toast = QXNotificationView::displayErrorInView(view(), kToastSeconds);
    if (!toast) return;
    auto label = toast->messageLabel();
    const Rect viewBounds = view()->bounds();
    Rect frame = toast->frame();
    // The space beside the label is kept while the message becomes 48 points narrower than the
    // view. In a view 320 wide, a message of 300 with a label of 260 has 40 to spare, so the
    // message becomes 272 and the label 232.
    const double labelWidth = label ? viewBounds.width() - 48 - (frame.width() - label->frame().width()) : 0;
    double height = frame.height();
    if (label) {
        label->setNumberOfLines(5);
        label->setLineBreakMode(platform::LineBreakMode::WordWrap);
        label->setText(text);
        const double needed = platform::measureText(text, label->font(), labelWidth, 5).height;
        // The space above and below the label is kept in the same way: with a message of 60, a
        // label of 40 and a text that needs 57.3, the height is 58 + 20 = 78, and the label gets
        // 58 below.
        height = std::ceil(needed) + frame.height() - label->frame().height();
    }
    toast->setFrame(Rect::make(24, frame.origin.y, viewBounds.width() - 48, height));
    if (label) {
        Rect lf = label->frame();
        label->setFrame(
            Rect::make(lf.origin.x, lf.origin.y, labelWidth, std::ceil(height - (frame.height() - lf.height()))));
    }
    // The button's frame is in the form's coordinates and the message lives in the screen's view,
    // so it is converted; this also takes in how far the form is scrolled.
    const Rect button = contentView_->convertRectToView(loginButton_->frame(), view().get());
    toast->setTargetY(static_cast<float>(button.origin.y));
}

void LoginViewController::problemsToLoginPressed() {
    auto address = DataStorage::sharedInstance()->configurationForKey("passwordResetUrl");
    if (address && address->is_string()) {
        auto url = platform::URL::parse(address->get<std::string>());
        // An address needs both a scheme and a host to be opened. A relative path or a mailto
        // address has no host and leads to the help alert, as does a missing or non-text setting.
        if (url && !url->scheme().empty() && !url->host().empty()) {
            platform::Application::shared()->openURL(address->get<std::string>());  // allow-list of schemes
            return;
        }
    }
    auto alert = platform::AlertView::create(platform::localizedString("LOGIN_PROBLEM_TITLE", ""),
                                             platform::localizedString("LOGIN_PROBLEM_MESSAGE", ""), {}, std::nullopt,
                                             {platform::localizedString("OK", "")});
    alert->setTag(kHelpAlertTag);
    alert->show();
}

void LoginViewController::gestureRecogniserDidTapView() {
    if (activeTextField_) activeTextField_->endEditing(true);
}

// MARK: - Keyboard and editing

void LoginViewController::keyboardWasShown(const platform::Notification& notification) {
    const Rect keyboard = platform::Keyboard::frameEnd(notification);
    std::weak_ptr<LoginViewController> weak = self<LoginViewController>();
    // Runs for as long as the keyboard's own animation. The inset at the bottom, as high as the
    // keyboard, lets the end of the form be scrolled clear of it, and it has to be set before
    // scrolling, which it gives the room for.
    platform::View::animate(platform::Keyboard::animationDuration(notification), [weak, keyboard] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->scrollView_->setContentInset(platform::EdgeInsets{0, 0, keyboard.height(), 0});
        screen->scrollToActiveField();
    });
}

void LoginViewController::keyboardWasHidden(const platform::Notification& notification) {
    std::weak_ptr<LoginViewController> weak = self<LoginViewController>();
    // Empty insets take back the room that keyboardWasShown added.
    platform::View::animate(platform::Keyboard::animationDuration(notification), [weak] {
        if (auto screen = weak.lock()) screen->scrollView_->setContentInset(platform::EdgeInsets{});
    });
}

void LoginViewController::scrollToActiveField() {
    // The rectangle starts at the first caption whichever field is active, so both fields come
    // into view together. Its height is what remains of the view above a keyboard of
    // kKeyboardHeight.
    const Rect label = phoneLabel_->frame();
    scrollView_->scrollRectToVisible(Rect::make(label.origin.x, label.origin.y,
                                                std::trunc(scrollView_->frame().width()),
                                                std::trunc(view()->frame().height() - kKeyboardHeight)),
                                     true);
}

void LoginViewController::textFieldDidBeginEditing(platform::TextField& field) {
    // This is still the field edited before; it gets its border colour before the new field takes
    // its place.
    if (activeTextField_) activeTextField_->layer().setBorderColor(SelfServiceColors::selfServicePurpleColor());
    activeTextField_ = field.self<platform::TextField>();
    scrollToActiveField();
    // The hidden text cannot be corrected by eye, so it is selected whole and the next key typed
    // replaces it.
    if (&field == passwordTextField_.get()) field.selectAll();
}

// The return key leads through the form: from the user name on to the password, and from the
// password to the log-in.
bool LoginViewController::textFieldShouldReturn(platform::TextField& field) {
    field.layer().setBorderColor(SelfServiceColors::selfServicePurpleColor());
    field.resignFirstResponder();
    if (&field == usernameTextField_.get()) {
        passwordTextField_->becomeFirstResponder();
    } else if (&field == passwordTextField_.get()) {
        std::weak_ptr<LoginViewController> weak = self<LoginViewController>();
        // Delayed by no time, only to a later turn of the loop, so that the field has finished
        // handling the return key before loginPressed ends editing or shows a message. The screen
        // may be gone by then, hence the weak reference.
        platform::dispatchAfter(0, [weak] {
            if (auto screen = weak.lock()) screen->loginPressed();
        });
    }
    return true;
}
