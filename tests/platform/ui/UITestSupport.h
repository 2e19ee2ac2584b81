#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformTest.h"

// A controller that writes its life-cycle callbacks into a shared journal.
class JournalController : public platform::ViewController {
public:
    JournalController(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }

private:
    void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
};

// A key window of the main screen's size, shown, with the given root controller.
inline std::shared_ptr<platform::Window> showInKeyWindow(std::shared_ptr<platform::ViewController> root) {
    auto window = platform::Window::create();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    return window;
}
