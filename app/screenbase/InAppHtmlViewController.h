#pragma once
#include <memory>
#include <string>

#include "app/screenbase/CustomViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/WebView.h"

// The in-app web page: one address shown inside the application, with back and forward buttons in a toolbar.
// One page exists per process (the application delegate makes it at launch); callers load its view, call
// setUrl, set the title and push it. A new web view is made for every address and dropped when the page
// disappears. Only http and https addresses are loaded: any other address, inside the page too, behaves like
// a failed load. Interface file: "InAppHtmlViewController" (main bundle).
class InAppHtmlViewController : public CustomViewController, public platform::WebViewDelegate {
public:
    static constexpr const char* kNibName = "InAppHtmlViewController";

    static std::shared_ptr<InAppHtmlViewController> create();
    InAppHtmlViewController();

    const std::string& url() const { return url_; }
    // Shows the address in a new web view behind the wait overlay (LOAD_WAIT), history buttons disabled.
    void setUrl(const std::string& url);

    std::shared_ptr<platform::View> subWebView() const { return subWebView_; }
    std::shared_ptr<platform::WebView> webView() const { return webView_; }
    std::shared_ptr<platform::Button> backButton() const { return backButton_; }
    std::shared_ptr<platform::Button> forwardButton() const { return forwardButton_; }
    std::shared_ptr<platform::View> toolBar() const { return toolBar_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void onBack();
    void onForward();

    // WebViewDelegate
    bool shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest&,
                                    platform::WebViewNavigationType) override;
    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void didFailLoadWithError(platform::WebView&, const platform::WebViewError&) override;

    // http and https addresses only.
    static bool isLoadableAddress(const std::string& address);

private:
    void loadFailed();
    // The page scrolls under a translucent navigation bar but starts below it (the web view's top inset).
    void keepPageClearOfBar();

    std::shared_ptr<platform::View> subWebView_;
    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::Button> backButton_;
    std::shared_ptr<platform::Button> forwardButton_;
    std::shared_ptr<platform::View> toolBar_;
    std::string url_;
};
