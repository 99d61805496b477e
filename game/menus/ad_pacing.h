#pragma once
// Interstitial pacing of the menus: every activity entry of a run but the first asks the host for
// an interstitial ad.

namespace tunaloo {

// Counts one activity entry in `ads_counter`; true when the host should be asked for an ad.
bool countActivityEntry();

} // namespace tunaloo
