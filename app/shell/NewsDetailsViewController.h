#pragma once
#include <memory>

#include "platform/ui/ViewController.h"

class Link;

// The shared news-item page, built once at launch. A stand-in with what the application shell uses of it;
// the account screens replace it with the full page.
class NewsDetailsViewController : public platform::ViewController {
public:
    static std::shared_ptr<NewsDetailsViewController> create();

    // False (and ERROR_ELEMENT_NOT_FOUND through the alert queue) when the link has neither an address nor
    // a description; true when it can be shown.
    bool configNews(const std::shared_ptr<Link>& link);
    std::shared_ptr<Link> news() const { return news_; }

private:
    std::shared_ptr<Link> news_;
};
