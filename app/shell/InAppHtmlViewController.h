#pragma once
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

// The shared in-app web page, built once at launch. A stand-in with what the application shell uses of it:
// the address it shows. The account screens replace it with the full page.
class InAppHtmlViewController : public platform::ViewController {
public:
    static std::shared_ptr<InAppHtmlViewController> create();

    const std::string& url() const { return url_; }
    // Stores the address and shows the wait overlay with LOAD_WAIT while the page loads.
    void setUrl(const std::string& url);

private:
    std::string url_;
};
