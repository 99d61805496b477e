// The renderer, pixel by pixel, on scenes built from plain coloured images: transforms, flips,
// opacity, tint, z-orders, progress bars, shapes, particles and the fade.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "desktop/offscreen.h"
#include "engine/director/director.h"
#include "engine/headless/headless.h"
#include "engine/nodes/draw_node.h"
#include "engine/nodes/label.h"
#include "engine/nodes/progress_bar.h"
#include "engine/nodes/sprite.h"
#include "engine/particles/particle_system.h"
#include "tests/engine/scratch_dir.h"

namespace {

// Packed as alpha, red, green, blue from the top byte down, with alpha full so they can be
// compared with what at() returns.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// A PNG of w x h: the left part `left`, the rest `right`.
void writePng(const std::filesystem::path& file, int w, int h, uint32_t left, uint32_t right, int split) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // Pixels with x below split get the left colour. A split equal to the width, as for red.png
    // with 100, therefore gives a single colour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = x < split ? left : right;
    // A fatal assertion returns from this helper only, which is why the helper returns void; the
    // calling fixture carries on.
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
}

struct RenderFixture : testing::Test {
    RenderFixture() {
        // The pictures are written before the headless engine starts with this folder as its asset
        // folder.
        writePng(dir / "red.png", 100, 50, kRed, kRed, 100);
        writePng(dir / "white.png", 100, 100, kWhite, kWhite, 100);
        writePng(dir / "halves.png", 100, 50, kRed, kBlue, 50); // red left, blue right
        writePng(dir / "bg.png", 1024, 768, kRed, kRed, 1024);
        headless = std::make_unique<eng::Headless>(eng::HeadlessOptions{.assetDir = dir.path()});
        std::string error;
        target = desktop::Offscreen::create(1024, 768, &error);
        EXPECT_NE(target, nullptr) << error;
        auto s = eng::Scene::create();
        // The raw pointer is kept because the next call moves ownership to the director. It is
        // good for use only as long as the director keeps that scene.
        scene = s.get();
        eng::director().runWithScene(std::move(s));
    }
    ~RenderFixture() override {
        // The render target is released before the engine whose scenes it draws.
        target.reset();
        headless.reset();
    }
    // The colour at a design point (origin bottom-left).
    uint32_t at(float x, float y) {
        // Design y grows upwards and pixel rows grow downwards: y 100 is row 668. A y of 0 would
        // give row 768, one past the last, so the tests start at 1. Alpha is forced to full so
        // that only the colour is compared.
        return target->pixel(static_cast<int>(x), static_cast<int>(768 - y)) | 0xFF000000;
    }
    void draw() { target->draw(); }
    // Hands the node to the scene and returns a plain pointer to it, so a test can go on changing
    // a node it no longer owns.
    template <class T> T* add(std::unique_ptr<T> n, int z = 0) { return scene->addChild(std::move(n), z); }
    // The shift picks the channel: 16 for red, 8 for green, 0 for blue.
    static int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

    enginetest::ScratchDir dir;
    std::unique_ptr<eng::Headless> headless;
    std::unique_ptr<desktop::Offscreen> target;
    eng::Scene* scene = nullptr;
};

TEST_F(RenderFixture, ASpriteCoversItsBoxAroundTheAnchor) {
    auto* s = add(eng::Sprite::create("red.png"));
    s->setPosition(200, 100); // 100 x 50 about its centre: x 150..250, y 75..125
    draw();
    EXPECT_EQ(at(200, 100), kRed);
    // The points inside lie two units from the corners and those outside five units from the
    // edges, so rounding at an edge cannot change the result.
    EXPECT_EQ(at(152, 77), kRed);
    EXPECT_EQ(at(248, 123), kRed);
    EXPECT_EQ(at(145, 100), kBlack);
    EXPECT_EQ(at(200, 130), kBlack);
    EXPECT_EQ(at(200, 70), kBlack);
}

TEST_F(RenderFixture, FullScreenBackgroundFillsTheWholeFrame) {
    auto* s = add(eng::Sprite::create("bg.png"));
    s->setPosition(512, 384);
    draw();
    for (auto p : {eng::Vec2{1, 1}, eng::Vec2{1022, 766}, eng::Vec2{512, 384}, eng::Vec2{1, 766}, eng::Vec2{1022, 1}})
        EXPECT_EQ(at(p.x, p.y), kRed) << p.x << "," << p.y;
}

TEST_F(RenderFixture, RotationTurnsClockwiseAndParentsTransformsApply) {
    auto parent = eng::Node::create();
    parent->setPosition(300, 300);
    // The scale sits on the parent, so it stretches the child after the child's own turn.
    parent->setScale(2, 1);
    auto* p = add(std::move(parent));
    auto* s = p->addChild(eng::Sprite::create("halves.png"));
    s->setRotation(90); // clockwise: the red left half goes up
    draw();
    // The sprite is 50 wide and 100 tall after the turn, then twice as wide: x 250..350, y 250..350.
    EXPECT_EQ(at(300, 330), kRed);
    EXPECT_EQ(at(300, 270), kBlue);
    EXPECT_EQ(at(260, 300), at(340, 300)); // stretched across, both the same half
    EXPECT_EQ(at(240, 300), kBlack);
    // Scaling before turning would make the sprite 50 wide and 200 tall, reaching up to y 400, and
    // this point would be red instead of black.
    EXPECT_EQ(at(300, 355), kBlack);
}

TEST_F(RenderFixture, FlipXAndNegativeScaleMirrorTheImage) {
    auto* a = add(eng::Sprite::create("halves.png"));
    a->setPosition(200, 400);
    auto* b = add(eng::Sprite::create("halves.png"));
    b->setPosition(500, 400);
    b->setFlippedX(true);
    auto* c = add(eng::Sprite::create("halves.png"));
    c->setPosition(800, 400);
    // A scale of -1 mirrors about the anchor at the centre, so the sprite stays at x 750..850 and
    // just its halves change places, as with the flip.
    c->setScaleX(-1);
    draw();
    EXPECT_EQ(at(170, 400), kRed);
    EXPECT_EQ(at(230, 400), kBlue);
    EXPECT_EQ(at(470, 400), kBlue);
    EXPECT_EQ(at(530, 400), kRed);
    EXPECT_EQ(at(770, 400), kBlue);
    EXPECT_EQ(at(830, 400), kRed);
}

TEST_F(RenderFixture, OpacityCascadesAndTintStaysOnTheNode) {
    auto parent = eng::Sprite::create("white.png");
    parent->setPosition(200, 200);
    parent->setOpacity(128);
    parent->setColor({255, 0, 0});
    auto* p = add(std::move(parent));
    auto* child = p->addChild(eng::Sprite::create("white.png"));
    child->setPosition(250, 50); // world x 300..400, y 150..250 (outside the parent)
    child->setOpacity(128);
    draw();
    uint32_t parentPx = at(200, 200), childPx = at(350, 200);
    // Half opacity over the black clear leaves 128 of 255; the tolerance allows for rounding in
    // the blend.
    EXPECT_NEAR(channel(parentPx, 16), 128, 2); // red at half
    EXPECT_EQ(channel(parentPx, 8), 0);
    EXPECT_EQ(channel(parentPx, 0), 0);
    // The child is white (no tint from its parent) at 128 x 128 / 255.
    EXPECT_NEAR(channel(childPx, 16), 64, 2);
    EXPECT_NEAR(channel(childPx, 8), 64, 2);
    EXPECT_NEAR(channel(childPx, 0), 64, 2);
}

TEST_F(RenderFixture, InvisibleOrTransparentParentsHideTheirSubtree) {
    auto a = eng::Node::create();
    a->setVisible(false);
    a->addChild(eng::Sprite::create("white.png"))->setPosition(100, 100);
    add(std::move(a));
    auto b = eng::Node::create();
    // Opacity is multiplied down the tree, so zero here hides a child whose own opacity is full.
    b->setOpacity(0);
    b->addChild(eng::Sprite::create("white.png"))->setPosition(300, 100);
    add(std::move(b));
    draw();
    EXPECT_EQ(at(100, 100), kBlack);
    EXPECT_EQ(at(300, 100), kBlack);
}

TEST_F(RenderFixture, LocalZOrderDrawsNegativeChildrenUnderTheirParent) {
    auto parent = eng::Sprite::create("red.png");
    parent->setPosition(200, 200);
    auto* p = add(std::move(parent));
    // A child's position counts from its parent's bottom-left corner, so 50, 25 is the centre of
    // the 100 x 50 red sprite.
    p->addChild(eng::Sprite::create("white.png"), -1)->setPosition(50, 25); // under the red
    auto* over = p->addChild(eng::Sprite::create("white.png"), 1);
    over->setPosition(50, 25);
    over->setColor({0, 0, 255});
    draw();
    EXPECT_EQ(at(200, 200), kBlue); // the z 1 child is on top
    over->setVisible(false);
    draw();
    EXPECT_EQ(at(200, 200), kRed);  // the z -1 child is under the parent
    // The white square reaches y 150..250 and the red one y 175..225, so at y 240 nothing covers
    // the white.
    EXPECT_EQ(at(200, 240), kWhite); // and shows where the parent is not
}

TEST_F(RenderFixture, GlobalZOrderWinsOverTreeOrder) {
    auto* first = add(eng::Sprite::create("red.png"));
    first->setPosition(200, 200);
    // Added first, this sprite would be drawn under the second by tree order alone.
    first->setGlobalZOrder(1);
    auto* second = add(eng::Sprite::create("white.png"));
    second->setPosition(200, 200);
    draw();
    EXPECT_EQ(at(200, 200), kRed);
    // With equal global orders the tree order decides again, and the later sibling covers the
    // earlier one.
    first->setGlobalZOrder(0);
    draw();
    EXPECT_EQ(at(200, 200), kWhite);
}

TEST_F(RenderFixture, RadialProgressSweepsClockwiseFromTwelve) {
    auto* bar = add(eng::ProgressBar::create("white.png"));
    bar->setPosition(300, 300); // x 250..350, y 250..350
    bar->setType(eng::ProgressBar::Type::Radial);
    // A quarter of the circle, from twelve to three o'clock, which is exactly the top right
    // quarter of the square.
    bar->setPercentage(25);
    draw();
    EXPECT_EQ(at(330, 330), kWhite); // top right
    EXPECT_EQ(at(270, 330), kBlack); // top left
    EXPECT_EQ(at(330, 270), kBlack); // bottom right
    // 62.5% of 360 degrees is 225, the direction of the bottom-left corner. The point 290, 260
    // lies at about 194 degrees and is swept; 260, 290 lies at about 256 and is not.
    bar->setPercentage(62.5); // to the bottom-left corner
    draw();
    EXPECT_EQ(at(330, 270), kWhite);
    EXPECT_EQ(at(290, 260), kWhite); // below the diagonal to the corner
    EXPECT_EQ(at(260, 290), kBlack); // above it
    EXPECT_EQ(at(270, 330), kBlack);
    bar->setReverseDirection(true);
    bar->setPercentage(25);
    draw();
    EXPECT_EQ(at(270, 330), kWhite); // anticlockwise: top left
    EXPECT_EQ(at(330, 330), kBlack);
}

TEST_F(RenderFixture, BarProgressShowsItsRectangle) {
    auto* bar = add(eng::ProgressBar::create("halves.png"));
    bar->setPosition(300, 300); // x 250..350
    bar->setType(eng::ProgressBar::Type::Bar);
    // A midpoint x of 1 fixes the bar to its right edge, and the change rate lets the width shrink
    // but not the height. At 50% that leaves x 300..350.
    bar->setMidpoint({1, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(50); // the right half from the right edge: blue only
    draw();
    EXPECT_EQ(at(330, 300), kBlue);
    EXPECT_EQ(at(270, 300), kBlack);
    bar->setPercentage(0);
    draw();
    EXPECT_EQ(at(330, 300), kBlack);
}

TEST_F(RenderFixture, DrawNodeShapes) {
    auto* d = add(eng::DrawNode::create());
    d->setPosition(100, 100);
    // Shapes are given in the node's own space, so the node's position adds 100 to both axes: this
    // square covers 100..150 and the outline below covers x 300..400, y 100..200.
    d->drawSolidRect({0, 0}, {50, 50}, {0, 1, 0, 1});
    d->drawRect({200, 0}, {300, 100}, {1, 1, 1, 1});
    d->drawLine({400, 0}, {400, 100}, {0, 0, 1, 1}, 4);
    draw();
    EXPECT_EQ(at(125, 125), 0xFF00FF00u);
    EXPECT_EQ(at(350, 150), kBlack);   // inside the outline
    bool edge = false; // the outline's left edge, a unit wide, at x = 300
    // Five columns are searched because rounding may put the thin edge on either side of x = 300.
    for (int x = 298; x <= 302; ++x) edge |= at(float(x), 150) == kWhite;
    EXPECT_TRUE(edge);
    EXPECT_EQ(at(500, 150), kBlue);
    EXPECT_EQ(at(510, 150), kBlack);
}

TEST_F(RenderFixture, LabelsDrawTextInsideTheirBox) {
    auto* l = add(eng::Label::createWithTTF("MMMM", "any.ttf", 60));
    l->setPosition(512, 384);
    draw();
    eng::Rect box = l->worldBoundingBox();
    ASSERT_GT(box.size.width, 50);
    int lit = 0, outside = 0;
    // The grid has to reach beyond the label's box, or text spilling out of it would go unnoticed.
    // Every second pixel is enough to hit the strokes of letters this large.
    for (int y = 300; y < 470; y += 2)
        for (int x = 300; x < 720; x += 2) {
            bool on = (at(float(x), float(y)) & 0xFFFFFF) != 0;
            bool inBox = box.contains({float(x), float(y)});
            lit += on && inBox;
            outside += on && !inBox;
        }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(outside, 0);
    l->setTextColor({0, 0, 255, 255});
    draw();
    uint32_t brightest = 0;
    // With red above green above blue in the number, a pixel holding any red or green is greater
    // than one of pure blue. The maximum therefore shows a wrong channel anywhere along this row.
    for (int x = int(box.minX()); x < int(box.maxX()); ++x) brightest = std::max(brightest, at(float(x), 384) & 0xFFFFFF);
    EXPECT_EQ(brightest & 0xFFFF00, 0u); // blue text: no red or green
    EXPECT_GT(brightest & 0xFF, 200u);
}

// Size and colour are the same at birth and at death, so a particle's age does not affect the
// pixels being checked.
std::shared_ptr<eng::ParticleConfig> steadyParticles(uint32_t dst) {
    auto c = std::make_shared<eng::ParticleConfig>();
    c->maxParticles = 60;
    c->life = 1;
    c->startSize = 20;
    c->finishSize = 20;
    c->startColor = {0, 0, 1, 1};
    c->finishColor = {0, 0, 1, 1};
    // The source is weighted by its alpha, which is 1 here, so the two callers differ just in how
    // much of the background they keep.
    c->blend = {eng::blend::kSrcAlpha, dst};
    return c;
}

TEST_F(RenderFixture, ParticlesBlendAdditivelyWhenTheFileSaysGlOne) {
    auto* bg = add(eng::Sprite::create("bg.png"));
    bg->setPosition(512, 384);
    auto* add1 = add(eng::ParticleSystem::create(steadyParticles(eng::blend::kOne), "add"));
    add1->setPosition(300, 300);
    auto* normal = add(eng::ParticleSystem::create(steadyParticles(eng::blend::kOneMinusSrcAlpha), "normal"));
    normal->setPosition(700, 300);
    headless->frames(10);
    // With no live particles the colour checks would say nothing about blending.
    ASSERT_GT(add1->liveCount(), 0u);
    draw();
    // The background is kept whole and blue is added. Overlapping particles do not change the
    // result, because blue stops at 255.
    EXPECT_EQ(at(300, 300), 0xFFFF00FFu); // red + blue
    // The background's weight is one minus an alpha of 1, so no red remains.
    EXPECT_EQ(at(700, 300), kBlue);       // blue over red
    EXPECT_EQ(at(300, 330), kRed);        // outside the 20-unit squares
}

TEST_F(RenderFixture, TheFadeGoesThroughBlack) {
    auto* s = add(eng::Sprite::create("bg.png"));
    s->setPosition(512, 384);
    auto next = eng::Scene::create();
    next->addChild(eng::Sprite::create("white.png"))->setPosition(512, 384);
    eng::director().replaceScene(std::move(next), 1.0f);
    // At 60 frames a second, 15 frames are 0.25 s of the 1 s fade. The first half darkens the old
    // scene, so here it is halfway to black.
    headless->frames(15); // 1/4 of the way: the old scene under black of about 128
    draw();
    EXPECT_NEAR(channel(at(100, 100), 16), 255 - 128, 6);
    // Green tells the scenes apart: the old red picture has none, the new white one does.
    EXPECT_EQ(channel(at(512, 384), 8), 0); // not the new scene yet
    headless->frames(30); // 3/4: the new scene coming out of black
    draw();
    // The new scene's white square covers x 462..562, y 334..434, so this point shows that the red
    // background has gone.
    EXPECT_EQ(at(100, 100), kBlack);
    EXPECT_NEAR(channel(at(512, 384), 8), 128, 10);
    // 65 frames in all, past the 60 the fade lasts, so the new scene is at full brightness.
    headless->frames(20);
    draw();
    EXPECT_EQ(at(512, 384), kWhite);
}

TEST_F(RenderFixture, StretchesTheDesignOverAnyOutputSize) {
    auto small = desktop::Offscreen::create(512, 384);
    ASSERT_NE(small, nullptr);
    auto* s = add(eng::Sprite::create("red.png"));
    s->setPosition(200, 100); // design x 150..250 -> pixels 75..125; y 75..125 -> rows 384-62..384-37
    // The second target draws the same running scene; the fixture's own target takes no part.
    small->draw();
    // Read directly because at() assumes a frame 768 high. At half size, columns 70 and 130 stand
    // for design x 140 and 260, each ten units outside the sprite.
    EXPECT_EQ(small->pixel(100, 384 - 50) | 0xFF000000, kRed);
    EXPECT_EQ(small->pixel(70, 384 - 50) | 0xFF000000, kBlack);
    EXPECT_EQ(small->pixel(130, 384 - 50) | 0xFF000000, kBlack);
}

} // namespace
