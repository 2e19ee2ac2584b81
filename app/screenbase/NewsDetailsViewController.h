#pragma once
#include <memory>

#include "app/screenbase/CustomViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"

class Link;
class SimpleDM;

// The news item page: one content link of type "newsItem" with its title, picture and description, and on
// READ MORE its full article in a web view on the same page. One page exists per process (the application
// delegate makes it at launch); callers push it only when configNews accepts the link. Pictures come from the
// data layer's cache when present, else they are downloaded once and cached. Interface file:
// "NewsDetailsViewController" (main bundle).
class NewsDetailsViewController : public CustomViewController, public platform::WebViewDelegate {
public:
    static constexpr const char* kNibName = "NewsDetailsViewController";
    static constexpr double kPictureHeight = 140;
    static constexpr double kDescriptionFontSize = 14;

    static std::shared_ptr<NewsDetailsViewController> create();
    NewsDetailsViewController();

    // Whether the page can show the link: it needs a non-empty NewsURL or NewsDescription. A refused link
    // leaves the news shown before and queues ERROR_ELEMENT_NOT_FOUND.
    bool configNews(const std::shared_ptr<Link>& link);
    std::shared_ptr<Link> news() const { return news_; }
    bool infoLoaded() const { return infoLoaded_; }

    std::shared_ptr<platform::View> mainView() const { return mainView_; }
    std::shared_ptr<platform::ImageView> newsPictureImageView() const { return newsPictureImageView_; }
    std::shared_ptr<platform::TextView> descrText() const { return descrText_; }
    std::shared_ptr<platform::Button> readmoreButton() const { return readmoreButton_; }
    std::shared_ptr<platform::WebView> webView() const { return webView_; }
    std::shared_ptr<SimpleDM> lastImageLoader() const { return lastImageLoader_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void readmoreButtonAction();
    void loadImage(const std::string& address);
    void imageLoaded(SimpleDM& loader);
    void updateLayout();

    // WebViewDelegate
    bool shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest&,
                                    platform::WebViewNavigationType) override;
    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void didFailLoadWithError(platform::WebView&, const platform::WebViewError&) override;

private:
    void placeBelowBar();
    void loadEnded();

    std::shared_ptr<platform::View> mainView_;
    std::shared_ptr<platform::ImageView> newsPictureImageView_;
    std::shared_ptr<platform::TextView> descrText_;
    std::shared_ptr<platform::Button> readmoreButton_;
    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<Link> news_;
    bool infoLoaded_ = false;
    std::shared_ptr<SimpleDM> lastImageLoader_;
};
