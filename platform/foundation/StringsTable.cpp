/*
 * Turns the raw bytes of a strings table into a map of UTF-8 keys and texts. The bytes are first
 * brought to UTF-8, whatever encoding they came in, so the parser deals with one form. The parser
 * then walks that text with a single cursor, which its helpers move forward past blanks, words and
 * quoted texts. The first error ends the parse without partial entries, and the cursor's place at
 * that moment gives the line in the message.
 */
#include "platform/foundation/StringsTable.h"

#include <unicode/unistr.h>

#include <cctype>

namespace platform {

namespace {

// Writes one code point as one to four UTF-8 bytes: the lead byte tells the length, and each
// following byte carries six bits. For example 0x20AC takes the three-byte branch and becomes E2
// 82 AC. Surrogates are not checked here, so quoted() has to join or replace them first.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Pairs the bytes into 16-bit units in the given order and lets ICU convert them, which joins
// surrogate pairs and puts U+FFFD for a lone half. An odd byte count is the one thing refused.
// Big-endian 00 41 and little-endian 41 00 both give "A".
std::optional<std::string> decodeUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    icu::UnicodeString text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        text.append(static_cast<char16_t>((hi << 8) | lo));
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Bytes above 0x7F count as word characters, so a multi-byte UTF-8 character is not cut in two. As
// '/' counts too, "a//b" is one word and starts no comment.
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == ':' || c == '/' ||
           c == '-' || (static_cast<unsigned char>(c) & 0x80);
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Reads entries until the text ends between two of them. A key that appears twice keeps its
    // last value.
    std::optional<StringsTable::Entries> run(std::string* error) {
        StringsTable::Entries entries;
        while (true) {
            if (!skipBlanks()) return fail(error, "unterminated comment");
            if (pos_ >= text_.size()) return entries;
            auto key = token();
            if (!key) return fail(error, "expected a key");
            if (!skipBlanks()) return fail(error, "unterminated comment");
            // The key is copied before it is moved into the map below, so that an entry without
            // '=' can map it to itself.
            std::string value = *key;
            if (peek() == '=') {
                ++pos_;
                if (!skipBlanks()) return fail(error, "unterminated comment");
                auto text = token();
                if (!text) return fail(error, "expected a text after '='");
                value = std::move(*text);
                if (!skipBlanks()) return fail(error, "unterminated comment");
            }
            if (peek() != ';') return fail(error, "expected ';'");
            ++pos_;
            entries[std::move(*key)] = std::move(value);
        }
    }

private:
    // The zero answered at the end matches none of the characters asked for, so callers need no
    // bounds check of their own.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // Counts the line breaks before the cursor, so lines start at 1. An unterminated comment is
    // reported where it opens, because skipBlanks leaves the cursor there; an unterminated quoted
    // text is reported at the end of the input.
    std::nullopt_t fail(std::string* error, const char* what) {
        if (error) {
            size_t line = 1;
            for (size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
            *error = std::string(what) + " at line " + std::to_string(line);
        }
        return std::nullopt;
    }

    // Skips white space and comments; false on an unterminated block comment.
    bool skipBlanks() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Expects blanks to be skipped already. Absent means that no word starts here or that the
    // quoted text is malformed; a quoted text may be empty, an unquoted word may not.
    std::optional<std::string> token() {
        if (peek() == '"') return quoted();
        size_t start = pos_;
        while (pos_ < text_.size() && isWordChar(text_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Reads exactly this many hex digits and moves the cursor only when all of them are valid.
    // "00e9" gives 14 * 16 + 9 = 233.
    std::optional<unsigned> hex(size_t digits) {
        if (pos_ + digits > text_.size()) return std::nullopt;
        unsigned value = 0;
        for (size_t i = 0; i < digits; ++i) {
            char c = text_[pos_ + i];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : (std::tolower(c) - 'a' + 10));
        }
        pos_ += digits;
        return value;
    }

    // Copies plain runs whole and decodes escapes one by one. A \U escape holds one UTF-16 unit,
    // so the first half of a surrogate pair waits in pendingHigh until the next escape shows
    // whether its partner follows.
    std::optional<std::string> quoted() {
        ++pos_;  // opening quote
        std::string out;
        char16_t pendingHigh = 0;
        // Called before anything else is added to the text: a waiting first half that got no
        // partner becomes U+FFFD in its own place.
        auto flushHigh = [&] {
            if (pendingHigh) appendUtf8(out, 0xFFFD);
            pendingHigh = 0;
        };
        while (pos_ < text_.size()) {
            // A run of plain characters goes in at once.
            size_t plain = pos_;
            while (plain < text_.size() && text_[plain] != '"' && text_[plain] != '\\') ++plain;
            if (plain > pos_) {
                flushHigh();
                out.append(text_.substr(pos_, plain - pos_));
                pos_ = plain;
                continue;
            }
            char c = text_[pos_++];
            if (c == '"') {
                flushHigh();
                return out;
            }
            if (c != '\\') {
                flushHigh();
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) break;
            char e = text_[pos_++];
            if (e == 'U' || e == 'u') {
                auto unit = hex(4);
                if (!unit) return std::nullopt;
                if (*unit >= 0xD800 && *unit < 0xDC00) {
                    flushHigh();
                    pendingHigh = static_cast<char16_t>(*unit);
                } else if (*unit >= 0xDC00 && *unit < 0xE000 && pendingHigh) {
                    // \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as one
                    // four-byte character rather than two broken halves.
                    appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (*unit - 0xDC00));
                    pendingHigh = 0;
                } else {
                    flushHigh();
                    appendUtf8(out, (*unit >= 0xD800 && *unit < 0xE000) ? 0xFFFD : *unit);
                }
                continue;
            }
            flushHigh();
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'v': out += '\v'; break;
                case '0':
                case '1':
                case '2':
                case '3':
                case '4':
                case '5':
                case '6':
                case '7': {
                    // Takes up to two more octal digits. The number is a code point, not a raw
                    // byte: \351 is 3 * 64 + 5 * 8 + 1 = 233 and is written as the two bytes C3
                    // A9.
                    unsigned value = static_cast<unsigned>(e - '0');
                    for (int i = 0; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i)
                        value = value * 8 + static_cast<unsigned>(text_[pos_++] - '0');
                    appendUtf8(out, value);
                    break;
                }
                default: out += e; break;  // \" \\ \' and any other character stand for themselves
            }
        }
        return std::nullopt;  // unterminated
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// Looks for a byte-order mark, then for the zero byte, and otherwise passes the bytes on as UTF-8
// without checking them. The mark has to go: isWordChar accepts its bytes, so the parser would
// read it as the start of the first word.
std::optional<std::string> StringsTable::decodeText(std::string_view bytes) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return decodeUtf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) return decodeUtf16(bytes.substr(2), true);
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return std::string(bytes.substr(3));
    // UTF-16 without a byte-order mark: the text starts with an ASCII character next to a zero byte.
    if (bytes.size() >= 2 && byte(0) == 0 && byte(1) != 0) return decodeUtf16(bytes, true);
    if (bytes.size() >= 2 && byte(0) != 0 && byte(1) == 0) return decodeUtf16(bytes, false);
    return std::string(bytes);
}

// The parser only views the decoded text, which therefore has to live until run() returns; the
// entries own their strings. `error` is left untouched on success.
std::optional<StringsTable::Entries> StringsTable::parse(std::string_view bytes, std::string* error) {
    auto text = decodeText(bytes);
    if (!text) {
        if (error) *error = "malformed UTF-16";
        return std::nullopt;
    }
    return Parser(*text).run(error);
}

}  // namespace platform
