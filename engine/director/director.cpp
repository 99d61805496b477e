/*
 * Runs the frame loop and moves scenes through their life. A tick applies a pending scene,
 * advances the clock, updates actions, scheduler and fade in that order, and frees parked nodes
 * last. A replaced scene ends up in the parked list, so code still using it has a live object
 * until the next collection.
 */
#include "engine/director/director.h"

#include <algorithm>

namespace eng {

Director& Director::instance() {
    static Director d;
    return d;
}

Director::~Director() {
    // At program exit: free the scenes while the managers their nodes unregister from still exist
    // (members are destroyed after this body, the managers before the scenes).
    m_next.reset();
    m_transition.reset();
    m_running.reset();
    collectGarbage();
}

// ---- scenes ---------------------------------------------------------------------------------------------

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    if (m_running || m_transition) {
        replaceScene(std::move(scene));
        applyPendingScene();
        return;
    }
    enter(std::move(scene), 0);
}

void Director::replaceScene(std::unique_ptr<Scene> scene, float fadeSeconds) {
    if (!scene) return;
    // A later request in the same frame wins; the earlier scene is released unseen.
    if (m_next) park(std::move(m_next));
    m_next = std::move(scene);
    m_nextFade = std::max(0.0f, fadeSeconds);
}

void Director::applyPendingScene() {
    if (!m_next) return;
    // Completes a fade still in progress, so its incoming scene becomes the running one and
    // enter() has a single scene to replace.
    if (m_transition) finishTransition();
    enter(std::move(m_next), m_nextFade);
    m_nextFade = 0;
}

void Director::enter(std::unique_ptr<Scene> scene, float fade) {
    Scene& incoming = *scene;
    if (fade > 0 && m_running) {
        // The incoming scene enters now; the outgoing one keeps running until the fade ends.
        m_transition = std::make_unique<TransitionFade>(fade, std::move(m_running), std::move(scene));
        m_events.setEnabled(false);
        incoming.onEnter();
    } else {
        // In a direct cut the old scene exits before the new one enters; with a fade it is the
        // other way round.
        if (m_running) {
            m_running->onExit();
            park(std::move(m_running));
        }
        m_running = std::move(scene);
        incoming.onEnter();
    }
    if (m_observer.sceneEntered) m_observer.sceneEntered(incoming, m_transition ? fade : 0.0f);
}

void Director::finishTransition() {
    if (!m_transition) return;
    // Both scenes must be taken out before the transition is destroyed, or it would free them with
    // it.
    std::unique_ptr<Scene> out = m_transition->takeOut();
    m_running = m_transition->takeIn();
    m_transition.reset();
    if (out) {
        out->onExit();
        park(std::move(out));
    }
    m_events.setEnabled(true);
}

Scene* Director::runningScene() const { return m_transition ? m_transition->inScene() : m_running.get(); }

// ---- frame loop --------------------------------------------------------------------------------------------

void Director::tick(double dt) {
    if (dt < 0) dt = m_interval;
    applyPendingScene();
    // What this frame's updates do happens at the end of the frame's time step.
    m_time += dt;
    // While animation is stopped, the clock and frame count still advance, but actions, scheduler
    // and fade stand still.
    if (m_animating) {
        m_actions.beginFrame();
        m_scheduler.beginFrame();
        m_actions.update(static_cast<float>(dt));
        m_scheduler.tick(static_cast<float>(dt));
        if (m_transition && m_transition->advance(static_cast<float>(dt))) finishTransition();
    }
    ++m_frames;
    collectGarbage();
}

void Director::park(std::unique_ptr<Node> node) {
    if (node) m_parked.push_back(std::move(node));
}

void Director::collectGarbage() {
    // Freeing a node may park others (its destructor runs children's); loop until quiet.
    while (!m_parked.empty()) {
        // Moved to a local list, so park() calls made during the freeing add to m_parked and not
        // to the vector being cleared.
        auto batch = std::move(m_parked);
        m_parked.clear();
        batch.clear();
    }
}

void Director::setOpenGLView(std::unique_ptr<GLView> view) {
    m_view = std::move(view);
    if (m_view) {
        m_frame = m_view->frameSize();
        m_design = m_view->designResolution();
    }
}

// With a 2048 x 1536 frame and a 1024 x 768 design, pixel (512, 384) scales to (256, 192) and
// flips to (256, 576). A zero frame side skips the scaling to avoid dividing by zero.
Vec2 Director::frameToDesign(Vec2 px) const {
    float x = m_frame.width > 0 ? px.x * m_design.width / m_frame.width : px.x;
    float y = m_frame.height > 0 ? px.y * m_design.height / m_frame.height : px.y;
    return {x, m_design.height - y};
}

// ---- app ------------------------------------------------------------------------------------------------------

void Director::end() {
    if (m_ended) return;
    // Set before the callback, so a nested end() returns at once.
    m_ended = true;
    if (m_observer.ended) m_observer.ended();
}

void Director::openURL(const std::string& url) {
    if (m_observer.urlOpened) m_observer.urlOpened(url);
}

void Director::reset() {
    m_next.reset();
    // Both scenes have entered by the time a fade runs, so both must exit.
    if (m_transition) {
        m_transition->outScene()->onExit();
        m_transition->inScene()->onExit();
        m_transition.reset();
    }
    if (m_running) {
        m_running->onExit();
        m_running.reset();
    }
    collectGarbage();
    m_actions.clear();
    m_scheduler.clear();
    m_events.clear();
    m_observer = {};
    m_view.reset();
    m_time = 0;
    m_frames = 0;
    m_animating = true;
    m_ended = false;
    m_interval = 1.0 / 60.0;
    m_design = {1024, 768};
    m_frame = {1024, 768};
}

// ---- fade ----------------------------------------------------------------------------------------------------

TransitionFade::TransitionFade(float duration, std::unique_ptr<Scene> out, std::unique_ptr<Scene> in)
    : m_duration(duration), m_out(std::move(out)), m_in(std::move(in)) {}

bool TransitionFade::advance(float dt) {
    m_elapsed += dt;
    // The small tolerance absorbs rounding in the summed steps, which could otherwise cost one
    // extra frame.
    return m_elapsed + 1e-5f >= m_duration;
}

Scene* TransitionFade::visibleScene() const { return m_elapsed < m_duration / 2 ? m_out.get() : m_in.get(); }

// Rises from 0 to 255 at the midpoint, where visibleScene() switches, and falls back to 0. With a
// duration of 1, both 0.25 and 0.75 give 128. The clamp covers a last step that overshoots the
// duration.
uint8_t TransitionFade::blackOpacity() const {
    float half = m_duration / 2;
    if (half <= 0) return 0;
    float f = m_elapsed < half ? m_elapsed / half : (m_duration - m_elapsed) / half;
    return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace eng
