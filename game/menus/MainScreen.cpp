/*
 * Builds the title screen, whose parts enter from outside their resting places, and leads on to
 * the mode select. The set-up places each sprite at its start and hands the rest to actions, so
 * there is no per-frame code here. Buttons jump in and then wobble, characters walk in while
 * animating, and title pieces drop from above. Taps schedule their effect after kPressDelay,
 * whereas the back key ends the game at once.
 */
#include "game/menus/MainScreen.h"

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/director/director.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"
#include "game/overlays/particle.h"

namespace tunaloo {

TUNALOO_REGISTER_SCENE(MainScreen)

namespace {
constexpr float kPressDelay = 0.5f;
constexpr float kFade = 0.5f;
const char* const kTapSound = "pop_13.mp3";

struct CharacterRow {
    int frames;       // char_<n>_1.png .. char_<n>_<frames>.png
    eng::Vec2 rest;   // design units
    // Negative enters from the left, positive from the right. It is added after scaling, so the
    // distance stays 1000 at any window size.
    float enterFromX; // offset of the start from the rest position
    float walkSeconds;
};
// Walk-in time: 0.2 n + 2 s for the outer two, 0.2 n + 1 s for the inner two.
constexpr CharacterRow kCharacters[4] = {
    {4, {153, 273}, -1000, 0.2f * 1 + 2},
    {2, {352, 312}, -1000, 0.2f * 2 + 1},
    {4, {584, 302}, +1000, 0.2f * 3 + 1},
    {2, {839, 243}, +1000, 0.2f * 4 + 2},
};
constexpr float kCharacterFrameSeconds = 0.5f;

// Each piece drops from 500 units above in 1 + 0.2 n s.
constexpr eng::Vec2 kTitleRest[3] = {{220, 606}, {585, 602}, {875, 603}};
constexpr float kTitleDropHeight = 500;

constexpr eng::Vec2 kPlayRest{433, 10};
constexpr eng::Vec2 kMoreRest{586, 10};
constexpr int kButtonZ = 2;
// The full entrance: kJumps hops spread over these seconds.
constexpr float kJumpSeconds = 2.0f, kJumpHeight = 50;
constexpr int kJumps = 5;
constexpr float kWobbleStep = 0.5f, kWobbleAngle = 10, kWobbleStretch = 0.1f;

constexpr float kTitleSoundDelay = 0.2f;
constexpr int kOverlayZ = 100;
} // namespace

bool MainScreen::init() {
    // No exit popup is ever shown over a menu: a flag a level left set would lock every tap here.
    isExitShow = false;
    return GameLayer::init();
}

void MainScreen::buildContent() {
    // The overlay is optional: if it cannot be created, the screen is built without it. Its z of
    // 100 puts it above the buttons at 2.
    if (auto overlay = Particle::create()) m_particles = addChild(std::move(overlay), kOverlayZ);
    m_background = addSprite("MainScreen_Bg.png", {512, 384});
    // The start is in layer coordinates, the rest in design units that addButton scales itself. At
    // 1024 x 768 play starts at x -567 and more at x 1586.
    m_play = addButton("MS_Play.png", {kPlayRest.x * sx - 1000, kPlayRest.y * sy}, kPlayRest);
    m_more = addButton("MS_More.png", {1000 + kMoreRest.x * sx, kMoreRest.y * sy}, kMoreRest);
    addCharacters();
    addTitle();
    m_background->runAction(
        eng::seq(eng::delay(kTitleSoundDelay), eng::callFunc([] { playEffect("TunalooTitle.mp3"); })));
}

eng::Sprite* MainScreen::addButton(const char* image, eng::Vec2 start, eng::Vec2 rest) {
    eng::Sprite* button = addSprite(image, {0, 0}, kButtonZ);
    // With the anchor at the bottom centre, the wobble turns and stretches the button about its
    // foot.
    button->setAnchorPoint({0.5f, 0.0f}); // stands on its position
    button->setPosition(start);
    // Copied to locals so that the wobble, which runs long after this function returns, holds
    // plain values and not the layer.
    float bx = sx, by = sy;
    auto wobble = [bx, by] {
        auto step = [bx, by](float angle, float stretch) {
            return eng::together(eng::rotateTo(kWobbleStep, angle),
                                 eng::scaleTo(kWobbleStep, bx, by + stretch));
        };
        // Left, upright, right, upright at 0.5 s a step: one cycle takes 2 s and ends upright, so
        // the loop has no visible jump.
        return eng::repeatForever(eng::seq(step(-kWobbleAngle, kWobbleStretch), step(0, 0),
                                           step(kWobbleAngle, kWobbleStretch), step(0, 0)));
    };
    // The wobble is started from a callback once the jumps are over, so the two do not fight over
    // the button. The captured pointer is good there because the action runs on that same button.
    button->runAction(eng::seq(eng::jumpTo(kJumpSeconds, at(rest.x, rest.y), kJumpHeight, kJumps),
                               eng::callFunc([button, wobble] { button->runAction(wobble()); })));
    return button;
}

void MainScreen::addCharacters() {
    for (int i = 0; i < 4; ++i) {
        const CharacterRow& row = kCharacters[i];
        int n = i + 1;
        std::vector<std::string> frames;
        for (int f = 1; f <= row.frames; ++f)
            frames.push_back(eng::format("char_%d_%d.png", n, f));
        eng::Vec2 rest = at(row.rest.x, row.rest.y);
        eng::Sprite* c = addSprite(frames.front(), row.rest);
        // Moves the sprite from its rest to the entry point. At 1024 x 768 the first character
        // starts at x -847 and walks to 153 in 2.2 s.
        c->setPosition(rest.x + row.enterFromX, rest.y);
        // Frames and walk are separate actions, so they run side by side and neither waits for the
        // other.
        c->runAction(eng::animate(std::move(frames), kCharacterFrameSeconds, -1));
        c->runAction(eng::moveTo(row.walkSeconds, rest));
        m_characters[i] = c;
    }
}

void MainScreen::addTitle() {
    for (int i = 0; i < 3; ++i) {
        int n = i + 1;
        eng::Vec2 rest = at(kTitleRest[i].x, kTitleRest[i].y);
        eng::Sprite* piece = addSprite(eng::format("MS_Title_%d.png", n), kTitleRest[i]);
        piece->setPosition(rest.x, rest.y + kTitleDropHeight);
        // The pieces land one after another, at 1.2, 1.4 and 1.6 s. The easing carries each
        // slightly past its rest before it settles.
        piece->runAction(eng::easeBackOut(eng::moveTo(1 + 0.2f * static_cast<float>(n), rest)));
        m_titlePieces[i] = piece;
    }
}

void MainScreen::touchBegan(const TouchPoint& t) {
    // More is tested first; taps count at once, also while the buttons are still jumping in.
    if (m_more->boundingBox().contains(t.pos)) {
        pressButton(m_more, kTapSound, kPressDelay, &MainScreen::showMore);
    } else if (m_play->boundingBox().contains(t.pos)) {
        pressButton(m_play, kTapSound, kPressDelay, &MainScreen::openModeSelect);
    }
}

void MainScreen::showMore(float) {
    AppShell::ShowMore();
}

void MainScreen::openModeSelect(float) {
    changeScene("MainLevelScreen", kFade);
}

void MainScreen::onKeyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack) return;
    eng::audio().stopAllEffects();
    // Cancels a pending button press, so that no scene change or more-games call fires while the
    // game is ending.
    unscheduleAllCallbacks();
    eng::director().end();
}

} // namespace tunaloo
