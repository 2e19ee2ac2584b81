/*
 * Checks the two lookups of SSErrorClassifier: a status code goes to a strings-table key and from
 * there to localised text, and a request number goes to a request name. The first test takes each
 * code through both steps and gathers the texts in a set, so codes that share a key fold into one
 * entry.
 */
#include <set>

#include "data/SSErrorClassifier.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/PlatformTest.h"

namespace {

class SSErrorClassifierTest : public testsupport::PlatformTest {};

TEST_F(SSErrorClassifierTest, StatusesClassifyIntoDistinctLocalisedTexts) {
    const std::vector<std::pair<long, std::string>> cases = {
        {401, "SESSION_EXPIRED"},
        {403, "INVALID_NAME_OR_PASSWORD"},
        {903, "INVALID_NAME_OR_PASSWORD"},
        {500, "SERVER_ERROR"},
        {501, "SERVER_ERROR"},
        {503, "SERVICE_UNAVALIABLE"},
        {400, "INVALID_DATA"},
        {0, "INVALID_DATA"},
        {200, "INVALID_DATA"},
        {404, "INVALID_DATA"},
        {502, "INVALID_DATA"},
    };
    std::set<std::string> texts;
    for (auto& [status, key] : cases) {
        EXPECT_EQ(SSErrorClassifier::errorKeyFromCode(status), key) << status;
        const std::string text = SSErrorClassifier::errorStringFromCode(status);
        EXPECT_EQ(text, platform::localizedString(key)) << status;
        // A text equal to its key counts as a missing strings-table entry, which the comparison
        // above cannot tell apart.
        EXPECT_NE(text, key) << "the strings table has no text for " << key;
        texts.insert(text);
    }
    // The failure road tells the two session cases by their texts, so all five must differ.
    EXPECT_EQ(texts.size(), 5u);
}

TEST_F(SSErrorClassifierTest, RequestNumbersNameTheRequest) {
    // 6, 7, 10 and -1 expect an empty name, so unnamed numbers read the same whether between or
    // beyond the named ones.
    const std::vector<std::pair<long, std::string>> cases = {
        {0, "Basic authenticate"}, {1, "Subscription"},   {2, "Invoices"}, {3, "Usageinfo"},
        {4, "Products"},           {5, "Product update"}, {6, ""},         {7, ""},
        {8, "All subscriptions"},  {9, "Account"},        {10, ""},        {-1, ""},
    };
    for (auto& [number, name] : cases) EXPECT_EQ(SSErrorClassifier::errorTypeWithRequestNumber(number), name) << number;
}

}  // namespace
