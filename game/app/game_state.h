#pragma once
// Game-wide state: what must outlive a scene. Scenes are rebuilt on every visit, so the player's
// choices, the popup flags, the shop basket and the host bridge's values live here, as plain
// variables read and written by name. Nothing here is saved across runs.

#include <cstdint>
#include <string>
#include <vector>

namespace tunaloo {

inline int32_t whichLevel = 1;        // entry picked in the instrument list (1..30)
inline int32_t WhichMainLevel = 0;    // activity on the mode select: 1 play, 3 shop, 4 quiz
inline bool isPlayLevel = false;      // inside the play activity: leaving returns to the instrument list
inline bool isRepairLevel = false;    // current scene is a repair level opened by a repair button
inline int32_t WhichToyRepair = 0;    // list number of the play scene that opened the repair level
inline int32_t Whichinstrument = 0;   // current card of the instrument quiz
inline bool isExitShow = false;       // the exit popup (or another overlay taking the touches) is up
inline bool isPopUpOpen = false;      // a level-complete popup is up
inline int32_t ads_counter = 0;       // activity entries made in this run
inline int32_t str_priceTag[60] = {}; // shop price of item n at index n
inline int32_t WhichItems[50] = {};   // the basket, at indices 1..TotalItemCount
inline int32_t TotalItemCount = 0;
inline int32_t TotalPrice = 0;
inline float LyrX = 0;                // shop shelf position while dragged
inline float viewScaleY = 0;          // vertical squeeze left for the host's banner
inline std::string AndroidJniPackage; // class path of the host activity
inline std::string strVocalLang = "en-us";
inline int32_t buttondistance = 70;   // key spacing of the unicorn piano
inline float HightY = 0;              // vertical offset of the same layout

// Keys of the store shared with the host.
namespace keys {
inline constexpr const char* PackageNameZumbo = "PackageNameZumbo"; // host: package as a slash path
inline constexpr const char* scaleRate = "scaleRate";               // host: banner squeeze
inline constexpr const char* banner_pos_top = "banner_pos_top";     // host: banner on top
inline constexpr const char* CLASSNAME = "CLASSNAME";               // game: current screen name
inline constexpr const char* rectads = "rectads";                   // game: exit popup up
} // namespace keys

// Every variable above, by name, for the script runner's `set` and `state`.
struct GameVariable {
    enum class Type { Int, Bool, Float, Text, IntArray };
    const char* name;
    Type type;
    void* address;
    int length; // arrays only
};
const std::vector<GameVariable>& gameVariables();

// Puts every variable back to its value at process start (tests and fresh script runs).
void resetGameState();

} // namespace tunaloo
