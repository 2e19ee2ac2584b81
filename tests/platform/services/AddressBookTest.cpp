/*
 * Checks how vCard text becomes contacts and how access to them is granted or refused. Parsing is
 * tested directly on text, while the access tests go through the shared address book, whose file,
 * authorization status and prompt answer the tests set beforehand. Photos take two steps: parsing
 * keeps them encoded, and decodePhoto turns them into an image only on request. Answers to access
 * requests arrive through the run loop, so the tests pump it before looking at them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <glib.h>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class AddressBookTest : public testsupport::PlatformTest {
protected:
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the caller goes on.
    void writeContacts(const std::string& text) { std::ofstream(AddressBook::shared()->file()) << text; }

    static std::string pngBase64() {
        // Width and height differ (2 by 3), so a test on either would notice the two being
        // swapped.
        auto png = Image::create(2, 3, 1, Color::redColor())->pngData();
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
        std::string text(encoded);
        // GLib allocated the text, so it is released with g_free once the string holds a copy.
        g_free(encoded);
        return text;
    }
};

TEST_F(AddressBookTest, ReadsNamesPhonesAndPhotosOfEveryVersion) {
    const std::string photo = pngBase64();
    // Three cards and a stray line. The first has CRLF ends, a grouped number ("item1.TEL") and a
    // photo folded after 20 characters, where the line break and the blank after it must vanish to
    // restore the base64 text. The second has bare LF ends, a "tel:" address and a photo as data
    // address. The third has only a name. The last line belongs to no card and must not create a
    // contact.
    const std::string text =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hansen;Anne;;;\r\nFN:Anne Hansen\r\n"
        "TEL;TYPE=CELL:+45 20 00 00 01\r\nitem1.TEL:33 12-34 56\r\n"
        "PHOTO;ENCODING=b;TYPE=PNG:" +
        photo.substr(0, 20) + "\r\n " + photo.substr(20) +
        "\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\nVERSION:4.0\nN:O\\;Brien;;;;\nTEL;VALUE=uri:tel:+4520000002\n"
        "PHOTO:data:image/png;base64," +
        photo +
        "\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:2.1\nN:;Solo\nEND:VCARD\n"
        "TEL:stray line outside a card\n";
    auto contacts = AddressBook::parseVCards(text, ContactFieldsDefault | ContactFieldPhoto);
    // Fatal on mismatch, because the lines below index up to the third contact.
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].firstName, "Anne");
    EXPECT_EQ(contacts[0].lastName, "Hansen");
    EXPECT_EQ(contacts[0].phones, (std::vector<std::string>{"+45 20 00 00 01", "33 12-34 56"}));
    ASSERT_TRUE(AddressBook::decodePhoto(contacts[0])) << "folded base64 line";
    EXPECT_EQ(AddressBook::decodePhoto(contacts[0])->pixelWidth(), 2);
    // N lists the last name first, separated by semicolons. The backslash makes the first
    // semicolon part of the name, so the text up to the next one reads "O;Brien".
    EXPECT_EQ(contacts[1].lastName, "O;Brien");
    // An empty component means no value, not an empty string.
    EXPECT_FALSE(contacts[1].firstName);
    EXPECT_EQ(contacts[1].phones, (std::vector<std::string>{"+4520000002"}));
    ASSERT_TRUE(AddressBook::decodePhoto(contacts[1])) << "data address";
    EXPECT_EQ(contacts[2].firstName, "Solo");
    EXPECT_FALSE(contacts[2].lastName);
    EXPECT_TRUE(contacts[2].phones.empty());

    // Only the fields asked for.
    auto names = AddressBook::parseVCards(text, ContactFieldFirstName);
    // The same text with a narrower mask: what was not asked for stays unset although the card
    // holds it.
    EXPECT_EQ(names[0].firstName, "Anne");
    EXPECT_FALSE(names[0].lastName);
    EXPECT_TRUE(names[0].phones.empty());
    EXPECT_FALSE(names[0].photo);
}

TEST_F(AddressBookTest, PhotosAreReadUndecodedAndAPhotoBombDecodesToNothing) {
    // A PNG header that declares 16384 x 16384 pixels (1 GB decoded) in a few dozen bytes.
    std::string bomb = Image::create(1, 1)->pngData();
    // Big-endian 0x00004000, which is 16384. In a PNG the width lies at bytes 16 to 19, after the
    // 8-byte signature and the length and type of the first chunk, and the height follows at byte
    // 20.
    const unsigned char side[4] = {0, 0, 0x40, 0};
    bomb.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    bomb.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bomb.data()), bomb.size());
    // The second card carries a proper photo, to show that the refused one does not spoil its
    // neighbour.
    const std::string text = "BEGIN:VCARD\nN:Bomb;Bo\nTEL:1\nPHOTO;ENCODING=b:" + std::string(encoded) +
                             "\nEND:VCARD\nBEGIN:VCARD\nN:Fine;Fi\nTEL:2\nPHOTO;ENCODING=b:" + pngBase64() +
                             "\nEND:VCARD\n";
    g_free(encoded);
    auto contacts = AddressBook::parseVCards(text, ContactFieldsDefault | ContactFieldPhoto);
    ASSERT_EQ(contacts.size(), 2u);
    // Parsing alone does not reject the photo, since it does not look at the pixels.
    ASSERT_TRUE(contacts[0].photo);
    EXPECT_EQ(contacts[0].photo->parameters, "ENCODING=b") << "kept as the card holds it";
    EXPECT_FALSE(AddressBook::decodePhoto(contacts[0])) << "refused before any pixel is allocated";
    ASSERT_TRUE(AddressBook::decodePhoto(contacts[1]));
    EXPECT_EQ(AddressBook::decodePhoto(contacts[1])->pixelHeight(), 3);
}

TEST_F(AddressBookTest, WrapperAsksForAccessAndAnswersOnTheMainThread) {
    writeContacts("BEGIN:VCARD\nN:Hansen;Anne\nTEL:1234\nEND:VCARD\n");
    struct Answer {
        bool called = false;
        std::optional<std::vector<Contact>> contacts;
        std::optional<std::string> error;
        bool onMain = false;
    };
    auto load = [this](unsigned fields) {
        // Shared with the callback, so the answer has a place to go even if the wait below gives
        // up first.
        auto answer = std::make_shared<Answer>();
        auto wrapper = AddressBookWrapper::create();
        wrapper->setFieldsToFetch(fields);
        wrapper->loadContacts([answer](std::optional<std::vector<Contact>> contacts, std::optional<std::string> error) {
            answer->called = true;
            answer->contacts = std::move(contacts);
            answer->error = std::move(error);
            answer->onMain = isMainThread();
        });
        EXPECT_FALSE(answer->called) << "never inside the call";
        EXPECT_TRUE(runUntil([&] { return answer->called; }));
        return answer;
    };

    auto granted = load(ContactFieldsDefault);
    EXPECT_TRUE(granted->onMain);
    EXPECT_FALSE(granted->error);
    ASSERT_TRUE(granted->contacts);
    ASSERT_EQ(granted->contacts->size(), 1u);
    EXPECT_EQ((*granted->contacts)[0].phones, (std::vector<std::string>{"1234"}));
    EXPECT_EQ(AddressBook::shared()->authorizationStatus(), AddressBook::AuthorizationStatus::Authorized);

    // Set directly, without a prompt. The next load has to report the error and leave the contacts
    // unset, which differs from an empty list.
    AddressBook::shared()->setAuthorizationStatus(AddressBook::AuthorizationStatus::Denied);
    auto refused = load(ContactFieldsDefault);
    EXPECT_TRUE(refused->onMain);
    EXPECT_FALSE(refused->contacts);
    EXPECT_EQ(refused->error, AddressBook::kAccessDeniedError);
    // Both loads count as requests, the second one too, although the status was already Denied.
    EXPECT_EQ(AddressBook::shared()->accessRequestCount(), 2);
}

TEST_F(AddressBookTest, ThePromptAnswerIsKeptAndAMissingFileGivesNoContacts) {
    auto book = AddressBook::shared();
    book->setAccessAnswer(false);
    // Each starts as the opposite of what is expected, so a callback that never ran would fail
    // both checks.
    bool answered = false, granted = true;
    book->requestAccess([&](bool g, std::optional<std::string>) { answered = true, granted = g; });
    runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(granted);
    book->setAccessAnswer(true);  // asked once: the answer stands
    book->requestAccess([&](bool g, std::optional<std::string>) { granted = g; });
    runUntilIdle();
    EXPECT_FALSE(granted);
    // This test wrote no contacts file, and reading gives an empty list instead of an error.
    EXPECT_TRUE(book->readContacts(ContactFieldsDefault).empty());
}

}  // namespace
