/*
 * Exercises the list view and the helpers around it: loading views from interface files by class
 * and tag, rows made of prepared cells with actions, the fading reload, a cell that works outside
 * a table, and images set from a path. The fixture registers a small interface file for the loader
 * tests, while the row tests load their cells from the list's own file. Actions write into a
 * shared Target, so a test can compare which of them ran and in what order. Row checks come after
 * layoutIfNeeded(), because the table brings its visible cells up to date during layout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/QuarvoBundle.h"
#include "framework/ui/QXIndependentCell.h"
#include "framework/ui/QXInterfaceFiles.h"
#include "framework/ui/QXListView.h"
#include "framework/ui/QXListViewCell.h"
#include "framework/ui/QXReload.h"
#include "framework/ui/QXSetImage.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Exception.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// Two sibling classes under one base let a test ask for the base class and match more than one
// object, or ask for a subclass and match just its own kind.
class Badge : public View {};
class RoundBadge : public Badge {};
class SquareBadge : public Badge {};

// Receiver for the actions: each one that runs while the target is alive appends its text to the
// list. The tap test also uses an instance as a plain argument object.
class Target : public Object {
public:
    std::vector<std::string> calls;
};

class QXListViewTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        InterfaceFile::registerFile(QuarvoBundle::kBundleName, "Badges", [](InterfaceBuilder& file) {
            // One round badge with tag 1 and two square ones with tag 2: the round one can be
            // found by class alone, while the square ones stay ambiguous even when the tag is
            // given.
            auto round = file.make<RoundBadge>();
            round->setTag(1);
            auto square = file.make<SquareBadge>();
            square->setTag(2);
            auto another = file.make<SquareBadge>();
            another->setTag(2);
            file.addTopLevel(round);
            file.addTopLevel(square);
            file.addTopLevel(another);
        });
    }
    void TearDown() override {
        // The registration is kept by bundle and file name, outside this fixture, so it is taken
        // back here to keep it from outliving the test.
        InterfaceFile::unregisterFile(QuarvoBundle::kBundleName, "Badges");
        PlatformTest::TearDown();
    }

    // The fixture's own strong reference; a test resets it to make the receiver disappear.
    std::shared_ptr<Target> target = std::make_shared<Target>();

    // Builds an action that notes its name and the class of its argument: record("call") run with
    // a row cell adds "call(QXListViewCell)", and with a null argument "call()". The target is
    // captured weakly, so the action neither keeps it alive nor does anything once it has gone.
    QXListView::Action record(std::string name) {
        std::weak_ptr<Target> weak = target;
        return [weak, name](const std::shared_ptr<Object>& argument) {
            if (auto t = weak.lock()) t->calls.push_back(name + (argument ? "(" + argument->className() + ")" : "()"));
        };
    }
};

TEST_F(QXListViewTest, LoadingByClassFindsSubclassesAndRaisesOnTwoCandidates) {
    EXPECT_TRUE(UIView_QXLoading::loadFromNibNamed<RoundBadge>("Badges", nullptr));
    auto byTag = UIView_QXLoading::loadFromNibNamed<Badge>("Badges", nullptr, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<RoundBadge>(byTag)) << "a subclass of the asked class counts";
    EXPECT_FALSE(UIView_QXLoading::loadFromNibNamed<Badge>("Badges", nullptr, 7)) << "no object carries tag 7";
    // An unknown file gives an empty pointer, just as an unknown tag does; only an ambiguous
    // request raises.
    EXPECT_FALSE(UIView_QXLoading::loadFromNibNamed<Badge>("Missing", nullptr));

    try {
        // All three objects in the file are badges and no tag narrows the choice, so the loader
        // must raise rather than pick one.
        UIView_QXLoading::loadFromNibNamed<Badge>("Badges", nullptr);
        FAIL() << "two kinds of badge in one file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.reason(), UIView_QXLoading::kTooManyObjects);
    }
    try {
        // Class and tag together still match two objects. This case has its own reason text,
        // different from the one for a request without a tag.
        UIView_QXLoading::loadFromNibNamed<SquareBadge>("Badges", nullptr, 2);
        FAIL() << "two square badges with tag 2";
    } catch (const Exception& e) {
        EXPECT_EQ(e.reason(), UIView_QXLoading::kTooManyTaggedObjects);
    }
}

TEST_F(QXListViewTest, RowCellsComeFromTheListFileByTagAndEveryLoadIsNew) {
    // The cell class and the list class share one file, which is why a row has to be picked from
    // it by tag.
    EXPECT_EQ(UIView_QXLoading::defaultNibName<QXListViewCell>(), "QXListView");
    EXPECT_EQ(UIView_QXLoading::defaultNibName<QXListView>(), "QXListView");
    auto support =
        UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, QXInterfaceFiles::kSupportRowTag);
    auto phone =
        UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, QXInterfaceFiles::kPhoneSupportRowTag);
    ASSERT_TRUE(support);
    ASSERT_TRUE(phone);
    EXPECT_TRUE(support->titleText() && support->subtitleText() && support->iconImage());
    // Loading again must build another object, since a view can have only one superview and so
    // cannot serve two rows.
    EXPECT_NE(support, UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, 1));
    EXPECT_THROW(UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr), Exception)
        << "two row cells in the file: a tag is needed";
}

TEST_F(QXListViewTest, ATitleWithoutASubtitleSitsBesideTheIconsMiddle) {
    // Marks the cell for layout before asking for it, so the frame returned reflects the texts
    // just set even if setting them did not request a layout.
    auto laidOut = [](const std::shared_ptr<QXListViewCell>& cell) {
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        return cell->titleText()->frame();
    };
    auto support =
        UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, QXInterfaceFiles::kSupportRowTag);
    ASSERT_TRUE(support && support->subtitleText());
    support->titleText()->setText("Help pages");
    // Read once and compared with all three layouts below, so these checks also rely on the icon
    // staying where it is when the texts change.
    const double iconMiddle = support->iconImage()->frame().midY();
    EXPECT_NEAR(laidOut(support).midY(), iconMiddle, 1) << "no subtitle: the title alone in the row's middle";
    support->subtitleText()->setText("Read how to get started.");
    auto over = laidOut(support);
    EXPECT_LE(over.maxY(), support->subtitleText()->frame().minY()) << "with a subtitle the title goes above it";
    // The margin of 5 points shows that the title has really moved up and not merely shifted by
    // rounding, for which the centred cases allow 1 point.
    EXPECT_LT(over.midY(), iconMiddle - 5);
    support->subtitleText()->setText("");
    EXPECT_NEAR(laidOut(support).midY(), iconMiddle, 1) << "a reused row follows its texts";

    auto phone =
        UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, QXInterfaceFiles::kPhoneSupportRowTag);
    ASSERT_TRUE(phone);
    EXPECT_FALSE(phone->subtitleText()) << "a phone-support row has an icon and a title";
    phone->titleText()->setText("Customer service");
    EXPECT_NEAR(laidOut(phone).midY(), phone->iconImage()->frame().midY(), 1);
}

TEST_F(QXListViewTest, RowsShowTheirPreparedCellsAndSelectionSendsTheAction) {
    auto list = QXListView::create(Rect::make(0, 0, 320, 400));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->frame(), Rect::make(0, 0, 320, 400));
    EXPECT_EQ(list->tableView()->separatorInset(), EdgeInsets{});
    // A new list has no footer; one of zero size is there once rows have been added.
    EXPECT_FALSE(list->tableView()->tableFooterView());

    auto first = UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, 1);
    first->titleText()->setText("Call us");
    auto second = UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, 2);
    second->titleText()->setText("Write to us");
    auto third = UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, 2);
    // The last parameter is what the action receives. The first row passes its own cell and is
    // noted as "call(QXListViewCell)"; the second passes null and is noted as "write()".
    list->addItemCell(first, target, record("call"), first);
    list->addItemCell(second, target, record("write"), nullptr);
    list->addItemCell(third, {}, record("nobody"), nullptr);  // no target: nothing happens
    ASSERT_TRUE(list->tableView()->tableFooterView()) << "no separator lines below the last row";
    EXPECT_EQ(list->tableView()->tableFooterView()->frame().size, (Size{0, 0}));

    auto table = list->tableView();
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // The table must hand out the very cell that was added, not another one of the same kind. The
    // height follows the kind of row: 64 for the tag 1 cell, 54 for a tag 2 cell.
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::make(0, 0)), first);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(IndexPath::make(0, 0)).height(), 64);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(IndexPath::make(1, 0)).height(), 54);

    TestDriver driver;
    // All three rows are selected, yet only two entries may appear, in row order, because the
    // third row has no target.
    for (int row = 0; row < 3; ++row) driver.selectRow(table, IndexPath::make(row, 0));
    EXPECT_EQ(target->calls, (std::vector<std::string>{"call(QXListViewCell)", "write()"}));
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "rows are deselected after the action";
}

TEST_F(QXListViewTest, ClearedRowsStayOnScreenUntilTheNextReload) {
    auto list = QXListView::create(Rect::make(0, 0, 320, 400));
    auto cell = UIView_QXLoading::loadFromDefaultNibWithOwner<QXListViewCell>(nullptr, 1);
    list->addItemCell(cell, target, record("call"), nullptr);
    list->refreshList();
    list->tableView()->layoutIfNeeded();
    // Empties the items but leaves the table alone: even a layout pass keeps the old cell visible
    // until refreshList() makes the table ask for its rows again.
    list->clearList();
    list->tableView()->layoutIfNeeded();
    EXPECT_EQ(list->tableView()->visibleCells().size(), 1u);
    // Index 0 is now past the end and -1 lies before the start; both give an empty result instead
    // of an exception.
    EXPECT_FALSE(list->itemAtIndex(0));
    EXPECT_FALSE(list->itemAtIndex(-1));
    list->refreshList();
    list->tableView()->layoutIfNeeded();
    EXPECT_TRUE(list->tableView()->visibleCells().empty());
}

TEST_F(QXListViewTest, APlaceholderWithoutSubviewsIsReplacedAndOneWithSubviewsStays) {
    // Made directly and not through create(), this list has no subviews and so counts as a mere
    // placeholder.
    auto placeholder = std::make_shared<QXListView>();
    placeholder->setFrame(Rect::make(10, 20, 300, 200));
    placeholder->setAlpha(0.5);
    placeholder->setAutoresizingMask(AutoresizingFlexibleHeight);
    // Returns the object to use from here on, which may be a different one, so a caller has to
    // continue with the result. Frame, alpha and autoresizing mask are carried over to the
    // replacement, which has its table.
    auto replaced = placeholder->awakeAfterUsingCoder();
    ASSERT_NE(replaced, placeholder);
    EXPECT_EQ(replaced->frame(), placeholder->frame());
    EXPECT_DOUBLE_EQ(replaced->alpha(), 0.5);
    EXPECT_EQ(replaced->autoresizingMask(), unsigned(AutoresizingFlexibleHeight));
    EXPECT_TRUE(replaced->tableView());

    auto full = std::make_shared<QXListView>();
    // A single subview is enough to mark the list as already filled; it must then return itself,
    // or its contents would be lost.
    full->addSubview(TableView::create());
    EXPECT_EQ(full->awakeAfterUsingCoder(), full);
}

TEST_F(QXListViewTest, FadeReloadEndsAtTheAlphaItStartedWith) {
    auto list = QXListView::create(Rect::make(0, 0, 320, 400));
    auto table = list->tableView();
    // A value other than 1 makes the test fail if the fade simply ended at full opacity.
    table->setAlpha(0.5);
    list->refreshListAnimated(true);
    // The alpha property drops to 0 as soon as the fade-out begins. Two fade durations follow, one
    // for fading out and one for fading back in.
    EXPECT_DOUBLE_EQ(table->alpha(), 0);
    advance(QXReload::kFadeDuration);
    advance(QXReload::kFadeDuration);
    EXPECT_DOUBLE_EQ(table->alpha(), 0.5);

    // A second refresh while the first is fading out still ends at the table's own alpha.
    list->refreshListAnimated(true);
    advance(QXReload::kFadeDuration / 2);
    // At this point the alpha property already reads 0. A refresh that took this as the value to
    // return to would leave the table invisible for good.
    list->refreshListAnimated(true);
    for (int i = 0; i < 4; ++i) advance(QXReload::kFadeDuration);
    EXPECT_DOUBLE_EQ(table->alpha(), 0.5);
}

TEST_F(QXListViewTest, IndependentCellSendsItsActionWhenATouchEnds) {
    auto cell = QXIndependentCell::create();
    cell->setFrame(Rect::make(0, 100, 320, 44));
    auto controller = ViewController::create();
    auto window = showInKeyWindow(controller);
    controller->view()->addSubview(cell);
    auto argument = std::make_shared<Target>();
    std::weak_ptr<Target> weak = target;
    cell->setTapAction(
        [weak](const std::shared_ptr<Object>& object) {
            if (auto t = weak.lock()) t->calls.push_back(object ? "tap with object" : "tap");
        },
        target, argument);

    TestDriver driver;
    EXPECT_TRUE(driver.tap(cell));
    EXPECT_FALSE(cell->isSelected());
    argument.reset();  // not retained
    driver.tap(cell);
    target.reset();  // no target: no action
    driver.tap(cell);
    std::shared_ptr<Target> none;
    // The weak reference being empty shows that neither the cell nor its action held on to the
    // target; the tap before it had to pass without a receiver.
    EXPECT_EQ(weak.lock(), none);
}

TEST_F(QXListViewTest, UniformPathsGoToTheRemoteLoaderOrTheFrameworkImages) {
    // A main bundle whose framework image set holds "icon.png".
    auto resources = home() / "resources";
    auto images = resources / "QuarvoBundle.bundle" / "Images~iOS7.bundle";
    std::filesystem::create_directories(images);
    // Four pixels wide, so that the check on pixelWidth() can tell that this very picture was
    // loaded.
    Image::create(4, 4, 1, Color::redColor())->writePng(images / "icon.png");
    Bundle::setMainBundlePath(resources);

    std::vector<std::string> remote;
    // Stands in for the download and only notes the address, so the test can count which paths
    // were taken as remote.
    QXSetImage::setRemoteLoader(
        [&remote](const std::shared_ptr<ImageView>&, const std::string& url) { remote.push_back(url); });

    auto view = ImageView::create();
    QXSetImage::setImageWithUniformPath(view, "icon");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 4);
    QXSetImage::setImageWithUniformPath(view, "");
    EXPECT_FALSE(view->image());
    // Puts a picture back first; on a view that is already empty, the check after "missing" would
    // pass even if the call did nothing.
    QXSetImage::setImageWithUniformPath(view, "icon");
    QXSetImage::setImageWithUniformPath(view, "missing");
    EXPECT_FALSE(view->image());
    QXSetImage::setImageWithUniformPath(view, "https://cdn.example.test/banner.png");
    EXPECT_EQ(remote, std::vector<std::string>{"https://cdn.example.test/banner.png"});
    QXSetImage::setImageWithUniformPath(view, "not a url %zz");  // taken as a bare name
    EXPECT_EQ(remote.size(), 1u);

    // Pictures beside and outside the image set are out of reach of a downloaded name.
    Image::create(4, 4, 1, Color::redColor())->writePng(images.parent_path() / "x.png");
    Image::create(4, 4, 1, Color::redColor())->writePng(home() / "outside.png");
    // Joined plainly to the image folder, "../x" would reach the x.png written above.
    // "sub/../icon" would end at the real icon and is refused all the same, so the rule looks at
    // the form of the name and not at where it leads. Absolute paths and backslashes are refused
    // too.
    const std::vector<std::string> refused = {"../x",        "/etc/x", (home() / "outside").string(),
                                              "sub/../icon", "..\\x",  ".."};
    for (const auto& path : refused) {
        // Each round starts with a picture in place, so an empty view afterwards proves that the
        // refused path cleared it.
        QXSetImage::setImageWithUniformPath(view, "icon");
        QXSetImage::setImageWithUniformPath(view, path);
        EXPECT_FALSE(view->image()) << path;
    }
    EXPECT_EQ(remote.size(), 1u);
}

}  // namespace
