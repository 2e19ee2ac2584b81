#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform {

class Image;

// A contact's photo as the vCard holds it (its parameters and its value: base64 text or a data: address),
// not decoded yet.
struct EncodedPhoto {
    std::string parameters;
    std::string value;
};

// One person of the address book with the fields that were asked for; a field not asked for, or one the
// person does not have, is absent (empty). A photo is read undecoded: AddressBook::decodePhoto makes the
// picture of the one person that is wanted, so reading a whole book never decodes every photo in it.
struct Contact {
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::vector<std::string> phones;
    std::optional<EncodedPhoto> photo;
};

// The fields a read fills.
enum ContactField : unsigned {
    ContactFieldFirstName = 1,
    ContactFieldLastName = 2,
    ContactFieldPhones = 4,
    ContactFieldPhoto = 8,
    ContactFieldsDefault = ContactFieldFirstName | ContactFieldLastName | ContactFieldPhones,
};

// The device's address book: the persons of a vCard file in the data home (<home>/Contacts.vcf; versions
// 2.1, 3.0 and 4.0: N, TEL, PHOTO inline as base64 or a data: address), in file order, and the user's answer
// to the access prompt. Headless, the prompt is answered by setAccessAnswer (granted unless set otherwise);
// once answered the status stays until reset. Reads may run on any thread.
class AddressBook : public Object {
public:
    enum class AuthorizationStatus { NotDetermined, Denied, Authorized };
    static constexpr const char* kFileName = "Contacts.vcf";
    static constexpr const char* kAccessDeniedError = "Address book access denied";

    static std::shared_ptr<AddressBook> shared();

    std::filesystem::path file() const;
    void setFile(std::filesystem::path file);

    AuthorizationStatus authorizationStatus() const;
    // What the (headless) prompt answers when access is first asked for.
    void setAccessAnswer(bool granted);
    // Sets the status outright (a test's "the user refused earlier").
    void setAuthorizationStatus(AuthorizationStatus status);
    // Asks for access: the prompt on the first request, the stored answer afterwards. The completion runs on
    // the main loop's next turn with the answer and, when refused, an error text.
    void requestAccess(std::function<void(bool granted, std::optional<std::string> error)> completion);
    int accessRequestCount() const;

    // Every person of the file with `fields`; empty when the file is missing or unreadable.
    std::vector<Contact> readContacts(unsigned fields) const;
    // The persons of a vCard text.
    static std::vector<Contact> parseVCards(const std::string& text, unsigned fields);
    // The contact's photo at full size; none when it has none or it does not decode (within the decoder's
    // limits). Costly for a large photo: call it off the main thread, for the one contact wanted.
    static std::shared_ptr<Image> decodePhoto(const Contact& contact);

private:
    AddressBook() = default;

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> file_;
    AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
    bool promptAnswer_ = true;
    int requests_ = 0;
};

// One address-book look-up: its own handle on the address book, the fields to read, and a load that asks
// for access, reads every person off the main thread and answers on the main thread.
class AddressBookWrapper : public Object {
public:
    using Completion =
        std::function<void(std::optional<std::vector<Contact>> contacts, std::optional<std::string> error)>;

    static std::shared_ptr<AddressBookWrapper> create();

    unsigned fieldsToFetch() const { return fields_; }
    void setFieldsToFetch(unsigned fields) { fields_ = fields; }

    // Granted: the contacts and no error; refused: no list and the access error. Always on the main thread.
    void loadContacts(Completion completion);

private:
    AddressBookWrapper() = default;
    std::shared_ptr<AddressBook> addressBook_ = AddressBook::shared();
    unsigned fields_ = ContactFieldsDefault;
};

}  // namespace platform
