/*
 * Shows the page of the link the screen was opened for. Once the view has loaded, the screen makes
 * itself the web view's delegate and requests the address, and the delegate calls switch the
 * application-wide network indicator. Leaving the screen stops the load.
 */
#include "framework/navigation/QXInAppHtmlViewController.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/navigation/QXPageInterfaceFiles.h"
#include "framework/store/QXLink.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"

const platform::InterfaceFileRegistration qxInAppHtmlViewControllerInterfaceFile(QuarvoBundle::kBundleName,
                                                                                 "QXInAppHtmlViewController",
                                                                                 QXPageInterfaceFiles::buildInAppHtml);

std::shared_ptr<QXInAppHtmlViewController> QXInAppHtmlViewController::create() {
    return std::make_shared<QXInAppHtmlViewController>();
}

// The web view pointer is null until this outlet is connected, hence the null checks in the
// methods below.
QXInAppHtmlViewController::QXInAppHtmlViewController() { outlet("webView", webView_); }

void QXInAppHtmlViewController::viewDidLoad() {
    QXBaseUtilityViewController::viewDidLoad();
    if (!webView_) return;
    // Set before the request, so that the start of the load is already reported to this screen.
    webView_->setDelegate(std::static_pointer_cast<platform::WebViewDelegate>(self<QXInAppHtmlViewController>()));
    auto link = sourceLink();
    if (!link || link->type() != kLinkType) return;  // the type must match exactly
    // A link without a page address goes through the same isWebAddress check as one with it.
    auto address = link->pageUrl().value_or("");
    if (isWebAddress(address)) webView_->loadRequest(platform::HttpRequest(address));
}

void QXInAppHtmlViewController::viewWillDisappear(bool animated) {
    QXBaseUtilityViewController::viewWillDisappear(animated);
    if (webView_) webView_->stopLoading();
}

void QXInAppHtmlViewController::viewDidUnload() {
    QXBaseUtilityViewController::viewDidUnload();
    webView_ = nullptr;
}

void QXInAppHtmlViewController::webViewDidStartLoad(platform::WebView&) {
    platform::Application::shared()->setNetworkActivityIndicatorVisible(true);
}

void QXInAppHtmlViewController::webViewDidFinishLoad(platform::WebView&) {
    platform::Application::shared()->setNetworkActivityIndicatorVisible(false);
}

void QXInAppHtmlViewController::didFailLoadWithError(platform::WebView&, const platform::WebViewError&) {
    // A failed load must clear the indicator too, or it would stay on after the error.
    platform::Application::shared()->setNetworkActivityIndicatorVisible(false);
}
