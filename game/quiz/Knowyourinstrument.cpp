#include "game/quiz/Knowyourinstrument.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/app/app_shell.h"
#include "game/app/game_state.h"
#include "game/frame/scene_registry.h"
#include "game/overlays/hint.h"
#include "game/overlays/particle.h"
#include "game/overlays/setting_penal.h"

namespace tunaloo {

TUNALOO_REGISTER_SCENE(Knowyourinstrument)

namespace {

constexpr int kOverlayZ = 100;
constexpr int kHintZ = 40;
constexpr float kBannerPeriod = 1.0f;
constexpr float kFade = 0.5f;

constexpr SpriteRow kBackground{"KYI_Bg.png", {512, 384}};
constexpr SpriteRow kTitle{"KYI_Title.png", {514, 602}};
constexpr SpriteRow kListenButton{"KYI_Listen.png", {512, 502}};
constexpr const char* kCardImage = "KYI_CardBg.png";
constexpr const char* kPlateImage = "KYI_instrumentNm.png";
constexpr const char* kRightMark = "KYI_RightSign.png";
constexpr const char* kWrongMark = "KYI_WrongSign.png";
constexpr const char* kMarkerImage = "RoundHint.png";
// The board before the first question is laid out.
constexpr const char* kStartPicture = "LS_Levels_1.png";
constexpr const char* kStartName = "Piano";
constexpr eng::Vec2 kMarkParking{1500, 1500};
constexpr eng::Vec2 kListenMarker{317, 495};
constexpr float kMarkerScale = 0.5f;
constexpr float kRingDelay = 0.5f;

constexpr const char* kFont = "Marker Felt.ttf";
constexpr float kFontSize = 35;
constexpr float kPictureScale = 0.65f;
constexpr float kPictureInset = 5;

constexpr float kBounce = 1.1f, kBounceSeconds = 0.5f;
constexpr float kListenBounceDelay = 0.5f;
constexpr float kFadeInDelay = 0.3f, kFadeInSeconds = 0.5f;
constexpr int kFadeInTag = 1001;
constexpr float kTickDelay = 0.2f, kMarkSeconds = 0.5f, kCrossHold = 0.9f;
constexpr float kNextQuestionDelay = 2.0f;
constexpr float kPopupDelay = 1.5f, kPopupSeconds = 0.5f;
constexpr eng::Color3B kRed{255, 0, 0};

const std::string kNoName;

} // namespace

bool Knowyourinstrument::init() {
    storeRectadsOff();
    addKeyListener();
    computeScaleFactors();
    reportScreen(screenName());
    if (auto panel = setting_penal::create()) m_panel = addChild(std::move(panel), kOverlayZ);
    startBannerFit(kBannerPeriod);
    setTag(kLayerTag);
    fillNameTable();
    addOverlays();
    buildBoard();
    if (m_hint) m_hint->ShowRoundHint(kRingDelay, m_listenMarker->position());
    Whichinstrument = 1;
    func_ResetItems();
    endSetUp();
    return true;
}

void Knowyourinstrument::fillNameTable() {
    m_names.fill({});
    for (int k = 1; k <= quiz::kQuestions; ++k) m_names[k] = quiz::kInstrumentNames[k];
}

void Knowyourinstrument::addOverlays() {
    if (auto particles = Particle::create()) m_particles = addChild(std::move(particles), kOverlayZ);
    if (auto hint = Hint::create()) {
        m_hint = addChild(std::move(hint), kHintZ);
        m_hint->circle()->setColor(kRed);
    }
}

void Knowyourinstrument::buildBoard() {
    addSprite(kBackground);
    addSprite(kTitle);
    // The cards stand in the first layout until the first question moves them.
    for (int i = 0; i < quiz::kCards; ++i) buildCard(i, quiz::kColumns[quiz::kLayoutColumns[0][i]]);
    m_cards[0]->setTag(kRightCardTag);
    m_listenButton = addSprite(kListenButton);
    // The listen button's touch area: an unseen ring over its speaker end.
    auto marker = eng::Sprite::create(kMarkerImage);
    marker->setPosition(at(kListenMarker.x, kListenMarker.y));
    marker->setScale(kMarkerScale);
    marker->setVisible(false);
    m_listenMarker = addChild(std::move(marker));
}

void Knowyourinstrument::buildCard(int i, const quiz::ColumnSpot& spot) {
    auto card = eng::Sprite::create(kCardImage);
    card->setPosition(at(spot.card.x, spot.card.y));
    card->setScale(s);
    m_cards[i] = addChild(std::move(card));
    m_unlocked[i] = true; // the first question needs no listening

    auto picture = eng::Sprite::create(kStartPicture);
    m_pictureSizes[i] = picture->contentSize();
    picture->setPosition(kPictureInset * sx + m_pictureSizes[i].width / 2, m_pictureSizes[i].height / 2);
    picture->setScale(kPictureScale * s);
    m_pictures[i] = m_cards[i]->addChild(std::move(picture));

    auto plate = eng::Sprite::create(kPlateImage);
    plate->setPosition(at(spot.plate.x, spot.plate.y));
    plate->setScale(s);
    m_plates[i] = addChild(std::move(plate));

    auto label = eng::Label::createWithTTF(kStartName, kFont, kFontSize);
    eng::Size plateSize = m_plates[i]->contentSize();
    label->setPosition(plateSize.width / 2, plateSize.height / 2);
    label->setScale(s);
    label->setTextColor({255, 255, 255, 255});
    m_labels[i] = m_plates[i]->addChild(std::move(label));

    auto mark = eng::Sprite::create(kRightMark);
    mark->setPosition(at(kMarkParking.x, kMarkParking.y));
    mark->setScale(0);
    m_marks[i] = addChild(std::move(mark));
}

const std::string& Knowyourinstrument::instrumentName(int k) const {
    return k >= 0 && k < kNameSlots ? m_names[k] : kNoName;
}

bool Knowyourinstrument::isCardActive(int n) const {
    return valid(n) && m_cards[n - 1]->opacity() == kCardActive && m_unlocked[n - 1];
}

// ---- laying out a question ------------------------------------------------------------------------

void Knowyourinstrument::func_ResetItems(float) {
    for (eng::Sprite* mark : m_marks) mark->setScale(0);
    // Past the last question there is nothing to lay out.
    if (!isQuestion(Whichinstrument)) return;
    m_set = eng::randomInt(1, quiz::kSets);
    showInstrument(0, Whichinstrument);
    const int(&others)[quiz::kOthers] = quiz::kQuestionSets[Whichinstrument - 1][m_set - 1];
    for (int j = 0; j < quiz::kOthers; ++j) showInstrument(j + 1, others[j]);
    m_layout = eng::randomInt(1, quiz::kLayouts);
    placeCards(m_layout);
}

void Knowyourinstrument::showInstrument(int i, int instrument) {
    // Only the image and the text change; the picture keeps the size it was built with.
    m_pictures[i]->setTexture(eng::format("KYInstrument_%d.png", instrument));
    m_pictures[i]->setContentSize(m_pictureSizes[i]);
    m_labels[i]->setString(instrumentName(instrument));
}

void Knowyourinstrument::placeCards(int layout) {
    for (int i = 0; i < quiz::kCards; ++i) {
        const quiz::ColumnSpot& spot = quiz::kColumns[quiz::kLayoutColumns[layout - 1][i]];
        m_cards[i]->setPosition(at(spot.card.x, spot.card.y));
        m_plates[i]->setPosition(at(spot.plate.x, spot.plate.y));
        m_marks[i]->setPosition(at(spot.mark.x, spot.mark.y));
    }
}

// ---- input ----------------------------------------------------------------------------------------------

void Knowyourinstrument::touchBegan(const TouchPoint& t) {
    // The frame already ignores touches while the exit popup is up.
    if (m_listenMarker->boundingBox().contains(t.pos) && m_listenMarker->opacity() == kCardActive) listen();
    // Every card under the finger that takes taps reacts (cards do not overlap).
    for (int i = 0; i < quiz::kCards; ++i)
        if (m_cards[i]->boundingBox().contains(t.pos) && isCardActive(i + 1)) answer(i);
}

void Knowyourinstrument::listen() {
    if (m_hint) m_hint->HideRoundHint();
    m_listenButton->runAction(eng::seq(eng::delay(kListenBounceDelay),
                                       eng::scaleTo(kBounceSeconds, kBounce * s),
                                       eng::scaleTo(kBounceSeconds, s)));
    // Every listen starts the sound from the beginning.
    eng::audio().stopAllEffects();
    // After the last question there is no instrument left to hear.
    if (isQuestion(Whichinstrument)) playEffect(eng::format("KYI_Sound_%d.mp3", Whichinstrument));
    for (int i = 0; i < quiz::kCards; ++i) {
        // A card takes taps again only once its fade-in has run to the end.
        eng::ActionPtr fadeIn = eng::seq(eng::delay(kFadeInDelay), eng::fadeTo(kFadeInSeconds, kCardActive),
                                         eng::callFunc([this, i] { m_unlocked[i] = true; }));
        fadeIn->setTag(kFadeInTag);
        m_cards[i]->runAction(std::move(fadeIn));
    }
}

void Knowyourinstrument::answer(int i) {
    eng::audio().stopAllEffects();
    m_cards[i]->runAction(
        eng::seq(eng::scaleTo(kBounceSeconds, kBounce * s), eng::scaleTo(kBounceSeconds, s)));
    if (m_cards[i]->tag() == kRightCardTag)
        rightAnswer(i);
    else
        wrongAnswer(i);
}

void Knowyourinstrument::lockCards() {
    for (int i = 0; i < quiz::kCards; ++i) {
        // A fade-in still pending from a listen just before the answer must not unlock the next
        // question.
        m_cards[i]->stopActionByTag(kFadeInTag);
        m_cards[i]->setOpacity(kCardLocked);
        m_unlocked[i] = false;
    }
}

void Knowyourinstrument::rightAnswer(int i) {
    lockCards();
    m_marks[i]->setTexture(kRightMark);
    m_marks[i]->runAction(eng::seq(eng::delay(kTickDelay), eng::scaleTo(kMarkSeconds, 1)));
    // Once the quiz is over there is no name left to say.
    if (isQuestion(Whichinstrument))
        TextToSpeechController::text_To_Speech(instrumentName(Whichinstrument), strVocalLang);
    if (Whichinstrument <= quiz::kQuestions) ++Whichinstrument;
    if (Whichinstrument == quiz::kQuestions + 1)
        finishQuiz();
    else
        scheduleOnce(&Knowyourinstrument::func_ResetItems, kNextQuestionDelay);
}

void Knowyourinstrument::wrongAnswer(int i) {
    // The card stays active: the child simply tries again.
    m_marks[i]->setTexture(kWrongMark);
    m_marks[i]->runAction(
        eng::seq(eng::scaleTo(kMarkSeconds, 1), eng::delay(kCrossHold), eng::scaleTo(kMarkSeconds, 0)));
}

void Knowyourinstrument::finishQuiz() {
    if (!m_panel) return;
    // The quiz has no next level: the popup's next button is hidden, and at opacity 0 it never reacts.
    if (eng::Sprite* next = m_panel->completionButton(2)) {
        next->setVisible(false);
        next->setOpacity(0);
    }
    m_panel->completionPopup()->runAction(eng::seq(eng::delay(kPopupDelay), eng::scaleTo(kPopupSeconds, 1)));
}

void Knowyourinstrument::onKeyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack) return;
    eng::audio().stopAllEffects();
    unscheduleAllCallbacks();
    changeScene("MainLevelScreen", kFade);
}

} // namespace tunaloo
