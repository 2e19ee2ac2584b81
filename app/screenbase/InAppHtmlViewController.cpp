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
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    root->setBackgroundColor(platform::Color::whiteColor());
    auto container = file.make<platform::View>(Rect::make(0, 0, 320, 460));
    auto toolbar = file.make<platform::View>(Rect::make(0, 460, 320, 44));
    toolbar->setBackgroundColor(platform::Color::rgba255(247, 247, 247));
    // The page's history arrows: brand purple, grey while there is no page to go to.
    auto arrow = [&file](double x, const char* title, const char* identifier) {
        auto button = file.make<platform::Button>(Rect::make(x, 0, 44, 44));
        button->setTitle(title);
        button->setTitleColor(SelfServiceColors::selfServicePurpleColor());
        button->setTitleColor(platform::Color::white(0.45), platform::ControlStateDisabled);
        button->titleLabel()->setFont(platform::Font::boldSystemFont(20));
        button->setAccessibilityIdentifier(identifier);
        return button;
    };
    auto back = arrow(10, "<", "webBack");
    auto forward = arrow(64, ">", "webForward");
    toolbar->addSubview(back);
    toolbar->addSubview(forward);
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

const platform::InterfaceFileRegistration inAppHtmlViewControllerInterfaceFile("", InAppHtmlViewController::kNibName, buildInAppHtmlViewController);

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
    backButton_->addTarget(weak, [weak](platform::Control&) {
        if (auto page = weak.lock()) page->onBack();
    }, platform::ControlEventTouchUpInside);
    forwardButton_->addTarget(weak, [weak](platform::Control&) {
        if (auto page = weak.lock()) page->onForward();
    }, platform::ControlEventTouchUpInside);
}

void InAppHtmlViewController::setUrl(const std::string& url) {
    url_ = url;
    loadViewIfNeeded();
    if (webView_) {
        webView_->stopLoading();
        webView_->removeFromSuperview();
    }
    webView_ = platform::WebView::create(subWebView_->frame());
    subWebView_->addSubview(webView_);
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
    if (webView_) webView_->setFrame(subWebView_->frame());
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
