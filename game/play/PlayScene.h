#pragma once
// What the instrument scenes and the toy scenes share: their HUD panel and particle overlay, node
// tables walked at set-up, hit testing in list order, and the repair button that leads to the
// scene's repair level. InstrumentScene and ToyPlayScene build on it; a play scene derives from one
// of those two, never from this class directly.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/frame/game_layer.h"

namespace tunaloo {

class setting_penal;
class Particle;

// One node of a scene's table. The position is a design position (instruments multiply it by the
// scale factors, toys use it as it is); `scale` is a factor k (instruments show k·(sx, sy)).
struct NodeRow {
    const char* image = nullptr;
    eng::Vec2 pos{};
    int z = 0;
    eng::Vec2 anchor{0.5f, 0.5f};
    bool hidden = false;
    float scale = 1.0f;
    int tag = eng::kNoTag;
};

// Where a scene's repair button stands and which repair level it opens.
struct RepairLink {
    const char* target = nullptr; // class opened through the registry
    eng::Vec2 pos{};              // layer coordinates, never scaled
};

// What a play scene says about itself.
struct PlaySceneInfo {
    const char* screenName = nullptr; // reported to the host; null: the class name
    int listNumber = 0;               // its entry in the instrument select, and its WhichToyRepair
    std::optional<RepairLink> repair = std::nullopt;
};

class PlayScene : public GameLayer {
  public:
    static constexpr const char* kRepairImages[2] = {"BtnRepairIsntrument1.png", "BtnRepairIsntrument2.png"};
    static constexpr const char* kRepairClick = "button_tap.mp3";
    static constexpr int kRepairBounceMin = 3, kRepairBounceMax = 5; // whole seconds

    int listNumber() const { return m_info.listNumber; }
    eng::Sprite* repairButton() const { return m_repairButton; }
    // The pause between two bounces of the repair button, drawn once per visit (0 without a button).
    int repairBounceDelay() const { return m_repairBounceDelay; }
    setting_penal* panel() const { return m_panel; }
    Particle* particles() const { return m_particles; }

  protected:
    explicit PlayScene(const PlaySceneInfo& info) : m_info(info) {}

    const char* screenName() const override { return m_info.screenName ? m_info.screenName : typeName(); }

    // --- placement: the two frames differ here ----------------------------------------------------
    // A design position in the layer.
    virtual eng::Vec2 place(eng::Vec2 designPos) const = 0;
    // The scale a factor k stands for.
    virtual eng::Vec2 scaleFor(float k) const = 0;

    // --- node tables --------------------------------------------------------------------------------
    eng::Sprite* addNode(const NodeRow& row);
    std::vector<eng::Sprite*> addNodes(std::span<const NodeRow> rows);
    // A numbered family: `format` holds one %d, filled with 1, 2, ... in the order of `positions`;
    // the other fields come from `common`.
    std::vector<eng::Sprite*> addFamily(const char* format, std::span<const eng::Vec2> positions,
                                        const NodeRow& common = {});

    // --- hit testing: a node is hit when its box holds the point, hidden or not --------------------
    static bool hits(const eng::Node* node, eng::Vec2 p) { return node && node->boundingBox().contains(p); }
    // The first node of the group, in list order, that the point hits; -1 for none.
    static int firstHit(std::span<eng::Sprite* const> group, eng::Vec2 p);
    // Every node of the group that the point hits, in list order.
    static std::vector<int> allHits(std::span<eng::Sprite* const> group, eng::Vec2 p);

    // --- overlays -------------------------------------------------------------------------------------
    void addPanelAndParticles(); // both at z 100
    void notesAt(eng::Vec2 p);   // a burst of note particles at a layer position
    // Speaks a text through the host in the game's voice language (an empty text stops speech).
    static void speak(const std::string& text);

    // --- the repair button ------------------------------------------------------------------------------
    // Its frame animation and its bounce after a pause drawn now, at z 2 (nothing without a link).
    void addRepairButton();
    // A press on the fully opaque button: the click, isRepairLevel and WhichToyRepair set, the press
    // animation, and at its end the repair level opens without a transition. True when it reacted.
    bool pressRepairIfHit(eng::Vec2 p);
    // Runs just before the repair level is opened.
    virtual void beforeRepairChange() {}

    setting_penal* m_panel = nullptr;
    Particle* m_particles = nullptr;

  private:
    void openRepairLevel();

    PlaySceneInfo m_info;
    eng::Sprite* m_repairButton = nullptr;
    int m_repairBounceDelay = 0;
};

} // namespace tunaloo
