#pragma once
// The director runs the frame loop: it owns the running scene and the action manager, scheduler and
// event dispatcher, replaces scenes (directly or through a fade), and keeps the simulated clock.
// Headless runs advance time only in whole frames.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/math.h"
#include "engine/director/glview.h"
#include "engine/input/events.h"
#include "engine/nodes/node.h"
#include "engine/sched/scheduler.h"

namespace eng {

class TransitionFade;

// What the director tells the outside world (the event log, the desktop shell, tests).
struct DirectorObserver {
    std::function<void(const Scene& scene, float fade)> sceneEntered;
    std::function<void(const std::string& url)> urlOpened;
    std::function<void()> ended;
    std::function<void(const std::string& file, Vec2 world)> particlesAdded;
};

class Director {
public:
    static Director& instance();

    // --- scenes ---------------------------------------------------------------------------------
    // Runs the first scene at once.
    void runWithScene(std::unique_ptr<Scene> scene);
    // Replaces the running scene at the start of the next frame; with fade > 0 through black.
    void replaceScene(std::unique_ptr<Scene> scene, float fadeSeconds = 0.0f);
    // Applies a pending replacement now (the script runner's `scene` command).
    void applyPendingScene();
    // The scene the player sees: the incoming one while a fade runs.
    Scene* runningScene() const;
    // The transition in progress, if any (the renderer draws it).
    TransitionFade* transition() const { return m_transition.get(); }
    bool hasPendingScene() const { return m_next != nullptr; }

    // --- frame loop -----------------------------------------------------------------------------
    void setAnimationInterval(double seconds) { m_interval = seconds; }
    double animationInterval() const { return m_interval; }
    // Runs one frame of `dt` seconds (the interval when negative).
    void tick(double dt = -1);
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }
    double time() const { return m_time; }       // seconds of simulated time since reset
    uint64_t frames() const { return m_frames; }

    // --- window ---------------------------------------------------------------------------------
    GLView* openGLView() const { return m_view.get(); }
    void setOpenGLView(std::unique_ptr<GLView> view);
    // Exact fit: the design area is stretched to the frame; the window then reads as the design size.
    void setDesignResolution(Size design) { m_design = design; }
    Size winSize() const { return m_design; }
    void setFrameSize(Size frame) { m_frame = frame; }
    Size frameSize() const { return m_frame; }
    // Frame pixels (origin top-left, y down) to design units (origin bottom-left, y up).
    Vec2 frameToDesign(Vec2 px) const;

    // --- app --------------------------------------------------------------------------------------
    void end();
    bool hasEnded() const { return m_ended; }
    void openURL(const std::string& url);

    // --- services ------------------------------------------------------------------------------
    ActionManager& actions() { return m_actions; }
    Scheduler& scheduler() { return m_scheduler; }
    EventDispatcher& events() { return m_events; }
    DirectorObserver& observer() { return m_observer; }

    // Input enters here: the platform or the script runner.
    void touch(TouchPhase phase, const Touches& touches) { m_events.dispatchTouches(phase, touches); }
    void keyReleased(int code) { m_events.dispatchKey(code, true); }

    // Keeps a node removed from the tree alive until the end of the frame.
    void park(std::unique_ptr<Node> node);
    void collectGarbage();

    // Back to a fresh director: no scene, clock at zero, nothing scheduled (tests and new runs).
    void reset();

private:
    Director() = default;
    ~Director();
    void enter(std::unique_ptr<Scene> scene, float fade);
    void finishTransition();

    std::unique_ptr<GLView> m_view;
    std::unique_ptr<Scene> m_running;
    std::unique_ptr<TransitionFade> m_transition;
    std::unique_ptr<Scene> m_next;
    float m_nextFade = 0;
    std::vector<std::unique_ptr<Node>> m_parked;

    ActionManager m_actions;
    Scheduler m_scheduler;
    EventDispatcher m_events;
    DirectorObserver m_observer;

    double m_interval = 1.0 / 60.0;
    double m_time = 0;
    uint64_t m_frames = 0;
    bool m_animating = true;
    bool m_ended = false;
    Size m_design{1024, 768};
    Size m_frame{1024, 768};
};

inline Director& director() { return Director::instance(); }

// A fade through black from the outgoing scene to the incoming one. The incoming scene enters at the
// start; the outgoing one leaves and is released at the end. Input is off while it runs.
class TransitionFade {
public:
    TransitionFade(float duration, std::unique_ptr<Scene> out, std::unique_ptr<Scene> in);
    // Advances; returns true when finished.
    bool advance(float dt);
    float duration() const { return m_duration; }
    float elapsed() const { return m_elapsed; }
    // The scene to draw now and the opacity (0..255) of black over it.
    Scene* visibleScene() const;
    uint8_t blackOpacity() const;
    Scene* inScene() const { return m_in.get(); }
    Scene* outScene() const { return m_out.get(); }
    std::unique_ptr<Scene> takeIn() { return std::move(m_in); }
    std::unique_ptr<Scene> takeOut() { return std::move(m_out); }

private:
    float m_duration;
    float m_elapsed = 0;
    std::unique_ptr<Scene> m_out, m_in;
};

} // namespace eng
