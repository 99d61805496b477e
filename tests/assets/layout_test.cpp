// The placeholder sizes against the layout of each scene: things a child taps do not overlap by
// accident, fit on the 1024 x 768 screen, and are about as big as their spacing allows. Pictures
// that replace one another keep one size, and backgrounds cover the screen.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "assets/generator/manifest.h"

using namespace assetpack;

namespace {

// An axis-aligned rectangle in design pixels with y growing upwards, so bottom is the smaller
// number.
struct Box {
    double left, bottom, right, top;
    // The comparisons are strict, so boxes that merely share an edge do not overlap: 0..50 and
    // 50..100 are neighbours, 0..51 and 50..100 collide.
    bool overlaps(const Box& o) const {
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    // Edges may coincide here, so a box is inside itself.
    bool inside(const Box& o) const {
        return left >= o.left && right <= o.right && bottom >= o.bottom && top <= o.top;
    }
};

// Lets the assertions below stream a box into their failure messages.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.left << ".." << b.right << " x " << b.bottom << ".." << b.top << "]";
}

// A node as a scene places it: design position, anchor, scale and rotation in degrees.
struct Placed {
    // The groups below fill these fields by position, so their order is part of how the tables
    // read: image, x, y, anchor, scale, rotation. What a table leaves out means centred, unscaled
    // and upright.
    std::string image;
    double x, y;
    double ax = 0.5, ay = 0.5;
    double sx = 1, sy = 1;
    double rotation = 0;
};

// Loads the manifest in its constructor and keeps the width and height of each image row by name.
// A failed parse does not stop construction; it stays visible through ok() and errors(), which is
// why the tests assert ok() before they look anything up.
class Sizes {
  public:
    Sizes() {
        m_parsed = loadManifest(TUNALOO_ASSET_MANIFEST);
        // Rows of other kinds, such as sounds, are passed over, because as<ImageRecipe>() is meant
        // for image rows. Sizes become doubles here so that the geometry below needs no casts.
        for (const Entry& e : m_parsed.manifest.entries())
            if (e.row->kind == Kind::Image)
                m_sizes[e.name] = {double(e.row->as<ImageRecipe>().width),
                                   double(e.row->as<ImageRecipe>().height)};
    }
    bool ok() const { return m_parsed.ok(); }
    std::string errors() const { return m_parsed.describeErrors(); }
    bool has(const std::string& name) const { return m_sizes.count(name) > 0; }
    // Throws std::out_of_range for a name without an image row, which fails the running test. Ask
    // has() first where a readable message is wanted.
    std::pair<double, double> of(const std::string& name) const { return m_sizes.at(name); }

    // The bounding box a node has in its parent: its rectangle, scaled and turned about its anchor.
    Box box(const Placed& p) const {
        const auto [w, h] = of(p.image);
        // Corner offsets from the anchor, before turning. With ax = 0.5 a picture 100 wide spans
        // -50..50; with ay = 1 it lies wholly below its position, from -h to 0.
        const double x0 = -p.ax * w * p.sx, x1 = (1 - p.ax) * w * p.sx;
        const double y0 = -p.ay * h * p.sy, y1 = (1 - p.ay) * h * p.sy;
        // Degrees become radians for the library functions. A positive rotation turns clockwise
        // with y upwards: at 90 degrees the offset (1, 0) ends up at (0, -1).
        const double a = p.rotation * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
        // Starts inside out, so the first corner sets all four sides and the other three can only
        // widen the box.
        Box b{1e9, 1e9, -1e9, -1e9};
        for (double cx : {x0, x1})
            for (double cy : {y0, y1}) {
                // Turns the corner about the anchor, then moves it to the node's position. All
                // four corners are needed, since which one is outermost depends on the angle.
                const double rx = p.x + cx * c + cy * s, ry = p.y - cx * s + cy * c;
                b.left = std::min(b.left, rx), b.right = std::max(b.right, rx);
                b.bottom = std::min(b.bottom, ry), b.top = std::max(b.top, ry);
            }
        return b;
    }

  private:
    // Kept after the sizes are copied out, so that the tests can still ask for the parse result
    // and its errors.
    ParseResult m_parsed;
    std::map<std::string, std::pair<double, double>> m_sizes;
};

// The manifest is read on the first call and the same object then serves every test in this
// program.
const Sizes& sizes() {
    static const Sizes s;
    return s;
}

// A button that wobbles in a corner may dip a pixel or two past the edge at the end of its swing.
const Box kScreen{-3, -3, 1027, 771};

// Nodes that are checked against one another. Nodes in different groups are never compared, so a
// state that moves or turns its buttons gets a group of its own. The scene text serves the failure
// messages.
struct TapGroup {
    const char* scene;
    std::vector<Placed> nodes;
};

// Icon scale of the instrument select: the picture fitted uniformly into a t x t box.
double fitScale(const std::string& image, double t) {
    const auto [w, h] = sizes().of(image);
    return std::min(t / w, t / h);
}

// Builds the groups from positions written out here, not read from the scenes, so a node moved in
// a scene has to be moved here too. The instrument pages call fitScale(), which needs the manifest
// loaded and a row for each icon used.
std::vector<TapGroup> tapGroups() {
    std::vector<TapGroup> g;
    g.push_back({"setting_penal", {{"btn_back.png", 50, 600}, {"btn_more.png", 974, 600}}});
    g.push_back({"setting_penal completion popup",
                 {{"Cmp_Close.png", 788, 559},
                  {"Cmp_PopBtn1.png", 506, 128},
                  {"Cmp_PopBtn2.png", 317, 128},
                  {"Cmp_PopBtn3.png", 696, 128}}});
    // The third button is anchored at its top edge: y = 179 is where it begins, and it hangs down
    // from there.
    g.push_back({"Comp_popup",
                 {{"Complete_PopUp_Btn1.png", 360, 162},
                  {"Complete_PopUp_Btn2.png", 664, 162},
                  {"Complete_PopUp_Btn3.png", 515, 179, 0.5, 1}}});
    g.push_back({"ExitPopoupView",
                 {{"Exitpop_yes.png", 632, 192}, {"Exitpop_1.png", 790, 187}, {"Exitpop_no.png", 937, 191}}});
    // The title buttons wobble together by up to 10 degrees while stretching 10 % in height.
    for (double turn : {-10.0, 0.0, 10.0})
        g.push_back({"MainScreen",
                     {{"MS_Play.png", 433, 10, 0.5, 0, 1, 1.1, turn},
                      {"MS_More.png", 586, 10, 0.5, 0, 1, 1.1, turn}}});
    // The more-games button is listed twice, at rest and 50 pixels higher. Both places are checked
    // against the other buttons, while the overlap test skips the pair itself.
    g.push_back({"MainLevelScreen",
                 {{"btn_back.png", 50, 600},
                  {"MLS_MoreGames.png", 493, 120},
                  {"MLS_MoreGames.png", 493, 170}, // top of its hop
                  {"MLS_Lvl1.png", 194, 397},
                  {"MLS_Lvl3.png", 516, 398},
                  {"MLS_Lvl4.png", 841, 401}}});
    // Instrument select: every page with its icons at the overshoot size (190) of their pop-in.
    const double pos[30][2] = {{161, 436}, {377, 444}, {627, 448}, {865, 438}, {164, 164}, {381, 145},
                               {611, 149}, {855, 166}, {158, 409}, {379, 427}, {622, 436}, {857, 436},
                               {158, 173}, {374, 161}, {599, 162}, {855, 178}, {157, 432}, {387, 426},
                               {624, 415}, {854, 415}, {166, 170}, {377, 144}, {611, 128}, {846, 138},
                               {159, 445}, {394, 427}, {643, 448}, {0, 0},     {862, 439}, {150, 144}};
    // Eight icons to a page: page 0 takes entries 0 to 7, and page 3 starts at 24 and is cut off
    // at 30. The navigation buttons are repeated in each page's group because they share the
    // screen with its icons.
    for (int page = 0; page < 4; ++page) {
        TapGroup tg{"Toyplaylevelscreen",
                    {{"btn_back.png", 50, 600},
                     {"btn_more.png", 974, 600, 0.5, 0.5, 1, 1, 10},
                     {"Toyplay_lvlNxt.png", 812, 613},
                     {"Toyplay_lvlNxt.png", 225, 613},
                     {"ToyPlay_title.png", 512, 611}}};
        for (int n = page * 8; n < std::min(30, page * 8 + 8); ++n) {
            // The table holds {0, 0} for this entry. Without the skip, its icon would be centred
            // on the screen corner and fail the edge check.
            if (n == 27) continue; // entry 28 is parked off screen
            // The table counts from 0 and the picture names from 1, so pos[0] belongs to
            // LS_Levels_1.png.
            const std::string icon = "LS_Levels_" + std::to_string(n + 1) + ".png";
            // The scale depends on the picture's own size, so icons of different shapes all end up
            // with a longer side of 190.
            const double k = fitScale(icon, 190);
            tg.nodes.push_back({icon, pos[n][0], pos[n][1], 0.5, 0.5, k, k});
        }
        g.push_back(tg);
    }
    {
        TapGroup tg{"Unicorn_Piano",
                    {{"btn_back.png", 50, 600},
                     {"btn_more.png", 974, 600},
                     {"BtnRepairIsntrument1.png", 195, 599, 0.5, 0.5, 1.2, 1.2}}};
        // The keys hang from their top edge, which is at 106 + ky: the first key starts at y = 225
        // and reaches down by its height.
        const double kx[] = {307, 378, 451, 518, 588, 659, 731}, ky[] = {119, 123, 124, 123, 125, 123, 121};
        for (int i = 0; i < 7; ++i)
            tg.nodes.push_back(
                {"UCP_Character_Key" + std::to_string(i + 1) + "_1.png", kx[i], 106 + ky[i], 0.5, 1});
        g.push_back(tg);
    }
    {
        TapGroup tg{"Toy1LevelPlay",
                    {{"btn_back.png", 50, 600},
                     {"btn_more.png", 974, 600},
                     {"BtnRepairIsntrument1.png", 843, 599, 0.5, 0.5, 1.2, 1.2}}};
        const double bx[] = {289, 378, 474, 575, 676}, by[] = {193, 159, 135, 128, 134};
        for (int i = 0; i < 5; ++i)
            tg.nodes.push_back({"toy1_btn" + std::to_string(i + 1) + "_1.png", bx[i], by[i]});
        // The animals are drawn at 0.43 of their picture size, so a larger picture takes up less
        // than half of its growth on screen.
        const double sxs[] = {669, 543, 421, 310}, sys[] = {261, 250, 260, 305};
        for (int i = 0; i < 4; ++i)
            tg.nodes.push_back(
                {"toy1_animal" + std::to_string(i + 1) + "_1.png", sxs[i], sys[i], 0.5, 0.5, 0.43, 0.43});
        g.push_back(tg);
    }
    // Quiz: cards while pressed (1.1), the listen marker (its touch area), the corner buttons.
    g.push_back({"Knowyourinstrument",
                 {{"btn_back.png", 50, 600},
                  {"btn_more.png", 974, 600},
                  {"RoundHint.png", 317, 495, 0.5, 0.5, 0.5, 0.5},
                  {"KYI_CardBg.png", 136, 290, 0.5, 0.5, 1.1, 1.1},
                  {"KYI_CardBg.png", 386, 291, 0.5, 0.5, 1.1, 1.1},
                  {"KYI_CardBg.png", 639, 290, 0.5, 0.5, 1.1, 1.1},
                  {"KYI_CardBg.png", 891, 288, 0.5, 0.5, 1.1, 1.1},
                  {"KYI_instrumentNm.png", 140, 90},
                  {"KYI_instrumentNm.png", 391, 90},
                  {"KYI_instrumentNm.png", 641, 90},
                  {"KYI_instrumentNm.png", 890, 90},
                  {"KYI_Title.png", 514, 602}}});
    return g;
}

// Turns each group's nodes into boxes, checks each box against the screen and then compares the
// boxes pair by pair.
TEST(AssetLayout, TapTargetsDoNotOverlapAndStayOnScreen) {
    ASSERT_TRUE(sizes().ok()) << sizes().errors();
    for (const TapGroup& g : tapGroups()) {
        std::vector<Box> boxes;
        for (const Placed& p : g.nodes) {
            // Stops the test with the scene and picture named, where box() would throw from the
            // size lookup.
            ASSERT_TRUE(sizes().has(p.image)) << g.scene << ": " << p.image << " has no row";
            boxes.push_back(sizes().box(p));
            EXPECT_TRUE(boxes.back().inside(kScreen)) << g.scene << ": " << p.image << " " << boxes.back();
        }
        // boxes and g.nodes run in step, so one index serves both. Starting j at i + 1 visits each
        // pair once and never compares a box with itself.
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                // The same picture at the same x counts as one node. y is not compared, because
                // the hop of the more-games button changes only y, from 120 to 170.
                if (g.nodes[i].image == g.nodes[j].image && g.nodes[i].x == g.nodes[j].x)
                    continue; // one node, two moments
                EXPECT_FALSE(boxes[i].overlaps(boxes[j]))
                    << g.scene << ": " << g.nodes[i].image << " " << boxes[i] << " overlaps "
                    << g.nodes[j].image << " " << boxes[j];
            }
    }
}

// Bounds the unscaled width from both sides: wide enough to leave little dead space between
// neighbours, yet narrower than the distance between their centres.
TEST(AssetLayout, KeysAndButtonsAreAboutAsWideAsTheirSpacing) {
    ASSERT_TRUE(sizes().ok()) << sizes().errors();
    struct Row {
        const char* image;
        double spacing;  // closest distance between neighbouring centres
        double minShare; // the least part of the spacing the picture fills
    };
    // The differences are between x positions used in tapGroups(), so both places change together.
    // The closest piano keys are 67 apart, so a key must be at least 60.3 and less than 67 wide.
    // Quiz cards need at least 212.5 here, while the overlap test at scale 1.1 keeps them to about
    // 227.
    const Row rows[] = {
        {"UCP_Character_Key3_1.png", 518 - 451, 0.9}, // piano keys
        {"toy1_btn1_1.png", 378 - 289, 0.85},         // toy buttons
        {"KYI_CardBg.png", 386 - 136, 0.85},          // quiz columns
        {"MLS_Lvl1.png", 516 - 194, 0.75},            // mode icons
        {"Cmp_PopBtn1.png", 506 - 317, 0.85},         // popup buttons
        {"Exitpop_yes.png", 790 - 632, 0.8},          // exit popup buttons
    };
    for (const Row& r : rows) {
        const double w = sizes().of(r.image).first;
        EXPECT_LT(w, r.spacing) << r.image;
        EXPECT_GE(w, r.spacing * r.minShare) << r.image << " leaves gaps a finger falls through";
    }
}

// The marker sits far left of the button's centre, at 317 against 512. At half scale the button
// must therefore be at least 390 wide plus half the marker picture's width.
TEST(AssetLayout, ListenMarkerLiesOnTheListenButton) {
    ASSERT_TRUE(sizes().ok()) << sizes().errors();
    const Box button = sizes().box({"KYI_Listen.png", 512, 502});
    const Box marker = sizes().box({"RoundHint.png", 317, 495, 0.5, 0.5, 0.5, 0.5});
    EXPECT_TRUE(marker.inside(button)) << marker << " on " << button;
}

TEST(AssetLayout, QuizPictureSitsInsideItsCard) {
    // The picture is placed at (5 + w/2, h/2) inside the card, w x h being its own size, at scale 0.65.
    ASSERT_TRUE(sizes().ok()) << sizes().errors();
    // Both sizes are taken unscaled; the picture's own size also decides where its centre goes.
    const auto [cw, ch] = sizes().of("KYI_CardBg.png");
    const auto [pw, ph] = sizes().of("LS_Levels_1.png");
    // The card's own coordinates, with the origin at its lower left corner.
    const Box card{0, 0, cw, ch};
    // Scaling about the centre leaves a margin of 0.175 of the size on each side. A picture 200
    // wide covers 40 to 170, so the card must be at least 170 wide.
    const Box picture = sizes().box({"LS_Levels_1.png", 5 + pw / 2, ph / 2, 0.5, 0.5, 0.65, 0.65});
    EXPECT_TRUE(picture.inside(card)) << picture << " in " << card;
}

TEST(AssetLayout, PicturesThatReplaceEachOtherKeepOneSize) {
    ASSERT_TRUE(sizes().ok()) << sizes().errors();
    // The first name in each list sets the size for the rest. The last list ties the quiz pictures
    // to LS_Levels_1.png, the picture the card test measures.
    const std::vector<std::vector<std::string>> swaps = {
        {"Complete_Twinklestar1.png", "Complete_Twinklestar2.png"},
        {"Complete_PopUp_Toy1.png", "Complete_PopUp_Toy2.png"},
        {"Complete_PopUp_Btn3.png", "Complete_PopUp_Btn3_1.png"},
        {"Exitpop_1.png", "Exitpop_2.png"},
        {"ps_Loading-1.png", "ps_Loading-2.png", "ps_Loading-3.png"},
        {"ps_ch-1.png", "ps_ch-2.png", "ps_ch-3.png", "ps_ch-4.png"},
        {"char_1_1.png", "char_1_4.png"},
        {"char_4_1.png", "char_4_2.png"},
        {"BtnRepairIsntrument1.png", "BtnRepairIsntrument2.png"},
        {"toy1_btn3_1.png", "toy1_btn3_2.png"},
        {"toy1_animal7_1.png", "toy1_animal7_2.png", "toy1_animal18_1.png"},
        {"toy1_smile1.png", "toy1_smile2.png", "toy1_close-eye.png", "toy1_front.png"},
        {"KYI_RightSign.png", "KYI_WrongSign.png"},
        {"LS_Levels_1.png", "KYInstrument_1.png", "KYInstrument_22.png"},
    };
    for (const auto& set : swaps)
        for (const std::string& name : set)
            EXPECT_EQ(sizes().of(name), sizes().of(set.front())) << name;
}

TEST(AssetLayout, BackgroundsCoverTheScreen) {
    ASSERT_TRUE(sizes().ok()) << sizes().errors();
    // The size must match exactly; a larger background fails as well.
    for (const char* bg : {"ps_BG.png", "MainScreen_Bg.png", "MainLevelScreen_Bg.png",
                           "Toyplay_LvlScreen.png", "Common_playareaBg.png", "KYI_Bg.png",
                           "loading_LandScape_background.png", "exit_LandsacpeBg.png", "Cmp_Bg.png"})
        EXPECT_EQ(sizes().of(bg), (std::pair<double, double>{1024, 768})) << bg;
}

TEST(AssetLayout, ProgressFillFitsInsideItsFrame) {
    ASSERT_TRUE(sizes().ok()) << sizes().errors();
    // Both pictures share one centre, so the fill fits when it is no wider and no taller than the
    // frame. Equal sizes pass.
    const Box frame = sizes().box({"ps_Progress-bar.png", 533, 181});
    const Box fill = sizes().box({"ps_Progress-bar-inside.png", 533, 181});
    EXPECT_TRUE(fill.inside(frame));
}

} // namespace
