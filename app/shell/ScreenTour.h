#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TestDriver.h"

class OverviewCell;

namespace platform {
class Image;
class ScrollView;
class TableView;
class TableViewCell;
class View;
class ViewController;
class Window;
}  // namespace platform

// What a tour step can do to the running application: the taps and swipes of a person, through the UI test
// driver, plus the look-ups the steps need to find their way. Every action answers whether it was done; an
// action that cannot be done yet (a row not loaded, a screen still moving) answers false and the step tries
// again on the next tick.
class TourActions {
public:
    explicit TourActions(platform::TestDriver& driver) : driver_(driver) {}

    platform::TestDriver& driver() { return driver_; }

    // The screen a person sees: the presented screen, the menu while it is open, else the front screen, down
    // through navigation controllers to their top.
    static std::shared_ptr<platform::ViewController> topScreen();
    static std::string topScreenClass();
    static bool menuIsOpen();
    // The view that the screen on top should fill the window with (its navigation controller's, when it has one);
    // none while the menu is open or for a pop-over, which show the screen behind on purpose.
    static std::shared_ptr<platform::View> screenView();

    bool tapIdentifier(const std::string& identifier);
    bool tapText(const std::string& text);
    // Taps a view the step found itself (a screen's button outlet, a header).
    bool tapView(const std::shared_ptr<platform::View>& view);
    // The back button of the top screen's navigation bar.
    bool back();
    // Goes back until a screen of that class is on top (true when it is).
    bool backTo(const std::string& screenClass);
    // Opens the side menu with the front screen's menu button (nothing when it is open).
    bool openMenu();
    // Opens the side menu and taps the row that shows `text`, scrolling the menu down to find it.
    bool menuRow(const std::string& text);
    // A row showing `text` in `table` (or in a table of the top screen when none is given): taps it.
    bool rowWithText(const std::string& text, std::shared_ptr<platform::TableView> table = nullptr);
    // The first row in view whose cell matches.
    bool rowWhere(const std::function<bool(platform::TableViewCell&)>& matches,
                  std::shared_ptr<platform::TableView> table = nullptr);
    // The tables of the top screen's view, in tree order.
    static std::vector<std::shared_ptr<platform::TableView>> tablesOnTop();
    // The row of the side menu whose cell is of that class (the banner row has no text).
    bool menuRowOfClass(const std::string& cellClass);
    // The row at `path` of the visible table with that accessibility identifier (or the first visible table).
    bool row(const std::string& tableIdentifier, platform::IndexPath path);
    // The overview page in view, its table, and a row of it.
    std::shared_ptr<OverviewCell> overviewPage();
    int overviewPageIndex();
    bool overviewRow(platform::IndexPath path);
    // Swipes the overview's pages until page `index` is in view.
    bool overviewToPage(int index);

private:
    platform::TestDriver& driver_;
};

// `selfservice --tour DIR`: logs in through the log-in screen as a person would, then walks every screen a
// person can reach by taps and swipes, step by step (the table in ScreenTourSteps.cpp), writing one PNG per step
// ("NN-ScreenClass.png") and a contact sheet of them all ("tour.png") into DIR. Each step acts from the screen
// the previous one left and is reached when its screen class is on top and the application is idle; a step
// that is not reached within its time ends the tour with its number and name. Steps of another brand are
// left out (the brand decides which menu rows exist). Each picture is read by the drawn-screen check
// (platform/ui/DrawnScreenCheck) with the window's view tree; its findings go beside the picture
// ("NN-ScreenClass.check.txt"), and a tour with findings fails once every step's picture is written.
class ScreenTour {
public:
    // The most screenfuls pictured of one screen.
    static constexpr int kMaxScreenfuls = 8;
    // Who takes the tour: the brand (its name as the brand list has it, "Varko DK") and the demo user who logs in.
    struct Tourist {
        std::string brand;
        std::string user;
        // The start found a store damaged and replaced it (the program was started on a damaged store file): the
        // tour first shows the alert that tells of it.
        bool storeReset = false;
    };
    struct Step {
        std::string name;         // what the picture shows
        std::string screenClass;  // the class on top once the step is reached
        // The taps and swipes from the previous step's screen; false: not possible yet, try again.
        std::function<bool(TourActions&)> go;
        // Whether the brand and the user can reach the step (empty: everyone): the brand decides which menu rows
        // exist, the user's numbers which pages and rows the overview has.
        std::function<bool(const Tourist&)> forWhom = {};
        // A further sign that the screen shows what the step is about (a row loaded, a page in view).
        std::function<bool(TourActions&)> ready = {};
        // A text of the alert that the step shows over its screen (its title or its message; several separated
        // by "|"); the next step's taps answer it. An alert that no step expects ends the tour.
        std::string alert = {};
        // How many screenfuls of a screen taller than the window are pictured (down to its end, at most).
        int screenfuls = kMaxScreenfuls;
    };

    // The demo users of the sandbox whom the tour knows (sandbox/demo/accounts.json): the owner of three numbers,
    // a user who shares one of them, a user whose numbers are refused, and the owner of the numbers that stress
    // the layout (the longest texts and largest figures the back end may send).
    struct DemoUser {
        const char* user;
        const char* password;
    };
    static constexpr DemoUser kOwner{"4520000001", "demo-owner-1"};
    static constexpr DemoUser kSharingUser{"4520000003", "demo-user-2"};
    static constexpr DemoUser kRefusedUser{"4520000004", "demo-user-3"};
    static constexpr DemoUser kStressOwner{"4520000010", "demo-stress-4"};

    static constexpr double kPollInterval = 0.1;
    static constexpr double kStepTimeLimit = 30;
    static constexpr double kSettleTime = 0.6;  // quiet time on the reached screen before its picture
    static constexpr const char* kContactSheet = "tour.png";

    // The steps in order (ScreenTourSteps.cpp). `user` and `password` are typed into the log-in screen.
    static std::vector<Step> steps(const std::string& user, const std::string& password);
    // The steps that `tourist` takes, in order.
    static std::vector<Step> stepsOf(const Tourist& tourist, const std::string& password);

    ScreenTour(std::string userName, std::string password, std::filesystem::path folder, std::string brand);

    void start();
    bool succeeded() const { return succeeded_; }
    const std::string& failure() const { return failure_; }
    // Pictures written, in step order.
    const std::vector<std::filesystem::path>& pictures() const { return pictures_; }

    // The file name of a step's picture: "07-ServicesViewController.png", and of what the drawn-screen check
    // found on it: "07-ServicesViewController.check.txt". A screen taller than the window is pictured a screenful
    // at a time down to its end: the further screenfuls are "07-ServicesViewController-2.png" and on.
    static std::string pictureName(size_t number, const std::string& screenClass, int screenful = 1);
    static std::string checkName(size_t number, const std::string& screenClass, int screenful = 1);

    // Whether what `view` shows is still on its way to where it rests, so that a picture taken now would show
    // a passing state: a page fetched, or read and laid out on its worker (an empty page), or a ring still
    // filling to its share (the overview's quotas fill theirs over a second after a delay, longer than the quiet
    // time). Hidden views do not count.
    static bool stillComing(const platform::View& view);

    // Step numbers whose picture failed the drawn-screen check.
    const std::vector<size_t>& checkFailures() const { return checkFailures_; }
    // Draws the contact sheet: every picture as a thumbnail with its file name under it.
    static bool writeContactSheet(const std::vector<std::filesystem::path>& pictures,
                                  const std::filesystem::path& path);

private:
    enum class Phase { Acting, Waiting, Settling, Done };
    void tick();
    void fail(const std::string& why);
    void checkPicture(platform::Window& window, const platform::Image& picture, const Step& step,
                      const std::filesystem::path& path);
    void finish(bool succeeded);

    std::vector<Step> steps_;
    std::string user_;
    std::filesystem::path folder_;
    std::string brand_;
    bool storeReset_ = false;    // the launch replaced a damaged store
    std::string answeredAlert_;  // the alert of the step pictured last, which the step under way answers
    int screenful_ = 1;          // of the step under way
    // The view scrolled down for the further screenfuls, and where it was before: put back once the step ends.
    std::shared_ptr<platform::ScrollView> scrolled_;
    double scrolledFrom_ = 0;
    std::shared_ptr<platform::Timer> timer_;
    size_t index_ = 0;   // the step under way
    size_t number_ = 0;  // its number among the steps of the brand
    Phase phase_ = Phase::Acting;
    double stepStartedAt_ = 0;
    double settleFrom_ = 0;
    bool succeeded_ = false;
    std::string failure_;
    std::vector<std::filesystem::path> pictures_;
    std::vector<size_t> checkFailures_;
};
