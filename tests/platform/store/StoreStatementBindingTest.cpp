// A statement leaves a parameter alone when it is bound again to what it holds: what each run writes must still be
// exactly what was bound last, whatever kinds of values the parameter held in between.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/store/SQLiteDatabase.h"
#include "platform/store/SQLiteStatement.h"

using namespace platform;

namespace {

// Drives one cached insert statement through a sequence of binds and compares what SQLite stored
// with what each step bound. Each Bind pairs an action on the statement with the SQL literal
// expected for its row; write() runs them in order on a single in-memory table and reads the rows
// back in the same order. The order of the list is part of the test, since a step is only
// meaningful against the value its predecessor left in the parameter. Further tests cover
// parameter numbers out of range and the quoting of table names.
struct Bind {
    const char* what;
    std::function<void(SQLiteStatement&)> bind;
    std::string written;  // the row's value as quote() gives it
};

class StoreStatementBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = SQLiteDatabase::open(":memory:", 100, nullptr);
        ASSERT_TRUE(database_);
        // The column has no declared type, so SQLite applies no conversion: the text '7' and the
        // integer 7 stay distinguishable when read back.
        ASSERT_TRUE(database_->execute("CREATE TABLE t (v)"));
    }

    // Runs the insert once per bind, keeping the bindings between runs (unless a step clears them), and answers what
    // the rows hold.
    std::vector<std::string> write(const std::vector<Bind>& binds) {
        for (auto& b : binds) {
            // Asking for the same SQL each round is what carries a binding over to the next; a
            // freshly prepared statement would start with NULL and test nothing about rebinding.
            auto insert = database_->cached("INSERT INTO t (v) VALUES (?)", false);
            b.bind(*insert);
            // A failed run is reported but does not stop the loop; its row is then missing, which
            // the caller's size check catches.
            EXPECT_TRUE(insert->run()) << b.what;
        }
        std::vector<std::string> rows;
        // quote() makes the storage class visible as well as the value: 7 is an integer, '7' a
        // text, X'37' a blob and NULL no value.
        auto read = database_->prepare("SELECT quote(v) FROM t ORDER BY rowid");
        while (read->step() == SQLiteStatement::kRow) rows.push_back(read->columnText(0));
        return rows;
    }

    std::unique_ptr<SQLiteDatabase> database_;
};

TEST_F(StoreStatementBindingTest, EveryRunWritesWhatWasBoundLastWhateverTheParameterHeldBefore) {
    std::string source = "ab";
    std::string shortText = "GB";
    const std::string large(5000, 'x');
    std::string largeWritten = "X'";
    // The letter x is byte 0x78, so 5000 of them are written as X' followed by 10000 hex digits
    // and a closing quote.
    for (std::size_t i = 0; i < large.size(); ++i) largeWritten += "78";
    largeWritten += "'";
    // Neighbours are chosen to look alike while differing in kind or length, such as integer 7,
    // text "7" and integer 7 again. Comparing only the bytes or only the number would skip a
    // needed bind and repeat the previous row.
    std::vector<Bind> binds = {
        {"none", [](SQLiteStatement& s) { s.bindNull(1); }, "NULL"},
        {"none again", [](SQLiteStatement& s) { s.bindNull(1); }, "NULL"},
        {"integer", [](SQLiteStatement& s) { s.bindInteger(1, 7); }, "7"},
        {"same integer", [](SQLiteStatement& s) { s.bindInteger(1, 7); }, "7"},
        {"kept text", [](SQLiteStatement& s) { s.bindTextKept(1, "7"); }, "'7'"},
        {"integer after a text", [](SQLiteStatement& s) { s.bindInteger(1, 7); }, "7"},
        {"text", [](SQLiteStatement& s) { s.bindText(1, "a"); }, "'a'"},
        {"none after a text", [](SQLiteStatement& s) { s.bindNull(1); }, "NULL"},
        {"empty text", [](SQLiteStatement& s) { s.bindText(1, ""); }, "''"},
        {"empty text again", [](SQLiteStatement& s) { s.bindTextKept(1, std::string_view()); }, "''"},
        {"none after an empty text", [](SQLiteStatement& s) { s.bindNull(1); }, "NULL"},
        // A short text is held: the copy is written, not the bytes bound from (changed before the run).
        {"short text",
         [&](SQLiteStatement& s) {
             s.bindText(1, shortText);
             // The bind has already happened and the run follows this lambda, so a statement still
             // pointing at the source would write 'zB' instead of 'GB'.
             shortText[0] = 'z';
         },
         "'GB'"},
        {"same short text from elsewhere", [](SQLiteStatement& s) { s.bindTextKept(1, "GB"); }, "'GB'"},
        {"longest held text", [](SQLiteStatement& s) { s.bindText(1, std::string(22, 'a')); },
         "'" + std::string(22, 'a') + "'"},
        {"text one longer", [](SQLiteStatement& s) { s.bindText(1, std::string(23, 'a')); },
         "'" + std::string(23, 'a') + "'"},
        {"longest held text after it", [](SQLiteStatement& s) { s.bindText(1, std::string(22, 'a')); },
         "'" + std::string(22, 'a') + "'"},
        {"long text", [](SQLiteStatement& s) { s.bindText(1, std::string(40, 'b')); },
         "'" + std::string(40, 'b') + "'"},
        {"same long text", [](SQLiteStatement& s) { s.bindText(1, std::string(40, 'b')); },
         "'" + std::string(40, 'b') + "'"},
        {"short text after a long one", [](SQLiteStatement& s) { s.bindTextKept(1, "GB"); }, "'GB'"},
        {"double", [](SQLiteStatement& s) { s.bindDouble(1, 1.5); }, "1.5"},
        {"integer of the double's bits",
         [](SQLiteStatement& s) {
             double d = 1.5;
             std::int64_t bits;
             // Copying the bits gives the integer 0x3FF8000000000000, which is
             // 4609434218613702656. It has the same eight bytes as the double 1.5 bound just
             // before, so only the kind tells them apart.
             std::memcpy(&bits, &d, sizeof bits);
             s.bindInteger(1, bits);
         },
         "4609434218613702656"},
        {"double again", [](SQLiteStatement& s) { s.bindDouble(1, 1.5); }, "1.5"},
        // The held copy is written, not the bytes bound from (changed before the run).
        {"blob",
         [&](SQLiteStatement& s) {
             s.bindBlob(1, source.data(), source.size());
             source = "zz";
         },
         "X'6162'"},
        {"same blob from elsewhere", [](SQLiteStatement& s) { s.bindBlob(1, "ab", 2); }, "X'6162'"},
        {"text of the blob's bytes", [](SQLiteStatement& s) { s.bindText(1, "ab"); }, "'ab'"},
        {"blob after a text", [](SQLiteStatement& s) { s.bindBlob(1, "ab", 2); }, "X'6162'"},
        {"other blob", [](SQLiteStatement& s) { s.bindBlob(1, "abc", 3); }, "X'616263'"},
        {"empty blob", [](SQLiteStatement& s) { s.bindBlob(1, "", 0); }, "X''"},
        {"none after an empty blob", [](SQLiteStatement& s) { s.bindNull(1); }, "NULL"},
        {"empty blob after none", [](SQLiteStatement& s) { s.bindBlob(1, "", 0); }, "X''"},
        {"integer before the bindings are cleared", [](SQLiteStatement& s) { s.bindInteger(1, 9); }, "9"},
        {"bindings cleared", [](SQLiteStatement& s) { s.reset(); }, "NULL"},
        {"same integer after the clearing", [](SQLiteStatement& s) { s.bindInteger(1, 9); }, "9"},
        {"large blob", [&](SQLiteStatement& s) { s.bindBlob(1, large.data(), large.size()); }, largeWritten},
        {"large blob again", [&](SQLiteStatement& s) { s.bindBlob(1, large.data(), large.size()); }, largeWritten},
        {"small blob after a large one", [](SQLiteStatement& s) { s.bindBlob(1, "ab", 2); }, "X'6162'"},
    };
    auto rows = write(binds);
    // Stops here on a missing row, because the loop below indexes rows by the position of the
    // bind.
    ASSERT_EQ(rows.size(), binds.size());
    for (std::size_t i = 0; i < binds.size(); ++i) EXPECT_EQ(rows[i], binds[i].written) << binds[i].what;
}

TEST_F(StoreStatementBindingTest, AnIndexTheStatementHasNotIsAnErrorAndChangesNothing) {
    auto insert = database_->cached("INSERT INTO t (v) VALUES (?)", false);
    insert->bindInteger(1, 3);
    // SQLite numbers parameters from 1 and this statement has one, so 0 and 2 fall just outside on
    // either side.
    for (int index : {0, 2}) {
        insert->bindNull(index);
        insert->bindInteger(index, 4);
        insert->bindBlob(index, "ab", 2);
        insert->bindText(index, "a");
    }
    ASSERT_TRUE(insert->run());
    auto read = database_->prepare("SELECT quote(v) FROM t");
    ASSERT_EQ(read->step(), SQLiteStatement::kRow);
    // The 3 bound before the rejected calls is still there; a 4, 'a' or X'6162' would mean that
    // one of them had reached parameter 1.
    EXPECT_EQ(read->columnText(0), "3");
}

}  // namespace

TEST(StoreIdentifierQuotingTest, AQuotedNameIsTheNameTheEngineSees) {
    auto database = SQLiteDatabase::open(":memory:", 100, nullptr);
    ASSERT_TRUE(database);
    // The names include quotes at the start, inside and at the end, and a semicolon that would end
    // the statement if it were left outside the quoting.
    for (const std::string name : {"Plain", "with space", "a\"b", "\"", "ends\"\"", "\"both\"", "x;DROP TABLE t"}) {
        ASSERT_TRUE(database->execute("CREATE TABLE " + SQLiteDatabase::quoteIdentifier(name) + " (v)")) << name;
        auto found = database->prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
        ASSERT_TRUE(found);
        // The name is bound as a value here, so the lookup does not depend on the quoting being
        // tested. For a"b the schema must hold exactly those three characters, without any doubled
        // quote.
        found->bindText(1, name);
        ASSERT_EQ(found->step(), SQLiteStatement::kRow);
        EXPECT_EQ(found->columnInteger(0), 1) << name;
    }
}
