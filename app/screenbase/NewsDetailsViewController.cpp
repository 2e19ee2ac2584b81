#include "app/screenbase/NewsDetailsViewController.h"

#include <algorithm>

#include "app/look/ResizingUIImage.h"
#include "app/look/SelfServiceColors.h"
#include "app/screenbase/InAppHtmlViewController.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/Link.h"
#include "data/SimpleDM.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;

namespace {

bool hasNewsText(const std::optional<std::string>& text) { return text && !text->empty(); }

void buildNewsDetailsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    root->setBackgroundColor(platform::Color::whiteColor());
    auto body = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto picture = file.make<platform::ImageView>(Rect::make(10, 10, 300, 140));
    // The picture is fitted to the width and the greatest height (updateLayout); a narrower one keeps its shape.
    picture->setContentMode(platform::ContentMode::ScaleAspectFit);
    auto description = file.make<platform::TextView>(Rect::make(10, 150, 300, 290));
    description->setEditable(false);
    auto more = file.make<platform::Button>(Rect::make(10, 444, 300, 44));
    more->setBackgroundColor(SelfServiceColors::selfServicePurpleColor());
    more->setTitleColor(platform::Color::whiteColor());
    more->setAccessibilityIdentifier("readMore");
    body->addSubview(picture);
    body->addSubview(description);
    body->addSubview(more);
    auto web = file.make<platform::WebView>(Rect::make(0, 0, 320, 504));
    root->addSubview(body);
    root->addSubview(web);
    file.connect("view", root);
    file.connect("mainView", body);
    file.connect("newsPictureImageView", picture);
    file.connect("descrText", description);
    file.connect("readmoreButton", more);
    file.connect("webView", web);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration newsDetailsViewControllerInterfaceFile("",
                                                                                 NewsDetailsViewController::kNibName,
                                                                                 buildNewsDetailsViewController);

std::shared_ptr<NewsDetailsViewController> NewsDetailsViewController::create() {
    return std::make_shared<NewsDetailsViewController>();
}

NewsDetailsViewController::NewsDetailsViewController() {
    outlet("mainView", mainView_);
    outlet("newsPictureImageView", newsPictureImageView_);
    outlet("descrText", descrText_);
    outlet("readmoreButton", readmoreButton_);
    outlet("webView", webView_);
}

void NewsDetailsViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    descrText_->setFont(platform::Font::named("HelveticaNeue", kDescriptionFontSize));
    descrText_->setTextColor(SelfServiceColors::selfServiceGreyCellLabels());
    readmoreButton_->setTitle(platform::localizedString("READ_MORE"));
    webView_->setDelegate(self<NewsDetailsViewController>());
    std::weak_ptr<NewsDetailsViewController> weak = self<NewsDetailsViewController>();
    readmoreButton_->addTarget(weak, &NewsDetailsViewController::readmoreButtonAction,
                               platform::ControlEventTouchUpInside);
}

bool NewsDetailsViewController::configNews(const std::shared_ptr<Link>& link) {
    loadViewIfNeeded();
    if (!link || (!hasNewsText(link->NewsURL()) && !hasNewsText(link->NewsDescription()))) {
        infoLoaded_ = false;
        DataLayerHost::current()->showErrorMessage(platform::localizedString("ERROR_ELEMENT_NOT_FOUND"));
        updateLayout();
        return false;
    }
    infoLoaded_ = true;
    news_ = link;
    readmoreButton_->setHidden(!hasNewsText(link->NewsURL()));
    lastImageLoader_.reset();  // a download still running for an earlier link only fills the cache
    newsPictureImageView_->setImage(nullptr);
    if (auto address = link->NewsPictureUrl(); hasNewsText(address)) {
        if (auto cached = DataStorage::sharedInstance()->getCacheData(*address))
            newsPictureImageView_->setImage(platform::Image::fromData(*cached));
        else
            loadImage(*address);
    }
    updateLayout();
    return true;
}

void NewsDetailsViewController::viewWillAppear(bool animated) {
    CustomViewController::viewWillAppear(animated);
    placeBelowBar();
    webView_->setAlpha(0);
    webView_->setUserInteractionEnabled(false);
    webView_->loadHTMLString("");
    mainView_->setAlpha(1);
    mainView_->setUserInteractionEnabled(true);
    setTitle("");
    descrText_->setText("");
    if (infoLoaded_ && news_) {
        setTitle(news_->Title().value_or(""));
        descrText_->setText(news_->NewsDescription().value_or(""));
    }
}

// Over a translucent bar the screen's view reaches up under the bar: the page and the article start below it.
void NewsDetailsViewController::placeBelowBar() {
    auto navigation = navigationController();
    // The frame the navigation controller gives this view, which it may not have been given yet.
    const Rect content = navigation ? navigation->contentFrame() : view()->frame();
    double top = 0;
    if (navigation && !navigation->isNavigationBarHidden() && navigation->navigationBar()->isTranslucent())
        top = std::max(0.0, navigation->navigationBar()->frame().maxY() - content.minY());
    for (auto part : std::vector<std::shared_ptr<platform::View>>{mainView_, webView_})
        if (part) part->setFrame(Rect::make(0, top, content.width(), std::max(0.0, content.height() - top)));
}

void NewsDetailsViewController::viewDidAppear(bool animated) {
    CustomViewController::viewDidAppear(animated);
    if (infoLoaded_) return;
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void NewsDetailsViewController::readmoreButtonAction() {
    if (infoLoaded_ && news_) {
        DataLayerHost::current()->showWaitViewWithText(platform::localizedString("LOAD_WAIT"));
        const auto address = news_->NewsURL().value_or("");
        if (InAppHtmlViewController::isLoadableAddress(address)) {
            platform::HttpRequest request;
            request.setURL(address);
            webView_->loadRequest(request);
        } else {
            loadEnded();
        }
    }
    std::shared_ptr<platform::View> body = mainView_, web = webView_;
    platform::View::animate(0.5, [body, web] {
        body->setAlpha(0);
        web->setAlpha(1);
    });
    webView_->setUserInteractionEnabled(true);
    mainView_->setUserInteractionEnabled(false);
}

void NewsDetailsViewController::loadImage(const std::string& address) {
    auto loader = SimpleDM::create();
    std::weak_ptr<NewsDetailsViewController> weak = self<NewsDetailsViewController>();
    loader->setEventObject(self<NewsDetailsViewController>());
    loader->setEventSelector([weak](SimpleDM& done) {
        if (auto page = weak.lock()) page->imageLoaded(done);
    });
    loader->setFilename(SimpleDM::cacheFileNameForURL(address));
    loader->setUrl(address);
    lastImageLoader_ = loader;
    loader->download();
}

void NewsDetailsViewController::imageLoaded(SimpleDM& loader) {
    if (loader.statuses().contains(SimpleDM::kErrorMessageKey) || loader.responseData().empty()) return;
    DataStorage::sharedInstance()->setCacheDataForName(loader.responseData(), loader.url());
    if (lastImageLoader_.get() != &loader) return;
    auto picture = platform::Image::fromData(loader.responseData());
    if (!picture) return;
    newsPictureImageView_->setImage(picture);
    // A picture that comes before the screen is in place (during the push, or before it) is laid out at once, so
    // the screen arrives with its text under the picture; one that comes later makes room for itself.
    if (appearanceState() != platform::AppearanceState::Appeared) {
        updateLayout();
        return;
    }
    std::weak_ptr<NewsDetailsViewController> weak = self<NewsDetailsViewController>();
    platform::View::animate(1, [weak] {
        if (auto page = weak.lock()) page->updateLayout();
    });
}

void NewsDetailsViewController::updateLayout() {
    auto pictureFrame = newsPictureImageView_->frame();
    if (auto picture = newsPictureImageView_->image()) {
        auto fitted = ResizingUIImage::aspectToFit(*picture, {pictureFrame.size.width, kPictureHeight});
        if (fitted) {
            newsPictureImageView_->setImage(fitted);
            pictureFrame.size.height = fitted->size().height;
        }
    } else {
        pictureFrame.size.height = 0;
    }
    newsPictureImageView_->setFrame(pictureFrame);

    auto descriptionFrame = descrText_->frame();
    descriptionFrame.origin.y = pictureFrame.maxY() - (pictureFrame.size.height == 0 ? 8 : 0);
    descriptionFrame.size.height = readmoreButton_->frame().origin.y - 4 - descriptionFrame.origin.y;
    descrText_->setFrame(descriptionFrame);
}

bool NewsDetailsViewController::shouldStartLoadWithRequest(platform::WebView&, const platform::HttpRequest& request,
                                                           platform::WebViewNavigationType) {
    return request.url().empty() || InAppHtmlViewController::isLoadableAddress(request.url());
}

void NewsDetailsViewController::webViewDidStartLoad(platform::WebView&) {
    if (auto app = platform::Application::sharedIfExists()) app->setNetworkActivityIndicatorVisible(true);
}

void NewsDetailsViewController::webViewDidFinishLoad(platform::WebView&) { loadEnded(); }

void NewsDetailsViewController::didFailLoadWithError(platform::WebView&, const platform::WebViewError&) { loadEnded(); }

void NewsDetailsViewController::loadEnded() {
    if (auto app = platform::Application::sharedIfExists()) app->setNetworkActivityIndicatorVisible(false);
    DataLayerHost::current()->hideWaitView();
}
