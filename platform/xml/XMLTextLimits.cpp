/*
 * Walks XML text once as a state machine, counting start tags and the '=' signs inside them, and
 * builds nothing. Each character goes through the current state, except that long plain runs are
 * skipped by searching for the next character that can matter. The scan's position is held in
 * members, so a piece may end inside a tag, quote or marker and the next feed carries on there.
 * The first limit passed ends the scan for good, and nothing resets the counts, so each text needs
 * its own object.
 */
#include "platform/xml/XMLTextLimits.h"

#include <algorithm>
#include <cstring>

namespace platform {

XMLTextLimits::Exceeded XMLTextLimits::check(std::string_view text, int* line) {
    XMLTextLimits limits;
    limits.feed(text);
    if (line) *line = limits.line();
    return limits.exceeded();
}

bool XMLTextLimits::exceed(Exceeded what) {
    exceeded_ = what;
    return false;
}

// Takes the character that ruled out a comment or CDATA section and passes it on, because it may
// itself count: in "<!>" the '>' already closes the declaration. Inside a subset the open brackets
// are kept, or the '>' of an inner declaration would end the DOCTYPE.
void XMLTextLimits::enterDeclaration(char c) {
    if (after_ != State::Declaration) subset_ = 0;  // a declaration of the document, not one inside a subset
    state_ = State::Declaration;
    declaration(c);
}

void XMLTextLimits::declaration(char c) {
    if (c == '"' || c == '\'') {
        quote_ = c;
        state_ = State::DeclarationQuote;
    } else if (c == '[') {
        ++subset_;
    } else if (c == ']') {
        // A stray ']' must not take the count below zero, where a '>' would no longer end the
        // declaration.
        if (subset_ > 0) --subset_;
    } else if (c == '>' && subset_ == 0) {
        state_ = State::Text;
        // Without this reset, elements after a DOCTYPE whose subset held markup would pass for
        // subset markup and go uncounted.
        after_ = State::Text;
    } else if (c == '<' && subset_ > 0) {
        // Markup inside the internal subset: a comment or instruction comes back here.
        after_ = State::Declaration;
        state_ = State::Open;
    }
}

bool XMLTextLimits::feed(std::string_view piece) {
    static constexpr std::string_view kCData = "[CDATA[";
    if (exceeded_ != Exceeded::None) return false;
    const char* next = piece.data();
    const char* const end = next + piece.size();
    while (next < end) {
        // Character data, a quoted value, an end tag and a start tag outside its values end or change only at a
        // few characters: the run before the next of them is stepped over at once, counting only its lines and
        // keeping its last two characters.
        const char* runEnd = next;
        auto upTo = [&](char stop) {
            const auto* found = static_cast<const char*>(std::memchr(next, stop, static_cast<std::size_t>(end - next)));
            return found ? found : end;
        };
        if (state_ == State::Text) runEnd = upTo('<');
        else if (state_ == State::Value)
            runEnd = upTo(quote_);
        else if (state_ == State::EndTag)
            runEnd = upTo('>');
        else if (state_ == State::StartTag)
            runEnd = std::find_if(next, end, [](char c) { return c == '"' || c == '\'' || c == '=' || c == '>'; });
        if (runEnd > next) {
            line_ += static_cast<int>(std::count(next, runEnd, '\n'));
            // After a run of one character, the one before it is the last of the previous step or
            // piece.
            beforeLast_ = runEnd - next >= 2 ? runEnd[-2] : last_;
            last_ = runEnd[-1];
            next = runEnd;
            if (next == end) break;
        }
        const char c = *next++;
        switch (state_) {
            case State::Text:
                if (c == '<') state_ = State::Open;
                break;
            case State::Open:
                if (c == '!') {
                    state_ = State::Bang;
                    bangMatched_ = 0;
                } else if (c == '?') {
                    state_ = State::Instruction;
                } else if (after_ == State::Declaration) {
                    state_ = State::Declaration;  // other markup of the internal subset
                    declaration(c);
                } else if (c == '/') {
                    state_ = State::EndTag;
                } else {
                    state_ = State::StartTag;
                    tagAttributes_ = 0;
                    // Checked at each tag, so the scan stops early: 163,840 elements without
                    // attributes come to exactly 40 MB and pass, the next one is refused.
                    if (++elements_ * kXMLElementBytes + attributes_ * kXMLAttributeBytes > kMaxXMLReadBytes)
                        return exceed(Exceeded::Size);
                }
                break;
            case State::Bang:
                // "<!--" opens a comment, "<![CDATA[" a CDATA section (in the text only); the rest declares.
                if (bangMatched_ == 0 && c == '-') {
                    bangMatched_ = 1;
                } else if (bangMatched_ == 1) {
                    if (c == '-') state_ = State::Comment;
                    else
                        enterDeclaration(c);
                } else if (bangMatched_ <= 0 && after_ == State::Text &&
                           c == kCData[static_cast<size_t>(-bangMatched_)]) {
                    // Counts down, one per matched character: '[' gives -1, 'C' is then compared
                    // with index 1, and the seventh match, -7, opens the section, even across
                    // pieces.
                    if (--bangMatched_ == -static_cast<int>(kCData.size())) state_ = State::CData;
                } else {
                    enterDeclaration(c);
                }
                break;
            case State::StartTag:
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::Value;
                } else if (c == '=') {
                    // One '=' outside quotes stands for one attribute, so x="1=2" counts once; the
                    // 256th in a tag passes this test and the 257th is refused.
                    if (++tagAttributes_ > kMaxXMLAttributes) return exceed(Exceeded::Attributes);
                    if (elements_ * kXMLElementBytes + ++attributes_ * kXMLAttributeBytes > kMaxXMLReadBytes)
                        return exceed(Exceeded::Size);
                } else if (c == '>') {
                    state_ = State::Text;
                }
                break;
            case State::Value:
                if (c == quote_) state_ = State::StartTag;
                break;
            case State::Comment:
                if (c == '>' && last_ == '-' && beforeLast_ == '-') state_ = after_;
                break;
            case State::CData:
                if (c == '>' && last_ == ']' && beforeLast_ == ']') state_ = State::Text;
                break;
            case State::Instruction:
                if (c == '>' && last_ == '?') state_ = after_;
                break;
            case State::Declaration: declaration(c); break;
            case State::DeclarationQuote:
                if (c == quote_) state_ = State::Declaration;
                break;
            case State::EndTag:
                if (c == '>') state_ = State::Text;
                break;
        }
        // Done after the switch, so the end-marker tests see the two characters before c, and a
        // refusal returns with the line of the character that caused it.
        if (c == '\n') ++line_;
        beforeLast_ = last_;
        last_ = c;
    }
    return true;
}

}  // namespace platform
