/*
 * Reads people from a vCard file, with the asynchronous load gated by a stored access answer. A
 * load asks for access first, moves to a work queue only when that is granted, reads and parses
 * the file there, and passes the list to its completion. Parsing joins folded lines, then fills
 * one contact at a time between BEGIN and END. The file path, status, prompt answer and request
 * count share one mutex, which is not held while the file is read. Photos stay encoded until
 * decodePhoto is called for a contact.
 */
#include "platform/services/AddressBook.h"

#include <glib.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// vCard lines with continuation lines joined (a line break followed by a blank or a tab continues the line).
std::vector<std::string> unfoldedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    size_t start = 0;
    // The bound is inclusive, so text ending in a line break yields one last empty line;
    // parseVCards skips it because it has no colon.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only one leading blank is dropped: "NOTE:ab" followed by a line of two blanks and "cd"
        // becomes "NOTE:ab cd". An indented first line has nothing to join and stands alone.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) lines.back() += line.substr(1);
        else
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Turns "\n" and "\N" into a line break and any other escaped character into itself, so "a\,b"
// gives "a,b". A single backslash at the very end is kept.
std::string unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Splits a structured value at the semicolons that are not escaped.
std::vector<std::string> components(std::string_view value) {
    // Starting with one part means that even an empty value has a parts[0], which parseVCards
    // reads without checking the size.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            // The escape pair is kept whole while splitting and decoded afterwards: "Doe\;Roe;Ann"
            // gives "Doe;Roe" and "Ann".
            parts.back() += value.substr(i, 2);
            ++i;
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    for (auto& part : parts) part = unescape(part);
    return parts;
}

}  // namespace

std::shared_ptr<Image> AddressBook::decodePhoto(const Contact& contact) {
    if (!contact.photo) return nullptr;
    const std::string& parameters = contact.photo->parameters;
    const std::string& value = contact.photo->value;
    std::string encoded;
    // A data: value describes its own encoding, so the parameters are not consulted: in
    // "data:image/png;base64,AAAA" the comma is at index 21 and "AAAA" is decoded.
    if (value.rfind("data:", 0) == 0) {
        auto comma = value.find(',');
        if (comma == std::string::npos || value.substr(0, comma).find(";base64") == std::string::npos) return nullptr;
        encoded = value.substr(comma + 1);
    } else {
        const std::string lower = text::lowercased(parameters);
        // The first test covers "ENCODING=b" as well as "ENCODING=BASE64", the second a bare
        // "BASE64" parameter. Without either, the value is not taken for inline data.
        if (lower.find("encoding=b") == std::string::npos && lower.find("base64") == std::string::npos) return nullptr;
        encoded = value;
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode(encoded.c_str(), &length);
    if (!bytes) return nullptr;
    // The decoded bytes may include zeros, so they are copied by length; the buffer belongs to the
    // caller and is released with g_free.
    std::string data(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return Image::fromData(data);
}

// MARK: - AddressBook

std::shared_ptr<AddressBook> AddressBook::shared() {
    static SharedInstance<AddressBook> instance;
    return instance.get([] { return std::shared_ptr<AddressBook>(new AddressBook); });
}

fs::path AddressBook::file() const {
    std::lock_guard lock(mutex_);
    return file_ ? *file_ : Paths::home() / kFileName;
}

void AddressBook::setFile(fs::path file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
}

AddressBook::AuthorizationStatus AddressBook::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void AddressBook::setAccessAnswer(bool granted) {
    std::lock_guard lock(mutex_);
    promptAnswer_ = granted;
}

void AddressBook::setAuthorizationStatus(AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

int AddressBook::accessRequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void AddressBook::requestAccess(std::function<void(bool, std::optional<std::string>)> completion) {
    bool granted;
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        // Only an undetermined status takes the prompt's answer, so a later setAccessAnswer
        // changes nothing until the status is set back to NotDetermined. This happens even when no
        // completion was given.
        if (status_ == AuthorizationStatus::NotDetermined)
            status_ = promptAnswer_ ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        granted = status_ == AuthorizationStatus::Authorized;
    }
    if (!completion) return;
    dispatchMain([completion = std::move(completion), granted] {
        completion(granted, granted ? std::nullopt : std::optional<std::string>(kAccessDeniedError));
    });
}

std::vector<Contact> AddressBook::readContacts(unsigned fields) const {
    auto text = readFile(file());
    return text ? parseVCards(*text, fields) : std::vector<Contact>{};
}

std::vector<Contact> AddressBook::parseVCards(const std::string& text, unsigned fields) {
    std::vector<Contact> contacts;
    std::optional<Contact> current;
    for (const auto& line : unfoldedLines(text)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The split is at the first colon, so later colons stay in the value:
        // "item1.TEL;TYPE=cell:12" gives name "tel", parameters "TYPE=cell" and value "12".
        std::string head = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        auto semicolon = head.find(';');
        std::string name = text::lowercased(head.substr(0, semicolon));
        std::string parameters = semicolon == std::string::npos ? "" : head.substr(semicolon + 1);
        if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);  // "item1.tel"

        if (name == "begin" && text::lowercased(text::trimmed(value)) == "vcard") {
            // A BEGIN replaces a contact that has not reached its END, and one still open when the
            // text runs out is not returned.
            current = Contact{};
        } else if (name == "end" && current) {
            contacts.push_back(std::move(*current));
            current.reset();
        } else if (!current) {
            continue;
        } else if (name == "n") {
            auto parts = components(value);  // family; given; additional; prefix; suffix
            if ((fields & ContactFieldLastName) && !parts[0].empty()) current->lastName = parts[0];
            if ((fields & ContactFieldFirstName) && parts.size() > 1 && !parts[1].empty())
                current->firstName = parts[1];
        } else if (name == "tel" && (fields & ContactFieldPhones)) {
            std::string number = unescape(value);
            if (number.rfind("tel:", 0) == 0) number = number.substr(4);
            if (!number.empty()) current->phones.push_back(number);
        } else if (name == "photo" && (fields & ContactFieldPhoto) && !current->photo) {
            current->photo = EncodedPhoto{parameters, std::string(text::trimmed(value))};
        }
    }
    return contacts;
}

// MARK: - AddressBookWrapper

std::shared_ptr<AddressBookWrapper> AddressBookWrapper::create() {
    return std::shared_ptr<AddressBookWrapper>(new AddressBookWrapper);
}

void AddressBookWrapper::loadContacts(Completion completion) {
    auto self = std::static_pointer_cast<AddressBookWrapper>(shared_from_this());
    addressBook_->requestAccess(
        [self, completion = std::move(completion)](bool granted, std::optional<std::string> error) {
            if (!granted) {
                if (completion) completion(std::nullopt, error);
                return;
            }
            auto book = self->addressBook_;
            // The fields are read once access is answered, so a change made after loadContacts was
            // called still counts. The worker gets its own copy and does not touch the wrapper.
            unsigned fields = self->fields_;
            WorkQueue::global().async<std::vector<Contact>>([book, fields] { return book->readContacts(fields); },
                                                            [self, completion](std::vector<Contact> contacts) {
                                                                if (completion)
                                                                    completion(std::move(contacts), std::nullopt);
                                                            });
        });
}

}  // namespace platform
