#pragma once
// Background music and sound effects. The engine talks to one back end: headless runs use the
// recording back end (every call kept in order), the desktop build a real mixer.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace eng {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0; // 0..1
    // Returns the effect id (> 0).
    virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void shutdown() = 0;
};

// One recorded call of the recording back end.
struct AudioCall {
    enum class Op { MusicPlay, MusicStop, MusicPause, MusicResume, MusicVolume,
                    EffectPlay, EffectStop, EffectStopAll, EffectPauseAll, EffectResumeAll, Shutdown };
    Op op;
    std::string file{}; // plays
    bool loop = false;  // plays
    float value = 0;    // volume
    unsigned id = 0;    // effect play / stop
    float pitch = 1, pan = 0, gain = 1;
};

// Headless back end: records every call; ids count up from 1. It also tracks what would be audible
// (the music state and the set of effects not yet stopped), which tests read.
class RecordingAudio : public AudioBackend {
public:
    using Listener = std::function<void(const AudioCall&)>;

    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void shutdown() override;

    const std::vector<AudioCall>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    void setListener(Listener l) { m_listener = std::move(l); }

    const std::string& music() const { return m_music; } // empty when stopped
    bool musicPaused() const { return m_musicPaused; }
    float musicVolume() const { return m_volume; } // held to 0..1; the call records the value as given
    // Effects played and not yet stopped (one by id, all, or by shut-down); ids in play order.
    const std::set<unsigned>& activeEffects() const { return m_effects; }
    bool effectsPaused() const { return m_effectsPaused; }

private:
    void record(AudioCall c);
    std::vector<AudioCall> m_calls;
    Listener m_listener;
    unsigned m_nextId = 1;
    std::string m_music;
    bool m_musicPaused = false;
    float m_volume = 1.0f;
    std::set<unsigned> m_effects;
    bool m_effectsPaused = false;
};

// The game's audio front: forwards to the installed back end (a recording one by default).
class AudioEngine {
public:
    static AudioEngine& instance();

    void setBackend(std::unique_ptr<AudioBackend> backend); // null installs a fresh recording one
    AudioBackend& backend() { return *m_backend; }
    // The recording back end when it is the one installed, else null.
    RecordingAudio* recorder() { return dynamic_cast<RecordingAudio*>(m_backend.get()); }

    void playBackgroundMusic(const std::string& file, bool loop) { m_backend->playMusic(file, loop); }
    void stopBackgroundMusic() { m_backend->stopMusic(); }
    void pauseBackgroundMusic() { m_backend->pauseMusic(); }
    void resumeBackgroundMusic() { m_backend->resumeMusic(); }
    void setBackgroundMusicVolume(float v) { m_backend->setMusicVolume(v); }
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f) {
        return m_backend->playEffect(file, loop, pitch, pan, gain);
    }
    void stopEffect(unsigned id) { m_backend->stopEffect(id); }
    void stopAllEffects() { m_backend->stopAllEffects(); }
    void pauseAllEffects() { m_backend->pauseAllEffects(); }
    void resumeAllEffects() { m_backend->resumeAllEffects(); }
    void end() { m_backend->shutdown(); }

private:
    AudioEngine();
    std::unique_ptr<AudioBackend> m_backend;
};

inline AudioEngine& audio() { return AudioEngine::instance(); }

} // namespace eng
