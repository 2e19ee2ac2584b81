/*
 * Tests the invoice details screen, from the tap on a list row down to the texts, colours and
 * heights of its block of title and value pairs. The fixture pins locale, time zone, currency,
 * date format and clock, because the formatted texts and the late or open state depend on them.
 * Invoices are built from string fields and attached to the fixture's current subscription, the
 * same one the list screen is given. Some tests go through the list and the navigation stack,
 * while others fill a single block or row directly and then refill it, so that leftovers of an
 * earlier invoice would show.
 */
#include "app/account/BaseDynamicCell.h"
#include "app/account/BillCell.h"
#include "app/account/BillPayedCell.h"
#include "app/account/InvoiceDetailsViewController.h"
#include "app/account/InvoicesViewController.h"
#include "app/look/SelfServiceColors.h"
#include "app/overview/ScreenInputs.h"
#include "data/Info.h"
#include "data/Invoice.h"
#include "data/SelfServiceFormatting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Renderer.h"
#include "tests/app/account/AccountTestSupport.h"

#include <cmath>
#include <filesystem>

using namespace platform;

namespace {

// The fixture's clock stands here, so a due date of 14 March has passed and one of 16 March is
// still to come.
constexpr double kMarch15th2015 = 1426377600;  // 2015-03-15 00:00 UTC

// Defaults describe an open invoice due five days after the fixture's clock. Tests override single
// members with designated initializers, which must follow the declaration order. An empty string
// stands for a value the invoice does not have.
struct Fields {
    const char* date = "2015-03-01+00:00";
    const char* due = "2015-03-20+00:00";
    const char* payed = "false";
    const char* subTotal = "80";
    const char* vat = "20";
    const char* total = "100";
};

class InvoiceDetailsTest : public AccountTest {
protected:
    // The base set-up runs first because the clock, the context and the subscription used below
    // come from it. The date format set here is what turns "2015-03-01+00:00" into the
    // "01.03.2015" expected further down.
    void SetUp() override {
        AccountTest::SetUp();
        Locale::setCurrent(Locale("en_US"));
        TimeZone::setCurrent(TimeZone("UTC"));
        UserDefaults::standard()->setString("CURRENCY", "kr");
        UserDefaults::standard()->setString("DATE_FORMAT", "dd.MM.yyyy");
        clock().set(kMarch15th2015);
        mine = subscription("4520000009");
        mine->setName("Max 50 GB");
        auto person = context()->insertNewObject<Info>(Info::kEntityName);
        person->setName("Ada Lindqvist");
        mine->setUser(person);
    }

    // Inserts the invoice into the context and ties it to whatever subscription the fixture holds
    // at that moment. It does not save; a test that needs a saved state does that itself.
    std::shared_ptr<Invoice> invoice(const Fields& f) {
        auto i = context()->insertNewObject<Invoice>(Invoice::kEntityName);
        i->setInvoiceDate(std::string(f.date));
        i->setDueDate(std::string(f.due));
        i->setPayed(std::string(f.payed));
        i->setSubTotal(std::string(f.subTotal));
        i->setVat(std::string(f.vat));
        i->setTotal(std::string(f.total));
        i->setSubscription(mine);
        return i;
    }

    // The titles of the visible pairs, top to bottom, as keys.
    static std::vector<std::string> visiblePairs(const BillCell& block) {
        // Entry i names the pair at index i of the block's title and value labels, so the order
        // here must match the block's. The loop below reads keys[i] for every title label, so a
        // block with more than nine would read past the end.
        const char* keys[] = {"SUBSCRIPTION_USER",
                              "CONTACT_PHONE",
                              "SUBSCRIPTION",
                              "INVOICE_CREATION_DATE",
                              "INVOICE_EXPIRATION_DATE",
                              "INVOICE_STATUS",
                              "TOTAL_WITHOUT_TAXES",
                              "TAXES",
                              "TOTAL"};
        std::vector<std::pair<double, std::string>> shown;
        for (size_t i = 0; i < block.titleLabels().size(); ++i) {
            const auto& title = block.titleLabels()[i];
            // A title and its value must hide together and share the same top edge. Otherwise a
            // value could stay behind alone or slide next to another title.
            EXPECT_EQ(title->isHidden(), block.valueLabels()[i]->isHidden()) << keys[i];
            EXPECT_EQ(title->frame().origin.y, block.valueLabels()[i]->frame().origin.y) << keys[i];
            if (!title->isHidden()) shown.emplace_back(title->frame().origin.y, keys[i]);
        }
        // Pairs compare by vertical position first, so the result is the order on screen rather
        // than the order of the label array. Two titles at the same height would fall back to the
        // alphabetical order of their keys.
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> out;
        for (auto& s : shown) out.push_back(s.second);
        return out;
    }
    // Expected amounts go through the same formatter the app offers, so the tests compare which
    // amount is shown and do not spell out the currency format.
    static std::string money(const std::string& amount) {
        return SelfServiceFormatting::stringToCurrencyString(amount, true);
    }

    // The subscription is handed over before the screen is hosted, so it is in place when the view
    // first appears. The check is an EXPECT because a fatal ASSERT cannot be used in a function
    // that returns a value.
    std::shared_ptr<InvoicesViewController> openList() {
        auto screen =
            std::dynamic_pointer_cast<InvoicesViewController>(ScreenInputs::screenNamed("InvoicesViewController"));
        EXPECT_TRUE(screen);
        ScreenInputs::giveSubscription(screen, mine);
        host(screen);
        return screen;
    }
    // Taps an invoice row of the list and lets the push end.
    void tapInvoice(InvoicesViewController& list, int row) {
        // Rows count from 0 within the bills section. A failed ASSERT leaves this helper but not
        // the calling test, so callers check for themselves which screen ended up on top.
        ASSERT_TRUE(TestDriver(window).selectRow(list.tableView(), {InvoicesViewController::Bills, row}));
        advance(1);
        runUntilIdle();
    }

    // Creates the folder when it is missing and accepts one that already exists. The name
    // "demo-owner" becomes "demo-owner.png" inside it.
    static std::filesystem::path artifactPath(const std::string& name) {
        auto dir = testsupport::artifactsFolder() / "InvoiceDetailsViewController";
        std::filesystem::create_directories(dir);
        return dir / (name + ".png");
    }

    // Subscription used by both invoice() and openList(). A test that wants another one must
    // replace it before calling either.
    std::shared_ptr<Subscription> mine;
};

TEST_F(InvoiceDetailsTest, DemoOwnersInvoiceOpensFromTheListWithItsValues) {
    auto owner = logIn();
    ASSERT_TRUE(owner);
    ASSERT_FALSE(owner->invoices().empty());
    // Replaces the fixture's subscription before the list opens, since openList() passes on
    // whatever is held here.
    mine = owner;
    auto list = openList();
    ASSERT_GT(list->numOldBills(), 0);
    // Taken before the tap so that the details screen can be compared with the very object behind
    // row 0.
    const auto newest = list->invoicesArray()[0];
    tapInvoice(*list, 0);

    auto details = std::dynamic_pointer_cast<InvoiceDetailsViewController>(navigation->topViewController());
    ASSERT_TRUE(details);
    EXPECT_EQ(details, list->detailsViewController());
    EXPECT_EQ(details->invoice(), newest);
    EXPECT_EQ(details->title(), "");
    auto block = details->billCell();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->nameLabel()->text(), "Ada Lindqvist");
    EXPECT_EQ(block->numberLabel()->text(), SelfServiceFormatting::formatPhoneNumber(kOwner));
    EXPECT_EQ(block->varkoLabel()->text(), SelfServiceFormatting::packageNameForSubscription(owner));
    EXPECT_EQ(block->totalValueLabel()->text(), money(newest->Total().value_or("")));
    EXPECT_EQ(block->totalWithoutTaxesValueLabel()->text(), money(newest->SubTotal().value_or("")));
    EXPECT_EQ(block->taxesValueLabel()->text(), money(newest->Vat().value_or("")));
    // The parsed date is optional, so it is asserted before the next check dereferences it.
    const auto invoiceDate = SelfServiceFormatting::dateFromSelfServiceString(newest->InvoiceDate());
    ASSERT_TRUE(invoiceDate);
    EXPECT_EQ(block->invCreationValueLabel()->text(),
              SelfServiceFormatting::selfServiceFormattedStringFromDate(*invoiceDate));
    // The newest demo invoice is open and due in two days.
    EXPECT_EQ(block->invStatusValueLabel()->text(), localizedString("NOT_PAYED", ""));
    EXPECT_EQ(block->invStatusValueLabel()->textColor(), Color::redColor());
    EXPECT_EQ(block->nameTitleLabel()->text(), localizedString("SUBSCRIPTION_USER", ""));
    // The comparison above would also hold if both sides were the bare key; this shows that the
    // key has a real translation.
    EXPECT_NE(localizedString("SUBSCRIPTION_USER", ""), "SUBSCRIPTION_USER");

    // The block is the table's middle section and as high as its nine pairs.
    auto table = details->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0}), block);
    // Nine visible pairs give 10 + 9 * 28 = 262.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 262);
    EXPECT_TRUE(TestDriver(window).findByText("Ada Lindqvist"));
    ASSERT_TRUE(Renderer::writePng(*window, artifactPath("demo-owner")));

    // Back to the list and into an older, paid invoice: the same screen shows it.
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    tapInvoice(*list, 1);
    // Both the details screen and the block fetched for the first invoice are still in use, so the
    // checks below read the old pointers and must find the new invoice's values.
    EXPECT_EQ(navigation->topViewController(), details);
    EXPECT_EQ(block->invStatusValueLabel()->text(), localizedString("PAYED", ""));
    EXPECT_EQ(block->invStatusValueLabel()->textColor(), SelfServiceColors::selfServiceTurquoiseColor());
    EXPECT_EQ(block->totalValueLabel()->text(), money(list->invoicesArray()[1]->Total().value_or("")));
}

TEST_F(InvoiceDetailsTest, PairsShownByBrandAndInvoiceStackFromTheTop) {
    struct Case {
        const char* brand;
        Fields fields;
        std::vector<std::string> pairs;
    };
    // With both dates present, the two brands differ by the payment status: it is expected for
    // Varko and in none of the Ruvesa cases.
    const std::vector<std::string> all = {"SUBSCRIPTION_USER",
                                          "CONTACT_PHONE",
                                          "SUBSCRIPTION",
                                          "INVOICE_CREATION_DATE",
                                          "INVOICE_EXPIRATION_DATE",
                                          "INVOICE_STATUS",
                                          "TOTAL_WITHOUT_TAXES",
                                          "TAXES",
                                          "TOTAL"};
    // The order matters because the block is reused. The second case hides the net amount and the
    // third must bring it back; the fourth hides both dates, and the last two bring them back one
    // at a time.
    const Case cases[] = {
        {"Varko", {}, all},
        {"Varko",
         {.subTotal = ""},
         {"SUBSCRIPTION_USER", "CONTACT_PHONE", "SUBSCRIPTION", "INVOICE_CREATION_DATE", "INVOICE_EXPIRATION_DATE",
          "INVOICE_STATUS", "TAXES", "TOTAL"}},
        // Without dates the pairs stay for other brands, with empty values.
        {"Varko",
         {.date = "", .due = "", .vat = ""},
         {"SUBSCRIPTION_USER", "CONTACT_PHONE", "SUBSCRIPTION", "INVOICE_CREATION_DATE", "INVOICE_EXPIRATION_DATE",
          "INVOICE_STATUS", "TOTAL_WITHOUT_TAXES", "TOTAL"}},
        {"Ruvesa",
         {.date = "", .due = ""},
         {"SUBSCRIPTION_USER", "CONTACT_PHONE", "SUBSCRIPTION", "TOTAL_WITHOUT_TAXES", "TAXES", "TOTAL"}},
        {"Ruvesa",
         {.due = ""},
         {"SUBSCRIPTION_USER", "CONTACT_PHONE", "SUBSCRIPTION", "INVOICE_CREATION_DATE", "TOTAL_WITHOUT_TAXES", "TAXES",
          "TOTAL"}},
        {"Ruvesa",
         {},
         {"SUBSCRIPTION_USER", "CONTACT_PHONE", "SUBSCRIPTION", "INVOICE_CREATION_DATE", "INVOICE_EXPIRATION_DATE",
          "TOTAL_WITHOUT_TAXES", "TAXES", "TOTAL"}},
    };
    // One block for all cases, as one details screen serves a whole list.
    auto block = BillCell::cell();
    ASSERT_TRUE(block);
    // Nine labels are asserted up front because visiblePairs() indexes a table of nine keys.
    ASSERT_EQ(block->titleLabels().size(), 9u);
    ASSERT_EQ(block->valueLabels().size(), 9u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.brand) + " " + std::to_string(c.pairs.size()));
        // The brand is set before the invoice is, because the set of visible pairs is worked out
        // from both.
        UserDefaults::standard()->setString("BRAND_NAME", c.brand);
        block->setInvoice(invoice(c.fields));
        EXPECT_EQ(visiblePairs(*block), c.pairs);
        // 10 above the first title, then each visible title's height (20) and 8.
        EXPECT_EQ(block->cellHeight(), 10 + 28.0 * c.pairs.size());
        EXPECT_EQ(block->titleLabels()[0]->frame().origin.y, 10);
    }
    // Titles stack by their own height.
    UserDefaults::standard()->setString("BRAND_NAME", "Varko");
    // Makes the first title 44 high instead of 20. The second title then starts at 10 + 44 + 8 =
    // 62, and the eight remaining pairs bring the block to 62 + 224 = 286. Filling the block again
    // must respect the changed height rather than reset it.
    auto frame = block->titleLabels()[0]->frame();
    frame.size.height = 44;
    block->titleLabels()[0]->setFrame(frame);
    block->setInvoice(invoice({}));
    EXPECT_EQ(block->titleLabels()[1]->frame().origin.y, 10 + 44 + 8);
    EXPECT_EQ(block->cellHeight(), 10 + 44 + 8 + 28.0 * 8);
}

// The clock stands at 15 March. An unpaid invoice due on the 14th is late and one due on the 16th
// is merely open, both in red. A paid invoice counts as paid even when its due date has passed,
// and a due date that cannot be read never makes an invoice late.
TEST_F(InvoiceDetailsTest, PaymentStateAndDatesOfTheBlock) {
    struct Case {
        Fields fields;
        const char* state;
        Color color;
    };
    const Case cases[] = {
        {{.due = "2015-03-14+00:00"}, "LATE", Color::redColor()},
        {{.due = "2015-03-16+00:00"}, "NOT_PAYED", Color::redColor()},
        {{.due = "2015-03-14+00:00", .payed = "true"}, "PAYED", SelfServiceColors::selfServiceTurquoiseColor()},
        {{.due = "someday"}, "NOT_PAYED", Color::redColor()},
    };
    auto block = BillCell::cell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state + std::string(" ") + c.fields.due);
        block->setInvoice(invoice(c.fields));
        EXPECT_EQ(block->invStatusValueLabel()->text(), localizedString(c.state, ""));
        EXPECT_EQ(block->invStatusValueLabel()->textColor(), c.color);
    }
    // The block still holds the last case here, so these two checks are about the invoice due
    // "someday": its creation date is the default 1 March.
    EXPECT_EQ(block->invCreationValueLabel()->text(), "01.03.2015");
    EXPECT_EQ(block->invExpirationValueLabel()->text(), "");  // "someday" does not read
}

// A block or invoice row filled for one invoice and then for one with empty fields keeps nothing of the first.
TEST_F(InvoiceDetailsTest, ReusedBlockAndRowKeepNothingOfThePreviousInvoice) {
    // Paid although past its due date, so the block turns turquoise and a colour left over from it
    // would be noticed.
    const Fields full{.due = "2015-03-14+00:00", .payed = "true"};
    // An empty paid flag counts as not paid, and an empty due date cannot be late, so the state
    // falls back to open.
    const Fields empty{.date = "", .due = "", .payed = "", .subTotal = "", .vat = "", .total = ""};

    auto block = BillCell::cell();
    block->setInvoice(invoice(full));
    ASSERT_EQ(block->invStatusValueLabel()->textColor(), SelfServiceColors::selfServiceTurquoiseColor());
    block->setInvoice(invoice(empty));
    EXPECT_EQ(block->invCreationValueLabel()->text(), "");
    EXPECT_EQ(block->invExpirationValueLabel()->text(), "");
    // An empty total is the zero amount, never the previous invoice's.
    EXPECT_EQ(block->totalValueLabel()->text(), money("0"));
    EXPECT_EQ(block->invStatusValueLabel()->text(), localizedString("NOT_PAYED", ""));
    EXPECT_EQ(block->invStatusValueLabel()->textColor(), Color::redColor());

    auto row = BillPayedCell::cell();
    row->setInvoice(invoice(full));
    ASSERT_EQ(row->billDateValueLabel()->text(), "01.03.2015");
    row->setInvoice(invoice(empty));
    EXPECT_EQ(row->billDateValueLabel()->text(), "");
    // The list row leaves an empty total blank, unlike the block, which shows the zero amount.
    EXPECT_EQ(row->totalValueLabel()->text(), "");
    EXPECT_EQ(row->payedValueLabel()->textColor(), Color::redColor());
    // A late invoice after a paid one takes its own colour.
    row->setInvoice(invoice(full));
    row->setInvoice(invoice({.due = "2015-03-14+00:00"}));
    EXPECT_EQ(row->payedValueLabel()->text(), localizedString("LATE", ""));
    EXPECT_EQ(row->payedValueLabel()->textColor(), Color::redColor());
}

TEST_F(InvoiceDetailsTest, InvoiceDeletedBeforeDisplayClearsTheBlock) {
    // This first invoice is opened and shown so that the block holds real values. Without that,
    // empty labels at the end would prove nothing.
    invoice({.date = "2015-02-01+00:00", .total = "55"});
    auto list = openList();
    tapInvoice(*list, 0);
    auto details = list->detailsViewController();
    ASSERT_EQ(navigation->topViewController(), details);
    auto block = details->billCell();
    ASSERT_EQ(block->totalValueLabel()->text(), money("55"));
    navigation->popViewControllerAnimated(false);
    runUntilIdle();

    // The list hands over an invoice that a refresh removes before the screen shows it.
    auto doomed = invoice({.date = "2015-03-01+00:00", .total = "77"});
    // The screen gets the invoice while it is off the stack. Deleting and saving happen before the
    // push, so the appearing screen has to cope with an object that is already gone from the
    // storage. The local pointer keeps the object itself alive meanwhile.
    details->setInvoice(doomed);
    ASSERT_TRUE(context()->deleteObject(doomed));
    storage()->saveContext();
    push(details);
    EXPECT_EQ(navigation->topViewController(), details);
    for (auto& label : {block->invCreationValueLabel(), block->invExpirationValueLabel(), block->invStatusValueLabel(),
                        block->totalWithoutTaxesValueLabel(), block->taxesValueLabel(), block->totalValueLabel()})
        EXPECT_EQ(label->text(), "");
    EXPECT_EQ(block->nameLabel()->text(), "Ada Lindqvist");  // the list's subscription, not the invoice
}

// Content placed on the page "invoicedetails" lands around the block: position "top" fills section
// 0, "bottom" fills section 2, and the block stays in section 1. It is imported before the screens
// open. The top location has a title, and its section header is 32 high.
TEST_F(InvoiceDetailsTest, ContentSectionsAboveAndBelowTheBlock) {
    import(R"(<content><locations>
      <location page="invoicedetails" position="top" title="Questions?"><link><type>inAppHtml</type><title>Above</title><pageUrl>https://x.example/a</pageUrl></link></location>
      <location page="invoicedetails" position="bottom" title=""><link><type>inAppHtml</type><title>Pay by card</title><pageUrl>https://x.example/b</pageUrl></link></location>
      </locations></content>)");
    invoice({});
    auto list = openList();
    tapInvoice(*list, 0);
    auto details = list->detailsViewController();
    auto table = details->tableView();
    EXPECT_EQ(details->pages(), (std::vector<std::string>{"invoicedetails"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}).height(), 60);
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 32);
    // Allows the bottom content to begin up to one point above the block's lower edge.
    EXPECT_GT(table->rectForRowAtIndexPath({2, 0}).minY(), table->rectForRowAtIndexPath({1, 0}).maxY() - 1);
    EXPECT_TRUE(TestDriver(window).findByText("Pay by card"));
}

// A row made from a file that names the base class: the label takes its text's height, the bottom view follows.
TEST_F(InvoiceDetailsTest, DynamicRowFollowsItsLabelsText) {
    InterfaceFile::registerFile("", "DynamicRowFixture", [](InterfaceBuilder& file) {
        auto cell = file.make<BaseDynamicCell>();
        // In this layout the label ends at 15 and the bottom view starts at 30. Laying out the
        // cell closes that gap and replaces the height of 44, so neither number survives in the
        // checks below.
        cell->setFrame(Rect::make(0, 0, 320, 44));
        auto label = file.make<Label>(Rect::make(10, 5, 200, 10));
        label->setFont(Font::named("HelveticaNeue", 15));
        auto bottom = file.make<View>(Rect::make(10, 30, 300, 12));
        cell->contentView()->addSubview(label);
        cell->contentView()->addSubview(bottom);
        // Ties the views to the cell by outlet name; the cell finds its label and bottom view
        // through these connections.
        file.connect(cell, "dynamicLabel", label);
        file.connect(cell, "bottomView", bottom);
        file.addTopLevel(cell);
    });
    auto cell = InterfaceFile::loadFirst<BaseDynamicCell>("DynamicRowFixture");
    ASSERT_TRUE(cell);
    const std::string text = "First line of a much longer text than the label is wide\nSecond line";
    cell->dynamicLabel()->setText(text);
    // Marks the layout as stale and then runs it at once, so the frames can be read in the next
    // lines.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // Measured with the label's own font and no width limit. The first line is wider than the 200
    // points of the label but still counts as one line, so only the explicit break adds height.
    const double height = measureText(text, Font::named("HelveticaNeue", 15)).height;
    EXPECT_GT(height, measureText("One", Font::named("HelveticaNeue", 15)).height * 1.5);  // the break counts, no wrap
    // Compares frames with a small tolerance, as text heights are fractional and rounding may
    // differ in the last digits.
    auto near = [](Rect a, Rect b) {
        return std::abs(a.minX() - b.minX()) < 1e-6 && std::abs(a.minY() - b.minY()) < 1e-6 &&
               std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    EXPECT_TRUE(near(cell->dynamicLabel()->frame(), Rect::make(10, 5, 200, height)));
    // The bottom view sits directly under the label at 5 + height and keeps its own left edge,
    // width and height.
    EXPECT_TRUE(near(cell->bottomView()->frame(), Rect::make(10, 5 + height, 300, 12)));
    // Label top 5, the text's height and the bottom view's 12 make up the height of the content
    // view and of the cell.
    EXPECT_NEAR(cell->contentView()->frame().height(), 5 + height + 12, 1e-6);
    EXPECT_NEAR(cell->frame().height(), 5 + height + 12, 1e-6);

    // Without text the label keeps its height.
    cell->dynamicLabel()->setText("");
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // The kept height is the one from the previous text, not the 10 from the file, so the bottom
    // view does not move.
    EXPECT_NEAR(cell->bottomView()->frame().origin.y, 5 + height, 1e-6);
    // Removes the registered layout again so that it does not outlive this test.
    InterfaceFile::unregisterFile("", "DynamicRowFixture");
}

}  // namespace
