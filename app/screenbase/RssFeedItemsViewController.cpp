/*
 * Downloads an RSS feed, turns it into cleaned items and shows them as table rows that open their
 * links. When the screen appears without items, the download and parse run on the work queue and
 * the result returns through feedDidReceived, which stores the items and redraws the table. feed_
 * and parseGeneration_ decide whether a returning result still counts, so the feed has to be set
 * before its load starts. Read marks are kept in DataStorage under a hash of the item's link.
 */
#include "app/screenbase/RssFeedItemsViewController.h"

#include <algorithm>

#include "app/look/SelfServiceColors.h"
#include "app/screenbase/ContentCell.h"
#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/Replacement.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/RequestFactory.h"
#include "data/StringHash.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/xml/XMLParser.h"

using platform::Rect;

namespace {

void buildRssFeedItemsViewController(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    table->setAccessibilityIdentifier("feedTable");
    root->addSubview(table);
    file.connect("view", root);
    // The connected name has to match the one the constructor passes to outlet(), which ties it to
    // tableView_.
    file.connect("tableView", table);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration rssFeedItemsViewControllerInterfaceFile("",
                                                                                  RssFeedItemsViewController::kNibName,
                                                                                  buildRssFeedItemsViewController);

std::shared_ptr<RssFeedItemsViewController> RssFeedItemsViewController::create() {
    return std::make_shared<RssFeedItemsViewController>();
}

RssFeedItemsViewController::RssFeedItemsViewController() { outlet("tableView", tableView_); }

void RssFeedItemsViewController::setFeed(const std::string& feed) {
    if (feed == feed_) return;
    feed_ = feed;
    // An empty list is also what makes viewDidAppear load the new feed.
    stories_.clear();
}

// MARK: - Parsing (reading a document: RssFeedItemsViewControllerParsing.cpp)

RssFeedItemsViewController::ParseResult RssFeedItemsViewController::downloadAndParse(const std::string& url) {
    if (!InAppHtmlViewController::isLoadableAddress(url)) return {};
    platform::HttpRequest request;
    request.setURL(url);
    request.setTimeoutInterval(kFeedTimeout);
    request.setMaximumBodyLength(platform::ReplyLimits::kFeed);
    // Blocks the calling thread until the reply or the timeout, which is why the visible parse
    // calls this from the work queue.
    auto reply = platform::HttpClient::shared()->sendSynchronously(request);
    // A document that cannot be loaded gives no items and no parse error.
    if (reply.error || reply.response.statusCode() >= 400 || reply.response.body().empty()) return {};
    return parse(reply.response.body());
}

// Rewrites each item in place and removes none. A second pass leaves a link as it is: "a b"
// becomes "a%20b", and since the percent sign is among the kept characters it stays "a%20b".
void RssFeedItemsViewController::clearData() {
    for (auto& story : stories_) story = cleanedStory(story);
}

void RssFeedItemsViewController::parseXMLFileAtURL(const std::string& url) {
    parsing_ = true;
    // Each start takes a new number and the callback compares it with the latest. With starts 1
    // and 2 under way, result 1 finds 2 and is dropped, and parsing_ stays true until result 2
    // arrives.
    const auto generation = ++parseGeneration_;
    // The work holds the list weakly, so a list destroyed during the download is not touched
    // afterwards.
    std::weak_ptr<RssFeedItemsViewController> weak = self<RssFeedItemsViewController>();
    platform::WorkQueue::global().async<ParseResult>([url] { return downloadAndParse(url); },
                                                     [weak, generation, url](ParseResult result) {
                                                         auto list = weak.lock();
                                                         if (!list || generation != list->parseGeneration_) return;
                                                         list->parsing_ = false;
                                                         // The stored items are left alone here. With
                                                         // parsing_ already false, the next viewDidAppear can
                                                         // load the feed now set.
                                                         if (url != list->feed_) {  // another feed was chosen meanwhile
                                                             DataLayerHost::current()->hideWaitView();
                                                             return;
                                                         }
                                                         list->feedDidReceived(std::move(result));
                                                     });
}

void RssFeedItemsViewController::feedDidReceived(ParseResult result) {
    // An error does not discard the result: items completed before the parser stopped are still
    // stored and shown.
    if (result.error) parseErrorOccurred(*result.error);
    DataLayerHost::current()->hideWaitView();
    stories_ = std::move(result.stories);
    // Cleaning comes before the reload because the cells read their texts and the link to hash
    // straight from stories_.
    clearData();
    if (tableView_) tableView_->reloadData();
}

// Does not touch parsing_, parseGeneration_ or the table, so a caller that wants the rows redrawn
// has to reload them.
void RssFeedItemsViewController::parseXMLFileAtURLHidden(const std::string& url) {
    stories_.clear();
    auto result = downloadAndParse(url);
    if (result.error) parseErrorOccurred(*result.error);
    stories_ = std::move(result.stories);
    clearData();
}

void RssFeedItemsViewController::parseErrorOccurred(const platform::XMLError& error) {
    DataLayerHost::current()->hideWaitView();
    showParseErrorAlert(error);
}

void RssFeedItemsViewController::showParseErrorAlert(const platform::XMLError& error) {
    // Offline, viewDidAppear shows its own connection alert instead.
    if (!RequestFactory::internetConnectionStatus()) return;
    std::string message = kParseErrorMessage;
    // The message has to keep its "%i": without it find() gives npos and replace() throws. Code 76
    // gives "(Error code 76 )".
    message.replace(message.find("%i"), 2, std::to_string(error.code));
    DataLayerHost::current()->showPlainAlert(kParseErrorTitle, message, "OK");
}

// MARK: - View

void RssFeedItemsViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    tableView_ = Replacement::checkAndReplaceTableViewWithCorrectStyle(tableView_);
    tableView_->setDataSource(self<RssFeedItemsViewController>());
    tableView_->setDelegate(self<RssFeedItemsViewController>());
    tableView_->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());
    tableView_->setSectionHeaderHeight(0);
    tableView_->setSectionFooterHeight(0);
    tableView_->setRowHeight(kRowHeight);
    cellAccesoryImage_ = platform::Image::named(kAccessoryImage);
}

void RssFeedItemsViewController::viewDidAppear(bool animated) {
    CustomViewController::viewDidAppear(animated);
    // Coming back to a filled list keeps it, and a running parse is not started twice. A feed that
    // gave no items is requested again at each appearance.
    if (stories_.empty() && !parsing_) {
        DataLayerHost::current()->showWaitViewWithText(platform::localizedString("LOAD_WAIT"));
        parseXMLFileAtURL(feed_);
    }
    if (!RequestFactory::internetConnectionStatus())
        DataLayerHost::current()->showPlainAlert("", platform::localizedString("CONNECTION_CHECK"),
                                                 platform::localizedString("OK"));
}

// MARK: - Table

int RssFeedItemsViewController::numberOfRowsInSection(platform::TableView&, int) { return int(stories_.size()); }

std::shared_ptr<platform::TableViewCell> RssFeedItemsViewController::cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ContentCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = ContentCell::create(platform::TableViewCellStyle::Subtitle, kCellIdentifier);
        cell->forgetSharedPages();
    }
    if (auto navigation = navigationController()) cell->setNavigationController(navigation);
    // setFeed empties the items without reloading the table, so a row may be asked for that no
    // longer exists; its cell is returned unfilled.
    if (indexPath.row < 0 || indexPath.row >= int(stories_.size())) return cell;
    const auto& story = stories_[indexPath.row];
    cell->textLabel()->setText(platform::values::string(story, "title").value_or(""));
    cell->detailTextLabel()->setText(platform::values::string(story, "summary").value_or(""));
    const auto link = platform::values::string(story, "link").value_or("");
    // The hash has to be taken from the same stored link as in didSelectRowAtIndexPath, or the
    // read mark would not be found. Items with equal links share one mark.
    const bool read = DataStorage::sharedInstance()->checkNews(StringHash::hash(link));
    // Set in both cases, since a reused cell may still carry another row's badge.
    cell->setBadgeValue(read ? "" : platform::localizedString("NEW"));
    cell->imageView()->setImage(cellIconImage_);
    cell->setAccessoryView(platform::ImageView::create(cellAccesoryImage_));
    // The row is white across its whole width: the accessory stands on the row, not on the grey table.
    cell->setBackgroundColor(platform::Color::whiteColor());
    return cell;
}

void RssFeedItemsViewController::didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(stories_.size())) return;
    const auto link = platform::values::string(stories_[indexPath.row], "link").value_or("");
    // Marked before opening, whether or not the link then opens. The key comes from the stored
    // link, not from the stripped text handed to openURL.
    DataStorage::sharedInstance()->addReadedNews(StringHash::hash(link));
    // Opened through the application's allow-list of schemes; the row keeps its badge until drawn again.
    platform::Application::shared()->openURL(withoutCharacters(link, " \n\t"));
}
