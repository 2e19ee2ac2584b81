// A reply's header blocks as the transfer hands them over, line by line: status lines, fields, blank lines, in any
// bytes and lengths, several blocks (1xx replies, redirects) in one reply.
#include "fuzz/FuzzSupport.h"
#include "platform/net/ReplyHeaderReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzzsupport::text(data, size);
    platform::ReplyHeaderReader reader;
    bool handedOn = false;
    while (!input.empty()) {
        auto end = input.find('\n');
        auto line = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
        input.remove_prefix(line.size());
        switch (reader.take(line, !handedOn)) {
            case platform::ReplyHeaderReader::Line::TooLarge: return 0;
            case platform::ReplyHeaderReader::Line::Taken: break;
            case platform::ReplyHeaderReader::Line::BlockEnded:
                if (!handedOn && reader.isFinal()) {
                    handedOn = true;
                    (void)reader.headers().toValue();
                }
                (void)reader.headers().value("Location");
                (void)reader.headers().value("content-type");
                break;
        }
    }
    return 0;
}
