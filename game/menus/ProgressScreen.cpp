/*
 * Builds the splash in init and runs it on timed actions from there on. The bar's fill, the laugh
 * and the wait for handOver start together; handOver fires after kWaitSeconds, swaps the sounds
 * and changes the scene. addNodes has to run first, because the bar and the animated sprites are
 * null until it has.
 */
#include "game/menus/ProgressScreen.h"

#include "engine/nodes/progress_bar.h"
#include "game/frame/scene_registry.h"

namespace tunaloo {

TUNALOO_REGISTER_SCENE(ProgressScreen)

namespace {
// These sit at their design positions at scale 1, whatever the scale factors.
struct UnscaledRow {
    const char* image;
    eng::Vec2 pos;
    int z;
};
constexpr UnscaledRow kDecoration{"ps_Rotation-Animation.png", {508, 440}, 0};
constexpr UnscaledRow kCaption{"ps_Loading-1.png", {540, 239}, 0};
constexpr UnscaledRow kCharacter{"ps_ch-1.png", {508, 440}, 1};
constexpr UnscaledRow kBarFrame{"ps_Progress-bar.png", {533, 181}, 1};
constexpr UnscaledRow kBarFill{"ps_Progress-bar-inside.png", {533, 181}, 2};

constexpr float kFrameSeconds = 1.0f;
const char* const kLaugh = "Tunaloo_GirlLaugh.mp3";
const char* const kMusic = "bg-music-tunaloo.mp3";
} // namespace

bool ProgressScreen::init() {
    beginSetUp();
    addNodes();
    // The fill and the hand-over below share kWaitSeconds, so the bar reaches 100 just as the
    // screen ends: over 5 s it gains 20 percent a second.
    m_barFill->runAction(eng::progressFromTo(kWaitSeconds, 0, 100));
    playEffect(kLaugh, true);
    runAction(eng::seq(eng::delay(kWaitSeconds), eng::callFunc([this] { handOver(); })));
    // Touches and the back key are heard but do nothing here.
    addTouchListener();
    scheduleFrameUpdate();
    startFrameAnimations();
    TouchOn();
    return true;
}

void ProgressScreen::addNodes() {
    m_background = addSprite("ps_BG.png", {512, 384});
    // addChild takes over the sprite and returns the plain pointer that the member keeps.
    auto unscaled = [this](const UnscaledRow& row) {
        auto sprite = eng::Sprite::create(row.image);
        sprite->setPosition(row.pos);
        return addChild(std::move(sprite), row.z);
    };
    m_decoration = unscaled(kDecoration);
    m_caption = unscaled(kCaption);
    m_character = unscaled(kCharacter);
    m_barFrame = unscaled(kBarFrame);

    auto bar = eng::ProgressBar::create(kBarFill.image);
    bar->setType(eng::ProgressBar::Type::Bar);
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0}); // grows from the left edge, full height throughout
    bar->setPercentage(0);
    bar->setPosition(kBarFill.pos);
    m_barFill = addChild(std::move(bar), kBarFill.z);
}

void ProgressScreen::startFrameAnimations() {
    // The sprite was created with ps_Loading-1.png, so the list starts at the second picture and
    // closes the loop with the first; the character's list does the same.
    m_caption->runAction(
        eng::animate({"ps_Loading-2.png", "ps_Loading-3.png", "ps_Loading-1.png"}, kFrameSeconds, -1));
    m_character->runAction(
        eng::animate({"ps_ch-2.png", "ps_ch-3.png", "ps_ch-4.png", "ps_ch-1.png"}, kFrameSeconds, -1));
}

void ProgressScreen::handOver() {
    eng::audio().stopAllEffects();
    eng::audio().playBackgroundMusic(kMusic, true);
    eng::audio().setBackgroundMusicVolume(kMusicVolume);
    changeScene("MainScreen");
}

} // namespace tunaloo
