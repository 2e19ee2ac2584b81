#include "app/screenbase/InAppHtmlViewController.h"

#include "app/look/SelfServiceColors.h"
#include "data/DataLayerHost.h"
#include "platform/graphics/Font.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

void buildInAppHtmlViewController(platform::InterfaceBuilder& file) {
    constexpr unsigned kFlexibleSize = platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    root->setBackgroundColor(platform::Color::whiteColor());
    // The page fills what the toolbar leaves; the toolbar keeps to the bottom edge, whatever height the screen has.
    auto container = file.make<platform::View>(Rect::make(0, 0, 320, 460));
    container->setAutoresizingMask(kFlexibleSize);
    auto toolbar = file.make<platform::View>(Rect::make(0, 460, 320, 44));
    toolbar->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    toolbar->setBackgroundColor(platform::Color::rgba255(247, 247, 247));
    auto separator = file.make<platform::View>(Rect::make(0, 0, 320, 0.5));
    separator->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    separator->setBackgroundColor(platform::Color::white(0.7));
    toolbar->addSubview(separator);
    // Dark arrows while the history goes that way, light grey ones while it does not.
    auto arrow = [&](const char* title, double x, const char* identifier) {
        auto button = file.make<platform::Button>(Rect::make(x, 0, 44, 44));
        button->setTitle(title);
        button->setTitleColor(SelfServiceColors::selfServiceBlackColor(), platform::ControlStateNormal);
        button->setTitleColor(SelfServiceColors::selfServicePurpleColor(), platform::ControlStateHighlighted);
        button->setTitleColor(platform::Color::white(0.75), platform::ControlStateDisabled);
        button->titleLabel()->setFont(platform::Font::named("HelveticaNeue-Bold", 22));
        button->setAccessibilityIdentifier(identifier);
        toolbar->addSubview(button);
        return button;
    };
    auto back = arrow("<", 10, "webBack");
    auto forward = arrow(">", 64, "webForward");
    root->addSubview(container);
    root->addSubview(toolbar);
    file.connect("view", root);
    file.connect("subWebView", container);
    file.connect("toolBar", toolbar);
    file.connect("backButton", back);
    file.connect("forwardButton", forward);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration inAppHtmlViewControllerInterfaceFile("", InAppHtmlViewController::kNibName,
                                                                               buildInAppHtmlViewController);

std::shared_ptr<InAppHtmlViewController> InAppHtmlViewController::create() {
    return std::make_shared<InAppHtmlViewController>();
}

InAppHtmlViewController::InAppHtmlViewController() {
    outlet("subWebView", subWebView_);
    outlet("toolBar", toolBar_);
    outlet("backButton", backButton_);
    outlet("forwardButton", forwardButton_);
}

bool InAppHtmlViewController::isLoadableAddress(const std::string& address) {
    auto url = platform::URL::parse(address);
    return url && (url->scheme() == "http" || url->scheme() == "https");
}

void InAppHtmlViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    setHidesBottomBarWhenPushed(true);
    std::weak_ptr<InAppHtmlViewController> weak = self<InAppHtmlViewController>();
    backButton_->addTarget(weak, &InAppHtmlViewController::onBack, platform::ControlEventTouchUpInside);
    forwardButton_->addTarget(weak, &InAppHtmlViewController::onForward, platform::ControlEventTouchUpInside);
}

void InAppHtmlViewController::setUrl(const std::string& url) {
    url_ = url;
    loadViewIfNeeded();
    if (webView_) {
        webView_->stopLoading();
        webView_->removeFromSuperview();
    }
    webView_ = platform::WebView::create(subWebView_->bounds());
    webView_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    subWebView_->addSubview(webView_);
    keepPageClearOfBar();
    webView_->setDelegate(self<InAppHtmlViewController>());
    backButton_->setEnabled(false);
    forwardButton_->setEnabled(false);
    DataLayerHost::current()->showWaitViewWithText(platform::localizedString("LOAD_WAIT"));
    if (!isLoadableAddress(url)) {
        loadFailed();
        return;
    }
    platform::HttpRequest request;
    request.setURL(url);
    webView_->loadRequest(request);
}

void InAppHtmlViewController::viewWillAppear(bool animated) {
    CustomViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) toolBar_->setTintColor(navigation->navigationBar()->tintColor());
    if (webView_) webView_->setFrame(subWebView_->bounds());
    keepPageClearOfBar();
}

void InAppHtmlViewController::keepPageClearOfBar() {
    if (!webView_) return;
    auto navigation = navigationController();
    const double top = navigation ? navigation->topContentInset(*this) : 0;
    auto scroll = webView_->scrollView();
    auto inset = scroll->contentInset();
    if (inset.top == top) return;
    const bool atTop = scroll->contentOffset().y <= -inset.top;
    inset.top = top;
    scroll->setContentInset(inset);
    auto indicators = scroll->scrollIndicatorInsets();
    indicators.top = top;
    scroll->setScrollIndicatorInsets(indicators);
    if (atTop) scroll->setContentOffset(scroll->minimumContentOffset());
}

void InAppHtmlViewController::viewDidDisappear(bool animated) {
    CustomViewController::viewDidDisappear(animated);
    if (!webView_) return;
    webView_->stopLoading();
    webView_->removeFromSuperview();
    webView_->setDelegate({});
    webView_.reset();
}

void InAppHtmlViewController::onBack() {
    if (webView_) webView_->goBack();
}

void InAppHtmlViewController::onForward() {
    if (webView_) webView_->goForward();
}

bool InAppHtmlViewController::shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest& request,
                                                         platform::WebViewNavigationType) {
    return isLoadableAddress(request.url());
}

void InAppHtmlViewController::webViewDidStartLoad(platform::WebView&) {
    if (auto app = platform::Application::sharedIfExists()) app->setNetworkActivityIndicatorVisible(true);
}

void InAppHtmlViewController::webViewDidFinishLoad(platform::WebView& webView) {
    if (auto app = platform::Application::sharedIfExists()) app->setNetworkActivityIndicatorVisible(false);
    backButton_->setEnabled(webView.canGoBack());
    forwardButton_->setEnabled(webView.canGoForward());
    DataLayerHost::current()->hideWaitView();
}

void InAppHtmlViewController::didFailLoadWithError(platform::WebView&, const platform::WebViewError&) { loadFailed(); }

void InAppHtmlViewController::loadFailed() {
    if (auto app = platform::Application::sharedIfExists()) app->setNetworkActivityIndicatorVisible(false);
    DataLayerHost::current()->hideWaitView();
}
