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
    struct Step {
        std::string name;         // what the picture shows
        std::string screenClass;  // the class on top once the step is reached
        // The taps and swipes from the previous step's screen; false: not possible yet, try again.
        std::function<bool(TourActions&)> go;
        // Brands whose users can reach the step (empty: every brand).
        std::function<bool(const std::string& brand)> forBrand = {};
        // A further sign that the screen shows what the step is about (a row loaded, a page in view).
        std::function<bool(TourActions&)> ready = {};
    };

    static constexpr double kPollInterval = 0.1;
    static constexpr double kStepTimeLimit = 30;
    static constexpr double kSettleTime = 0.6;  // quiet time on the reached screen before its picture
    static constexpr const char* kContactSheet = "tour.png";

    // The steps in order (ScreenTourSteps.cpp). `user` and `password` are typed into the log-in screen.
    static std::vector<Step> steps(const std::string& user, const std::string& password);

    ScreenTour(std::string userName, std::string password, std::filesystem::path folder, std::string brand);

    void start();
    bool succeeded() const { return succeeded_; }
    const std::string& failure() const { return failure_; }
    // Pictures written, in step order.
    const std::vector<std::filesystem::path>& pictures() const { return pictures_; }

    // The file name of a step's picture: "07-ServicesViewController.png", and of what the drawn-screen check
    // found on it: "07-ServicesViewController.check.txt".
    static std::string pictureName(size_t number, const std::string& screenClass);
    static std::string checkName(size_t number, const std::string& screenClass);
    // Step numbers whose picture failed the drawn-screen check.
    const std::vector<size_t>& checkFailures() const { return checkFailures_; }
    // Draws the contact sheet: every picture as a thumbnail with its file name under it.
    static bool writeContactSheet(const std::vector<std::filesystem::path>& pictures, const std::filesystem::path& path);

private:
    enum class Phase { Acting, Waiting, Settling, Done };
    void tick();
    void fail(const std::string& why);
    void checkPicture(platform::Window& window, const platform::Image& picture, const Step& step,
                      const std::filesystem::path& path);
    void finish(bool succeeded);

    std::vector<Step> steps_;
    std::filesystem::path folder_;
    std::string brand_;
    std::shared_ptr<platform::Timer> timer_;
    size_t index_ = 0;     // the step under way
    size_t number_ = 0;    // its number among the steps of the brand
    Phase phase_ = Phase::Acting;
    double stepStartedAt_ = 0;
    double settleFrom_ = 0;
    bool succeeded_ = false;
    std::string failure_;
    std::vector<std::filesystem::path> pictures_;
    std::vector<size_t> checkFailures_;
};
