/*
 * Keeps one hash as a stored record, with a link to the application data. The number is optional,
 * so a mark without a hash differs from one whose hash is 0.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class AppData;

// A read mark: the hash of a content link or a feed story.
class News : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "News";
    static std::shared_ptr<News> create();

    // A link hash is a signed 32-bit number; it fits here with its sign kept.
    std::optional<std::int64_t> newsHash() const { return integerValue("newsHash"); }
    void setNewsHash(std::optional<std::int64_t> value) { record::setNumber(*this, "newsHash", value); }

    std::shared_ptr<AppData> RelatedAppData() const;
    void setRelatedAppData(const std::shared_ptr<AppData>& object);

protected:
    News() = default;
};
