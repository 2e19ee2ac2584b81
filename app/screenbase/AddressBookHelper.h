#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/AddressBook.h"

namespace platform {
class Image;
class WorkQueue;
}  // namespace platform

// Names and photos of the address book's persons for phone numbers, so that the subscription list can show
// a person instead of a bare number. Class operations only. Every look-up reads the whole address book
// through a new wrapper and answers on the main thread, exactly once; it may be started on any thread.
//
// Numbers match when the given number, without its separators (/ . ( ) - and the two blanks), occurs as an
// unbroken run inside a contact's number without separators. A number that is empty, or made only of
// separators, matches no contact (it would otherwise be found inside every number).
class AddressBookHelper {
public:
    using NameCompletion = std::function<void(const std::string& name)>;
    using ImageCompletion = std::function<void(std::shared_ptr<platform::Image> image)>;

    // Asks for address-book access once at start-up; the answer is not used.
    static void checkAddressBookAccess();

    // "First Last", "First " (no last name), "Last" (no first name), or "" (no match, refused, no list).
    static void contactNameForPhoneNumber(const std::string& phone, NameCompletion completion);
    // The matching person's photo, or none. A photo cached under the exact text is answered at once, on
    // the calling thread; look-ups never fill the cache.
    static void imageFromContactsForPhoneNumber(const std::string& phone, ImageCompletion completion);

    // The first person in address-book order with a phone that contains the number; none when no one has.
    static const platform::Contact* findContactInContacts(const std::vector<platform::Contact>& contacts,
                                                          const std::string& phone);
    // The number without the separator characters.
    static std::string strippedNumber(const std::string& phone);

    // The photo cache: keyed by the phone text exactly as given; safe from any thread.
    static bool existsCachedValueForPhoneNumber(const std::string& phone);
    static std::shared_ptr<platform::Image> cachedImageForPhoneNumber(const std::string& phone);
    // Stores the photo unless an entry is there already.
    static void cacheImage(std::shared_ptr<platform::Image> image, const std::string& phone);
    // The process-wide background queue for callers that look up many numbers.
    static platform::WorkQueue& queue();
};
