/*
 * Turns a phone number into a contact's name or photo by loading the contact list, comparing
 * separator-free numbers and passing the result to a completion. Both look-ups share one matching
 * routine; they differ in the fields they fetch and in the photo path's cache check before
 * loading. The cache is one mutex-guarded map for the process, filled only through cacheImage, so
 * a caller that wants later photo requests answered from it must store the photo itself.
 */
#include "app/screenbase/AddressBookHelper.h"

#include <mutex>

#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"

namespace {

// The separators removed before comparing: slash, full stop, parentheses, hyphen-minus, blank and no-break space.
constexpr std::string_view kSeparators[] = {"/", ".", "(", ")", "-", " ", "\xC2\xA0"};

// The mutex guards every read and write of the map; each accessor holds it for one map operation
// only.
struct PhotoCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<platform::Image>> photos;
};

std::shared_ptr<PhotoCache> photoCache() {
    static platform::SharedInstance<PhotoCache> cache;
    return cache.get([] { return std::make_shared<PhotoCache>(); });
}

}  // namespace

// Each position is tried against every separator, and a hit skips that separator's full length,
// because the no-break space takes two bytes and skipping one would leave a stray byte. Other
// characters stay, a leading plus included: "+49 (171) 23-4" becomes "+49171234".
std::string AddressBookHelper::strippedNumber(const std::string& phone) {
    std::string out;
    out.reserve(phone.size());
    for (size_t i = 0; i < phone.size();) {
        bool separator = false;
        for (auto candidate : kSeparators) {
            if (std::string_view(phone).substr(i, candidate.size()) == candidate) {
                i += candidate.size();
                separator = true;
                break;
            }
        }
        if (!separator) out += phone[i++];
    }
    return out;
}

// The result points into the caller's vector, so it is valid only as long as that vector is. The
// containment test runs one way: "0171 234" is found in "0171/2345" but not in "+49 171 2345",
// whose digits lack the 0 before 171.
const platform::Contact* AddressBookHelper::findContactInContacts(const std::vector<platform::Contact>& contacts,
                                                                  const std::string& phone) {
    const std::string number = strippedNumber(phone);
    if (number.empty()) return nullptr;
    for (const auto& contact : contacts) {
        for (const auto& candidate : contact.phones) {
            if (strippedNumber(candidate).find(number) != std::string::npos) return &contact;
        }
    }
    return nullptr;
}

void AddressBookHelper::checkAddressBookAccess() { platform::AddressBook::shared()->requestAccess(nullptr); }

void AddressBookHelper::contactNameForPhoneNumber(const std::string& phone, NameCompletion completion) {
    auto wrapper = platform::AddressBookWrapper::create();
    wrapper->loadContacts(
        [phone, completion = std::move(completion)](std::optional<std::vector<platform::Contact>> contacts,
                                                    std::optional<std::string> error) {
            // Stays empty on an error, a missing list or no match, so the completion still gets an
            // answer.
            std::string name;
            if (!error && contacts) {
                if (auto* contact = findContactInContacts(*contacts, phone)) {
                    if (contact->firstName && !contact->firstName->empty()) name += *contact->firstName + " ";
                    if (contact->lastName && !contact->lastName->empty()) name += *contact->lastName;
                }
            }
            if (completion) completion(name);
        });
}

void AddressBookHelper::imageFromContactsForPhoneNumber(const std::string& phone, ImageCompletion completion) {
    // The check and the fetch lock separately; that holds together because no function here erases
    // an entry.
    if (existsCachedValueForPhoneNumber(phone)) {
        if (completion) completion(cachedImageForPhoneNumber(phone));
        return;
    }
    auto wrapper = platform::AddressBookWrapper::create();
    // Must precede loadContacts, since the photo is requested on top of the default fields.
    wrapper->setFieldsToFetch(platform::ContactFieldsDefault | platform::ContactFieldPhoto);
    wrapper->loadContacts(
        [phone, completion = std::move(completion)](std::optional<std::vector<platform::Contact>> contacts,
                                                    std::optional<std::string> error) {
            const platform::Contact* contact = !error && contacts ? findContactInContacts(*contacts, phone) : nullptr;
            if (!contact || !contact->photo) {
                if (completion) completion(nullptr);
                return;
            }
            // Only the matching person's photo is decoded, and off the main thread; the answer comes back on it.
            platform::WorkQueue::global().async<std::shared_ptr<platform::Image>>(
                [found = *contact] { return platform::AddressBook::decodePhoto(found); },
                [completion](std::shared_ptr<platform::Image> photo) {
                    if (completion) completion(std::move(photo));
                });
        });
}

bool AddressBookHelper::existsCachedValueForPhoneNumber(const std::string& phone) {
    auto cache = photoCache();
    std::lock_guard lock(cache->mutex);
    return cache->photos.count(phone) > 0;
}

std::shared_ptr<platform::Image> AddressBookHelper::cachedImageForPhoneNumber(const std::string& phone) {
    auto cache = photoCache();
    std::lock_guard lock(cache->mutex);
    auto found = cache->photos.find(phone);
    return found == cache->photos.end() ? nullptr : found->second;
}

void AddressBookHelper::cacheImage(std::shared_ptr<platform::Image> image, const std::string& phone) {
    // Storing no null keeps a cache hit equal to having a photo; otherwise a null entry would stop
    // later look-ups from searching the contacts.
    if (!image) return;
    auto cache = photoCache();
    std::lock_guard lock(cache->mutex);
    cache->photos.emplace(phone, std::move(image));
}

// Built on the first call and then shared by all callers.
platform::WorkQueue& AddressBookHelper::queue() {
    static platform::WorkQueue queue(1);
    return queue;
}
