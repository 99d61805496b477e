/*
 * Runs the icon list on three pieces of state: m_page, the global whichLevel and the actions
 * running on m_background. buildContent takes the page from whichLevel and schedules LevelChange,
 * which shows that page's icons; an arrow tap alters m_page and schedules it again. An icon tap
 * goes to pickEntry, which stores the entry in whichLevel and schedules redirToLvl to open it.
 * Delays put on m_background keep busy() true meanwhile, so arrow and icon taps have to wait; More
 * and Back are tested before that check.
 */
#include "game/menus/Toyplaylevelscreen.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"
#include "game/menus/ad_pacing.h"
#include "game/menus/store_links.h"

namespace tunaloo {

TUNALOO_REGISTER_SCENE(Toyplaylevelscreen)

namespace {
constexpr float kPressDelay = 0.5f;
constexpr float kFade = 0.5f;
const char* const kTapSound = "pop_13.mp3";

struct Entry {
    int page;
    eng::Vec2 pos; // design units
    const char* opens;
};
// Entry n is row n - 1. Entry 28 is parked off screen and opens nothing; 29 and 30 are store links.
constexpr Entry kEntryTable[Toyplaylevelscreen::kEntries] = {
    {1, {161, 436}, "Pod_Piano"},      {1, {377, 444}, "Unicorn_Piano"},  {1, {627, 448}, "House_Piano"},
    {1, {865, 438}, "Piano"},          {1, {164, 164}, "Guitar1"},        {1, {381, 145}, "Guitar2"},
    {1, {611, 149}, "Guitar3"},        {1, {855, 166}, "Xylophone"},      {2, {158, 409}, "Radio_Piano"},
    {2, {379, 427}, "Band_Piano"},     {2, {622, 436}, "CD_Player"},      {2, {857, 436}, "TV_View"},
    {2, {158, 173}, "Telephone"},      {2, {374, 161}, "Drum_Piano"},     {2, {599, 162}, "Toy1LevelPlay"},
    {2, {855, 178}, "Toy2LevelPlay"},  {3, {157, 432}, "Toy3LevelPlay"},  {3, {387, 426}, "Toy4LevelPlay"},
    {3, {624, 415}, "Toy5LevelPlay"},  {3, {854, 415}, "Toy6LevelPlay"},  {3, {166, 170}, "Toy7LevelPlay"},
    {3, {377, 144}, "Toy8LevelPlay"},  {3, {611, 128}, "Toy9LevelPlay"},  {3, {846, 138}, "Toy10LevelPlay"},
    {4, {159, 445}, "Toy11LevelPlay"}, {4, {394, 427}, "Toy12LevelPlay"}, {4, {643, 448}, "Toy13LevelPlay"},
    {4, {20000, 20000}, nullptr},      {4, {862, 439}, nullptr},          {4, {150, 144}, nullptr},
};
constexpr int kFirstStoreLink = 29, kSecondStoreLink = 30;

constexpr SpriteRow kBackground{"Toyplay_LvlScreen.png", {512, 384}};
constexpr SpriteRow kTitle{"ToyPlay_title.png", {512, 611}};
constexpr SpriteRow kNext{"Toyplay_lvlNxt.png", {812, 613}};
constexpr SpriteRow kPrevious{"Toyplay_lvlNxt.png", {225, 613}};
constexpr SpriteRow kMore{"btn_more.png", {974, 600}};
constexpr SpriteRow kBack{"btn_back.png", {50, 600}};

constexpr float kPromptDelay = 0.2f;
constexpr float kFirstShowDelay = 0.5f;
constexpr float kPreviousShowDelay = 0.1f;
constexpr float kArrowOut = 0.2f;

// The page show: icon k waits 0.5 + 0.25 k s, then spins to 720 degrees while it grows to the
// 190 box and settles to the 170 box.
constexpr float kShowStart = 0.5f, kShowStagger = 0.25f, kShowStep = 0.3f, kShowSpin = 720;
constexpr float kShowBigBox = 190, kShowRestBox = 170;

constexpr float kFireworksSeconds = 0.5f, kFireworksScale = 0.5f;
constexpr int kFireworksZ = 20;
constexpr float kHopSeconds = 0.5f, kHopHeight = 50;
constexpr float kOpenDelay = 0.2f;
constexpr float kMoreWobble = 10, kMoreWobbleStep = 0.5f;
} // namespace

int Toyplaylevelscreen::pageOf(int entry) {
    // Entries count from 1 and rows from 0, hence the range test before the - 1. Page 0 matches no
    // row, so LevelChange then shows nothing.
    if (entry < 1 || entry > kEntries) return 0;
    return kEntryTable[entry - 1].page;
}

const char* Toyplaylevelscreen::targetOf(int entry) {
    if (entry < 1 || entry > kEntries) return nullptr;
    return kEntryTable[entry - 1].opens;
}

float Toyplaylevelscreen::getScaleFacter(eng::Size box, eng::Size image) {
    if (image.width <= 0 || image.height <= 0) return 0; // nothing to fit
    // The smaller ratio wins, so the whole image fits: 340 by 170 in a 170 box gives min(0.5, 1) =
    // 0.5.
    return std::min(box.width / image.width, box.height / image.height);
}

bool Toyplaylevelscreen::init() {
    // Every visit starts outside a repair level.
    isRepairLevel = false;
    // No exit popup is ever shown over a menu: a flag a level left set would lock every tap here.
    isExitShow = false;
    return GameLayer::init();
}

void Toyplaylevelscreen::buildContent() {
    addNodes();
    m_background->runAction(eng::seq(
        eng::delay(kPromptDelay),
        eng::callFunc([] { TextToSpeechController::text_To_Speech("Select a Instrument", strVocalLang); })));
    // With whichLevel at 12 the list opens on page 2, where that entry sits.
    m_page = pageOf(whichLevel); // none when whichLevel names no entry: no icons are shown
    setArrowOpacitiesForStart();
    scheduleOnce(&Toyplaylevelscreen::LevelChange, kFirstShowDelay);
    // A bare delay changes nothing on screen; it is here to be counted by busy().
    m_background->runAction(eng::delay(kShowBusySeconds));
}

void Toyplaylevelscreen::addNodes() {
    m_background = addSprite(kBackground);
    m_title = addSprite(kTitle);
    m_next = addSprite(kNext);
    m_next->setScale(0);
    m_previous = addSprite(kPrevious);
    m_previous->setFlippedX(true);
    m_previous->setScale(0);
    m_more = addSprite(kMore);
    m_more->runAction(eng::repeatForever(
        eng::seq(eng::rotateTo(kMoreWobbleStep, -kMoreWobble), eng::rotateTo(kMoreWobbleStep, 0),
                 eng::rotateTo(kMoreWobbleStep, kMoreWobble), eng::rotateTo(kMoreWobbleStep, 0))));
    m_back = addSprite(kBack);
    // All 30 icons exist from the start at scale 0, so an entry has the same index in the table,
    // m_icons and m_iconRest whatever page is shown. m_iconRest holds the position where the hop
    // in pickEntry lands.
    for (int i = 0; i < kEntries; ++i) {
        m_iconRest[i] = at(kEntryTable[i].pos.x, kEntryTable[i].pos.y);
        m_icons[i] = addSprite(eng::format("LS_Levels_%d.png", i + 1), kEntryTable[i].pos);
        m_icons[i]->setScale(0);
    }
}

// Sets both arrows, because the first page can be any of the four. LevelChange later corrects just
// the arrow that can differ after a step of one page: 3 to 4 dims next, 4 to 3 lights it again. A
// jump across several pages would need both set, as here.
void Toyplaylevelscreen::setArrowOpacitiesForStart() {
    switch (m_page) {
    case 1:
        m_next->setOpacity(kActive);
        m_previous->setOpacity(kDimmed);
        break;
    case 2:
    case 3:
        m_next->setOpacity(kActive);
        m_previous->setOpacity(kActive);
        break;
    case 4:
        m_next->setOpacity(kDimmed);
        m_previous->setOpacity(kActive);
        break;
    default:
        break;
    }
}

void Toyplaylevelscreen::LevelChange(float) {
    for (eng::Sprite* icon : m_icons)
        icon->setScale(0);
    switch (m_page) {
    case 1:
        m_previous->setOpacity(kDimmed);
        break;
    case 2:
        m_previous->setOpacity(kActive);
        break;
    case 3:
        m_next->setOpacity(kActive);
        break;
    case 4:
        m_next->setOpacity(kDimmed);
        break;
    default:
        break;
    }
    // Counts the icons of this page alone, so the stagger starts afresh on each page. With eight
    // icons the last waits 0.5 + 0.25 * 7 = 2.25 s and, after two 0.3 s scale steps, rests at 2.85
    // s.
    int shown = 0;
    for (int i = 0; i < kEntries; ++i) {
        if (kEntryTable[i].page != m_page) continue;
        eng::Sprite* icon = m_icons[i];
        eng::Size image = icon->contentSize();
        float big = getScaleFacter({kShowBigBox, kShowBigBox}, image);
        float rest = getScaleFacter({kShowRestBox, kShowRestBox}, image);
        icon->runAction(eng::seq(eng::delay(kShowStart + kShowStagger * static_cast<float>(shown)),
                                 eng::together(eng::rotateTo(kShowStep, kShowSpin),
                                               eng::seq(eng::easeBackIn(eng::scaleTo(kShowStep, big)),
                                                        eng::easeBackIn(eng::scaleTo(kShowStep, rest))))));
        ++shown;
    }
    // The arrows come back once the last icon has started.
    float wait = kShowStart + kShowStagger * static_cast<float>(shown) + 0.1f;
    // For eight icons the wait is 0.5 + 2 + 0.1 = 2.6 s. The whole sequence counts as a running
    // action, so arrowTakesTap turns taps away until the arrow is back at sx, sy.
    m_previous->runAction(eng::seq(eng::scaleTo(0.1f, 0), eng::delay(wait), eng::scaleTo(0.1f, sx, sy)));
    m_next->runAction(eng::seq(eng::scaleTo(0.2f, 0), eng::delay(wait), eng::scaleTo(0.1f, sx, sy)));
}

// Counts every action on the background, the spoken prompt's included, so overlapping delays keep
// this true until the last one ends. An endless action put on m_background would block icons and
// arrows for good.
bool Toyplaylevelscreen::busy() const {
    return m_background->numberOfRunningActions() > 0;
}

// A dimmed arrow fails the opacity test, so the looks set by LevelChange also decide what can be
// tapped.
bool Toyplaylevelscreen::arrowTakesTap(eng::Sprite* arrow, eng::Vec2 p) const {
    return arrow->boundingBox().contains(p) && arrow->numberOfRunningActions() == 0 &&
           arrow->opacity() == kActive && !busy();
}

void Toyplaylevelscreen::touchBegan(const TouchPoint& t) {
    // More and Back do not end the handling.
    if (m_more->boundingBox().contains(t.pos)) {
        pressButton(m_more, kTapSound, kPressDelay, &Toyplaylevelscreen::showMore);
    } else if (m_back->boundingBox().contains(t.pos)) {
        pressButton(m_back, kTapSound, kPressDelay, &Toyplaylevelscreen::redirectToHome);
        isPlayLevel = false;
    }

    // The page stays within the list whatever the arrows' looks say.
    if (arrowTakesTap(m_next, t.pos)) {
        if (m_page + 1 > kPages) return;
        playEffect(kTapSound);
        m_background->runAction(eng::delay(kShowBusySeconds));
        m_next->runAction(eng::scaleTo(kArrowOut, 0));
        ++m_page;
        for (eng::Sprite* icon : m_icons)
            icon->setScale(0);
        scheduleOnce(&Toyplaylevelscreen::LevelChange, 0.0f);
        return;
    }
    if (arrowTakesTap(m_previous, t.pos)) {
        if (m_page - 1 < 1) return;
        playEffect(kTapSound);
        m_background->runAction(eng::delay(kShowBusySeconds));
        m_previous->runAction(eng::scaleTo(kArrowOut, 0));
        --m_page;
        // The old icons stay visible for these 0.1 s; the delay on m_background keeps them from
        // being picked.
        scheduleOnce(&Toyplaylevelscreen::LevelChange, kPreviousShowDelay);
        return;
    }

    if (busy()) return;
    // The first icon in list order that holds the point wins. The action test per icon is needed
    // besides busy(): on the first show LevelChange starts 0.5 s late, so an eighth icon moves
    // until about 3.35 s, after the 2.8 s delay has run out.
    for (int i = 0; i < kEntries; ++i) {
        eng::Sprite* icon = m_icons[i];
        // An icon of another page is shrunk to nothing: its empty box takes no tap.
        if (!icon->boundingBox().contains(t.pos) || icon->numberOfRunningActions() > 0) continue;
        pickEntry(i + 1, t.pos);
        return;
    }
}

void Toyplaylevelscreen::pickEntry(int entry, eng::Vec2 touch) {
    auto burst = eng::ParticleSystem::create("fireworksParticles.plist");
    burst->setDuration(kFireworksSeconds);
    burst->setPosition(touch);
    burst->setScale(kFireworksScale);
    addChild(std::move(burst), kFireworksZ);

    // This delay outlasts kOpenDelay, so no second icon tap can change whichLevel before
    // redirToLvl reads it. After a store link it also spaces out the taps, as the list stays open.
    m_background->runAction(eng::delay(kPickBusySeconds));
    playEffect("playful_reveal_melodic_15.mp3");
    m_icons[entry - 1]->runAction(eng::jumpTo(kHopSeconds, m_iconRest[entry - 1], kHopHeight, 1));
    whichLevel = entry;
    isPlayLevel = true;
    isRepairLevel = false;
    scheduleOnce(&Toyplaylevelscreen::redirToLvl, kOpenDelay);
}

void Toyplaylevelscreen::redirToLvl(float) {
    // Returns before the music is paused and the entry is counted, so a store visit leaves both as
    // they are.
    if (whichLevel == kFirstStoreLink || whichLevel == kSecondStoreLink) {
        // The store opens over the game; the player stays on the list.
        openStoreLink(whichLevel == kFirstStoreLink ? storeLinks().first : storeLinks().second);
        return;
    }
    eng::audio().pauseBackgroundMusic();
    if (countActivityEntry()) scheduleOnce(&Toyplaylevelscreen::showInterstitial, 0.0f);
    if (const char* target = targetOf(whichLevel)) changeScene(target, kFade);
}

void Toyplaylevelscreen::showInterstitial(float) {
    AppShell::ShowInterstitial();
}
void Toyplaylevelscreen::showMore(float) {
    AppShell::ShowMore();
}
void Toyplaylevelscreen::redirectToHome(float) {
    changeScene("MainLevelScreen", kFade);
}

void Toyplaylevelscreen::onKeyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack) return;
    eng::audio().stopAllEffects();
    // Drops a pending redirToLvl or LevelChange, which could otherwise still fire while the change
    // to MainScreen fades.
    unscheduleAllCallbacks();
    changeScene("MainScreen", kFade);
}

} // namespace tunaloo
