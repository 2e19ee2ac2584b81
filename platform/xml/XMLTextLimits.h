#pragma once
#include <cstddef>
#include <string_view>

namespace platform {

// The most attributes one element may carry in XML from outside. Far above the configuration, content and feed
// files (a handful each). libxml2 compares each attribute of an element with the ones before it, so an element
// of many thousand attributes costs seconds.
constexpr int kMaxXMLAttributes = 256;

// The most memory what is read from one XML text may take, bounded before it is read: every element and every
// attribute counted at what it takes at most once read (kXMLElementBytes, kXMLAttributeBytes: the dictionary
// entries, lists and tree nodes of the readers). Ten times the largest XML file accepted
// (ReplyLimits::kXMLFile), so that a text of many tiny elements, which takes far more room read than written,
// is refused at once. The content and configuration files are far below it (5,000 content links: an eighth).
constexpr std::size_t kMaxXMLReadBytes = 40 * 1024 * 1024;
constexpr std::size_t kXMLElementBytes = 256;
constexpr std::size_t kXMLAttributeBytes = 128;

// The limits every reader checks before libxml2 reads a text (XMLError::pastLimit):
// the attributes of each start tag and the bound on what the text becomes. Counted in one pass, in pieces cut
// anywhere: comments, CDATA sections, processing instructions and declarations (a DOCTYPE's internal subset
// included) are stepped over, and quoted attribute values are not looked into. For a well-formed document the
// counts are exact; other text is refused by the parser in any case.
class XMLTextLimits {
public:
    enum class Exceeded { None, Attributes, Size };

    // Reads the next piece. Answers false once a limit is exceeded (and from then on).
    bool feed(std::string_view piece);
    Exceeded exceeded() const { return exceeded_; }
    // The line where the limit was exceeded (from 1).
    int line() const { return line_; }
    // The bound on what the text read so far becomes, in bytes.
    std::size_t readBytesBound() const { return elements_ * kXMLElementBytes + attributes_ * kXMLAttributeBytes; }

    // The whole text at once.
    static Exceeded check(std::string_view text, int* line = nullptr);

private:
    void enterDeclaration(char c);
    void declaration(char c);
    bool exceed(Exceeded what);

    enum class State {
        Text,         // character data
        Open,         // after "<"
        Bang,         // after "<!": a comment, a CDATA section or a declaration
        StartTag,     // in a start tag, outside values
        Value,        // in a quoted attribute value
        Comment,      // until "-->"
        CData,        // until "]]>"
        Instruction,  // until "?>"
        Declaration,  // until ">" outside quotes and the internal subset
        DeclarationQuote,
        EndTag,  // until ">"
    };
    State state_ = State::Text;
    State after_ = State::Text;  // where a comment or instruction returns to (the text, or a declaration)
    char quote_ = 0;
    int bangMatched_ = 0;  // after "<!": 1 for "-", -k for the first k characters of "[CDATA["
    int subset_ = 0;       // "[" open in a declaration
    char last_ = 0, beforeLast_ = 0;
    int tagAttributes_ = 0;
    std::size_t elements_ = 0;
    std::size_t attributes_ = 0;
    int line_ = 1;
    Exceeded exceeded_ = Exceeded::None;
};

}  // namespace platform
