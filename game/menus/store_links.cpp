/*
 * Lets a link through to the engine's URL opener after matching its prefix and the id behind it.
 * openStoreLink asks isStoreLink, which strips a known prefix and hands the rest to
 * isApplicationId.
 */
#include "game/menus/store_links.h"

#include "engine/core/log.h"
#include "engine/director/director.h"

namespace tunaloo {

namespace {
constexpr std::string_view kStorePrefixes[] = {
    "market://details?id=",
    "https://play.google.com/store/apps/details?id=",
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An Android application id: two or more dot-separated parts, each a letter then letters, digits
// or underscores.
bool isApplicationId(std::string_view id) {
    int parts = 0;
    size_t start = 0;
    // Running up to and including id.size() lets a trailing dot yield an empty part, which is
    // refused: "a.b." fails, "a.b" passes, and "a" fails with one part.
    while (start <= id.size()) {
        size_t dot = id.find('.', start);
        std::string_view part =
            id.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || !isLetter(part.front())) return false;
        for (char c : part)
            if (!isLetter(c) && !isDigit(c) && c != '_') return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts >= 2;
}
} // namespace

StoreLinks& storeLinks() {
    // One instance, made at the first call and shared by reference, so an assignment lasts until
    // the next.
    static StoreLinks links;
    return links;
}

bool isStoreLink(std::string_view url) {
    for (std::string_view prefix : kStorePrefixes)
        if (url.starts_with(prefix)) return isApplicationId(url.substr(prefix.size()));
    return false;
}

bool openStoreLink(const std::string& url) {
    if (!isStoreLink(url)) {
        eng::log("store link refused: '%s'", url.c_str());
        return false;
    }
    eng::director().openURL(url);
    return true;
}

} // namespace tunaloo
