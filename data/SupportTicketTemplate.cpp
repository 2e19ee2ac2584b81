/*
 * Builds the ticket text by loading the template from the bundle and splicing escaped values into
 * it in one pass from left to right. A failure on the way gives no text at all, never a partly
 * filled one.
 */
#include "data/SupportTicketTemplate.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/xml/XMLElement.h"

std::optional<std::string> SupportTicketTemplate::ticketWithValues(const std::vector<std::string>& values) {
    auto bundle = platform::Bundle::mainBundle();
    auto path = bundle ? bundle->pathForResource(kResourceName, kResourceType) : std::nullopt;
    auto format = path ? platform::readFile(*path) : std::nullopt;
    if (!format) return std::nullopt;
    return fill(*format, values);
}

std::optional<std::string> SupportTicketTemplate::fill(const std::string& format,
                                                       const std::vector<std::string>& values) {
    std::string result;
    size_t next = 0, start = 0;
    while (true) {
        const size_t at = format.find("%@", start);
        if (at == std::string::npos) break;
        if (next >= values.size()) return std::nullopt;
        // Copies the template text between two placeholders. For "a%@b" and the value "x", at is
        // 1, so "a" and "x" are appended, start becomes 3, and "b" follows after the loop.
        result.append(format, start, at - start);
        result += escapedText(values[next++]);
        start = at + 2;
    }
    if (next != values.size()) return std::nullopt;
    result.append(format, start, std::string::npos);
    return result;
}

std::string SupportTicketTemplate::escapedText(const std::string& text) {
    const std::string safe = platform::XMLElement::xmlSafeText(text);
    std::string escaped;
    escaped.reserve(safe.size());
    // Each character is replaced once, in a single pass, so the ampersand of an entity just
    // written is not escaped again.
    for (char c : safe) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}
