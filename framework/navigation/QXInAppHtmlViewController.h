#pragma once
#include <memory>

#include "framework/navigation/QXBaseUtilityViewController.h"
#include "platform/ui/WebView.h"

// An operator page shown inside the application: the web address of an "inAppHtml" link. The status bar's
// network-activity indicator runs while the page loads.
class QXInAppHtmlViewController : public QXBaseUtilityViewController, public platform::WebViewDelegate {
public:
    static constexpr const char* kLinkType = "inAppHtml";

    static std::shared_ptr<QXInAppHtmlViewController> create();
    QXInAppHtmlViewController();

    std::shared_ptr<platform::WebView> webView() const { return webView_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void didFailLoadWithError(platform::WebView&, const platform::WebViewError&) override;

private:
    std::shared_ptr<platform::WebView> webView_;
};
