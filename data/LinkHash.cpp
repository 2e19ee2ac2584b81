/*
 * Computes a link's hash for both entry points: linkHash hands the link's own short description to
 * linkHashWithShortDescription, which gathers the texts and adds up their hashes.
 */
#include "data/LinkHash.h"

#include "data/Link.h"
#include "data/Location.h"
#include "data/StringHash.h"

std::int32_t linkHash(const Link& link) { return linkHashWithShortDescription(link, link.ShortDescription()); }

std::int32_t linkHashWithShortDescription(const Link& link, const std::optional<std::string>& shortDescription) {
    auto location = link.RelatedLocation();
    const std::optional<std::string> texts[] = {
        link.PageURL(),
        shortDescription,
        link.ApplicationURL(),
        link.ExcludeFromSubscription(),
        link.NewsDescription(),
        link.IconURL(),
        link.NewsURL(),
        link.FeedURL(),
        link.ServiceURL(),
        link.ApplicationURL(),
        link.Title(),
        link.Type(),
        link.NewsPictureUrl(),
        link.Priority(),
        location ? location->Page() : std::nullopt,
        location ? location->Position() : std::nullopt,
        location ? location->Title() : std::nullopt,
    };
    // Unsigned, so that overflow wraps; in a signed sum it would be undefined behaviour. Since
    // this is a plain sum, the order of the texts does not affect the result.
    std::uint32_t sum = 0;
    for (const auto& text : texts)
        if (text) sum += static_cast<std::uint32_t>(StringHash::hash(*text));
    // The same 32 bits read as signed: a sum of 4294967295 comes back as -1.
    return static_cast<std::int32_t>(sum);
}
