/*
 * Tests the counter before adding one: 0 gives false, 1 gives true.
 */
#include "game/menus/ad_pacing.h"

#include "game/app/game_state.h"

namespace tunaloo {

bool countActivityEntry() {
    return ads_counter++ >= 1;
}

} // namespace tunaloo
