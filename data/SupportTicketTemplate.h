#pragma once
#include <optional>
#include <string>
#include <vector>

// The support ticket's XML: the main bundle's template "email_support_ticket.xml" with its "%@" placeholders
// filled in order (recipient, category, topic, name, e-mail, phone, message, brand, system, application version,
// device model). Each value is escaped for XML text ("<", "&", quotes) and stripped of characters XML cannot
// carry, so whatever the user types arrives as the same text and never as markup. The values are inserted
// literally: a "%@" inside a value is not a placeholder.
class SupportTicketTemplate {
public:
    static constexpr const char* kResourceName = "email_support_ticket";
    static constexpr const char* kResourceType = "xml";
    static constexpr int kValueCount = 11;

    // The filled ticket; none when the template is missing or does not hold exactly as many placeholders as
    // values were given.
    static std::optional<std::string> ticketWithValues(const std::vector<std::string>& values);
    // Fills `format`'s placeholders in order; none when the counts differ.
    static std::optional<std::string> fill(const std::string& format, const std::vector<std::string>& values);
    static std::string escapedText(const std::string& text);
};
