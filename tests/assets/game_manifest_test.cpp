// The manifest and the game code name the same files: a typo on either side fails here, before a
// child sees an empty spot.
#include <gtest/gtest.h>

#include "assets/manifest_check/manifest_check.h"

TEST(ManifestAgainstGame, EveryNameTheGameLoadsHasARowAndEveryRowIsUsed) {
    auto parsed = assetpack::loadManifest(TUNALOO_ASSET_MANIFEST);
    ASSERT_TRUE(parsed.ok()) << parsed.describeErrors();
    auto report = assetpack::checkManifestAgainstSource(parsed.manifest, TUNALOO_SOURCE_DIR "/game");
    EXPECT_TRUE(report.ok()) << report.describe();
}
