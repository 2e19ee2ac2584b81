/*
 * Exercises contact look-up by phone number at two depths: the matcher is called directly on
 * contacts built in memory, and the name and photo look-ups run against vCard text written to the
 * shared address book's file. Each test that reads the book writes it first, then asks. Answers
 * from the book arrive through a callback on the main thread, so the fixture's helpers turn the
 * run loop until one comes. A photo already in the helper's cache is the exception and is answered
 * inside the call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <glib.h>

#include "app/screenbase/AddressBookHelper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class AddressBookHelperTest : public testsupport::PlatformTest {
protected:
    // An empty first or last name leaves the field unset instead of storing an empty string, so a
    // contact can lack either part.
    static Contact person(std::string first, std::string last, std::vector<std::string> phones) {
        Contact contact;
        if (!first.empty()) contact.firstName = first;
        if (!last.empty()) contact.lastName = last;
        contact.phones = std::move(phones);
        return contact;
    }
    // Replaces the whole book. The temporary stream is destroyed at the end of the statement,
    // which flushes and closes the file before a look-up can read it.
    void writeContacts(const std::string& text) { std::ofstream(AddressBook::shared()->file()) << text; }

    std::string nameFor(const std::string& phone) {
        std::optional<std::string> name;
        AddressBookHelper::contactNameForPhoneNumber(phone, [&](const std::string& n) {
            EXPECT_TRUE(isMainThread());
            EXPECT_FALSE(name) << "exactly once";
            name = n;
        });
        EXPECT_TRUE(runUntil([&] { return name.has_value(); }));
        return name.value_or("<none>");
    }
    // Waits on a separate flag because a null image is a valid answer; waiting for the photo
    // itself would never end for a contact without one.
    std::shared_ptr<Image> photoFor(const std::string& phone) {
        bool called = false;
        std::shared_ptr<Image> photo;
        AddressBookHelper::imageFromContactsForPhoneNumber(phone, [&](std::shared_ptr<Image> image) {
            called = true;
            photo = std::move(image);
        });
        EXPECT_TRUE(runUntil([&] { return called; }));
        return photo;
    }
};

TEST_F(AddressBookHelperTest, MatchingIgnoresSeparatorsAndFindsTheNumberInside) {
    // Carl's number is split into two literals because a hex escape takes in every hex digit after
    // it: written together, 5678 would become part of \xA0.
    const std::vector<Contact> contacts = {
        person("Anne", "", {"+45 (20) 00-00.01"}),
        person("Bo", "", {"33/12 34 56", "+45 20 00 00 01"}),
        person("Carl", "",
               {"1234\xC2\xA0"
                "5678"}),
    };
    struct Case {
        const char* number;
        const char* expected;  // first name, or "" for none
    };
    const Case cases[] = {
        {"20000001", "Anne"},     // national number inside the contact's prefixed one
        {"+4520000001", "Anne"},  // the plus sign must be there too, and it is
        {"0045 20000001", ""},    // a prefix the contact does not have
        {"0000", "Anne"},         // digits in the middle of a longer number
        {"33 12 34 56", "Bo"},    // second phone of a contact; grouping ignored
        {"(33) 12-34/56", "Bo"},
        {"12345678", "Carl"},  // no-break space removed on the contact's side
        {"1234\xC2\xA0"
         "5678",
         "Carl"},
        {"+33123456", ""},  // a plus sign that the contact's number lacks
        {"9999", ""},
        {"", ""},             // empty: no one
        {" - ( ) / . ", ""},  // separators only: no one
    };
    for (const auto& c : cases) {
        // The first name is dereferenced unchecked, so every contact in this list needs one. For
        // "33 12 34 56" the separators go on both sides, and 33123456 is found in Bo's "33/12 34
        // 56".
        auto* found = AddressBookHelper::findContactInContacts(contacts, c.number);
        EXPECT_EQ(found ? *found->firstName : "", c.expected) << "\"" << c.number << "\"";
    }
    // Two contacts with the number: the first in address-book order.
    auto* first = AddressBookHelper::findContactInContacts(contacts, "20 00 00 01");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->firstName, "Anne");
}

TEST_F(AddressBookHelperTest, NamesFromTheAddressBook) {
    // The N field holds the last name before the first, so "Hansen;Anne" is answered as "Anne
    // Hansen". The fourth card has neither part and gives the same empty answer as a number nobody
    // has.
    writeContacts(
        "BEGIN:VCARD\nN:Hansen;Anne\nTEL:11111111\nEND:VCARD\n"
        "BEGIN:VCARD\nN:;Bo\nTEL:22222222\nEND:VCARD\n"
        "BEGIN:VCARD\nN:Olsen;\nTEL:33333333\nEND:VCARD\n"
        "BEGIN:VCARD\nN:;\nTEL:44444444\nEND:VCARD\n");
    EXPECT_EQ(nameFor("11 11 11 11"), "Anne Hansen");
    EXPECT_EQ(nameFor("22222222"), "Bo ") << "first name only keeps its space";
    EXPECT_EQ(nameFor("33333333"), "Olsen");
    EXPECT_EQ(nameFor("44444444"), "");
    EXPECT_EQ(nameFor("55555555"), "");
    EXPECT_EQ(nameFor(""), "");

    // The book still holds 11111111, found above, so the empty answers below come from the refused
    // access alone.
    AddressBook::shared()->setAuthorizationStatus(AddressBook::AuthorizationStatus::Denied);
    EXPECT_EQ(nameFor("11111111"), "") << "access refused";
    EXPECT_EQ(photoFor("11111111"), nullptr);
}

TEST_F(AddressBookHelperTest, NameLookupFromABackgroundThreadAnswersOnMain) {
    writeContacts("BEGIN:VCARD\nN:Hansen;Anne\nTEL:11111111\nEND:VCARD\n");
    std::optional<std::string> name;
    bool onMain = false;
    // The join blocks the main thread until the look-up call has returned, so the callback can run
    // there only once runUntil turns the loop, after the asking thread has ended.
    std::thread([&] {
        AddressBookHelper::contactNameForPhoneNumber("11111111", [&](const std::string& n) {
            onMain = isMainThread();
            name = n;
        });
    }).join();
    ASSERT_TRUE(runUntil([&] { return name.has_value(); }));
    EXPECT_EQ(*name, "Anne Hansen");
    EXPECT_TRUE(onMain);
}

TEST_F(AddressBookHelperTest, PhotosFromTheAddressBookOrTheCache) {
    auto png = Image::create(4, 4, 1, Color::redColor())->pngData();
    // GLib allocates the encoded text and the caller must free it; it is copied into the vCard
    // string first.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
    writeContacts(std::string("BEGIN:VCARD\nN:Hansen;Anne\nTEL:11111111\nPHOTO;ENCODING=b:") + encoded +
                  "\nEND:VCARD\nBEGIN:VCARD\nN:;Bo\nTEL:22222222\nEND:VCARD\n");
    g_free(encoded);

    auto photo = photoFor("11111111");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pixelWidth(), 4);
    EXPECT_EQ(photoFor("22222222"), nullptr) << "a match without a photo";
    EXPECT_EQ(photoFor(""), nullptr);
    EXPECT_FALSE(AddressBookHelper::existsCachedValueForPhoneNumber("11111111")) << "look-ups do not fill the cache";

    // A cached photo is answered at once on the calling thread, under the exact text only.
    auto cached = Image::create(1, 1);
    // Bo has no photo in the book, so an image answered for this number can only come from the
    // cache. Comparing pointers below then shows that the first of the two entries was kept.
    AddressBookHelper::cacheImage(cached, "22222222");
    AddressBookHelper::cacheImage(Image::create(2, 2), "22222222");  // an entry stays
    std::shared_ptr<Image> answered;
    AddressBookHelper::imageFromContactsForPhoneNumber("22222222",
                                                       [&](std::shared_ptr<Image> image) { answered = image; });
    EXPECT_EQ(answered, cached);
    // The cache key is the text as given: the same digits with spaces miss, although the contact
    // matcher would treat both as equal.
    EXPECT_FALSE(AddressBookHelper::existsCachedValueForPhoneNumber("22 22 22 22"));
}

TEST_F(AddressBookHelperTest, OnlyTheAskedPersonsPhotoIsDecodedAndTheAnswerComesLaterOnMain) {
    // Two hundred people ahead of the one asked for, each with a photo that declares 16384 x 16384 pixels:
    // decoding them all would cost gigabytes; they are never decoded.
    std::string bomb = Image::create(1, 1)->pngData();
    // A PNG header stores width at byte 16 and height at byte 20, each as four big-endian bytes;
    // 00 00 40 00 is 0x4000, or 16384.
    const unsigned char side[4] = {0, 0, 0x40, 0};
    bomb.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    bomb.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    auto base64 = [](const std::string& bytes) {
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
        std::string text(encoded);
        g_free(encoded);
        return text;
    };
    std::string book;
    // The numbers run from 91000000 to 91000199, so none contains 11111111, and 91000007 at the
    // end belongs to P7.
    for (int i = 0; i < 200; ++i)
        book += "BEGIN:VCARD\nN:Other;P" + std::to_string(i) + "\nTEL:9" + std::to_string(1000000 + i) +
                "\nPHOTO;ENCODING=b:" + base64(bomb) + "\nEND:VCARD\n";
    book += "BEGIN:VCARD\nN:Hansen;Anne\nTEL:11111111\nPHOTO;ENCODING=b:" +
            base64(Image::create(5, 2, 1, Color::redColor())->pngData()) + "\nEND:VCARD\n";
    writeContacts(book);

    bool answered = false, onMain = false;
    std::shared_ptr<Image> photo;
    AddressBookHelper::imageFromContactsForPhoneNumber("11111111", [&](std::shared_ptr<Image> image) {
        answered = true;
        onMain = isMainThread();
        photo = std::move(image);
    });
    // The loop has not turned since the call, so an answer here would mean the callback ran inside
    // it, as it does for a cached photo.
    EXPECT_FALSE(answered) << "never inside the call";
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pixelWidth(), 5);
    EXPECT_EQ(photoFor("91000007"), nullptr) << "a photo over the pixel limit is no photo";
}

}  // namespace
