/*
 * Gives the game's global variables a by-name table and a common reset. The table holds addresses,
 * not copies, so a read or write through it acts on the live variable, and a reset shows up there
 * at once.
 */
#include "game/app/game_state.h"

#include <algorithm>
#include <iterator>

namespace tunaloo {

const std::vector<GameVariable>& gameVariables() {
    using T = GameVariable::Type;
    // Built on the first call and shared afterwards. Since the address is untyped, each Type must
    // match its variable's real type; a length of 0 marks a non-array.
    static const std::vector<GameVariable> vars = {
        {"whichLevel", T::Int, &whichLevel, 0},
        {"WhichMainLevel", T::Int, &WhichMainLevel, 0},
        {"isPlayLevel", T::Bool, &isPlayLevel, 0},
        {"isRepairLevel", T::Bool, &isRepairLevel, 0},
        {"WhichToyRepair", T::Int, &WhichToyRepair, 0},
        {"Whichinstrument", T::Int, &Whichinstrument, 0},
        {"isExitShow", T::Bool, &isExitShow, 0},
        {"isPopUpOpen", T::Bool, &isPopUpOpen, 0},
        {"ads_counter", T::Int, &ads_counter, 0},
        {"str_priceTag", T::IntArray, str_priceTag, static_cast<int>(std::size(str_priceTag))},
        {"WhichItems", T::IntArray, WhichItems, static_cast<int>(std::size(WhichItems))},
        {"TotalItemCount", T::Int, &TotalItemCount, 0},
        {"TotalPrice", T::Int, &TotalPrice, 0},
        {"LyrX", T::Float, &LyrX, 0},
        {"viewScaleY", T::Float, &viewScaleY, 0},
        {"AndroidJniPackage", T::Text, &AndroidJniPackage, 0},
        {"strVocalLang", T::Text, &strVocalLang, 0},
        {"buttondistance", T::Int, &buttondistance, 0},
        {"HightY", T::Float, &HightY, 0},
    };
    return vars;
}

// These values repeat the initialisers in the header, so a change to either belongs in both. Three
// defaults are neither zero nor empty: whichLevel, strVocalLang and buttondistance.
void resetGameState() {
    whichLevel = 1;
    WhichMainLevel = 0;
    isPlayLevel = false;
    isRepairLevel = false;
    WhichToyRepair = 0;
    Whichinstrument = 0;
    isExitShow = false;
    isPopUpOpen = false;
    ads_counter = 0;
    // Clears the launch's prices too; they stay 0 until fillPriceTable() runs again.
    std::fill(std::begin(str_priceTag), std::end(str_priceTag), 0);
    std::fill(std::begin(WhichItems), std::end(WhichItems), 0);
    TotalItemCount = 0;
    TotalPrice = 0;
    LyrX = 0;
    viewScaleY = 0;
    // Host calls have no class path after this until the launch sequence sets it again.
    AndroidJniPackage.clear();
    strVocalLang = "en-us";
    buttondistance = 70;
    HightY = 0;
}

} // namespace tunaloo
