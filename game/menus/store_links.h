#pragma once
// The store pages of the publisher's other apps that the instrument select's last two entries open.
// Builds and tests may set their own links; only links of the app store's own forms are ever opened.

#include <string>
#include <string_view>

namespace tunaloo {

struct StoreLinks {
    static constexpr const char* kDefaultFirst = "market://details?id=org.tunaloo.toyshop";
    static constexpr const char* kDefaultSecond = "market://details?id=org.tunaloo.musicband";

    std::string first = kDefaultFirst;   // entry 29
    std::string second = kDefaultSecond; // entry 30
};

// The links in use; assign to override (`storeLinks().first = "..."`, `storeLinks() = {}` restores).
StoreLinks& storeLinks();

// Whether a link is a store page in one of the store's own forms:
//   market://details?id=<package>
//   https://play.google.com/store/apps/details?id=<package>
// with <package> a dotted application id and nothing after it.
bool isStoreLink(std::string_view url);

// Opens a store link through the engine's URL service; anything else is refused and logged.
bool openStoreLink(const std::string& url);

} // namespace tunaloo
