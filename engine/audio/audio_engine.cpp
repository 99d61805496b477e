#include "engine/audio/audio_engine.h"

#include <algorithm>
#include <utility>

namespace eng {

using Op = AudioCall::Op;

void RecordingAudio::record(AudioCall c) {
    m_calls.push_back(c);
    // The listener gets its own copy: it may play more sounds, which grows m_calls.
    if (m_listener) m_listener(c);
}

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    m_music = file;
    m_musicPaused = false;
    record({.op = Op::MusicPlay, .file = file, .loop = loop});
}

void RecordingAudio::stopMusic() {
    m_music.clear();
    m_musicPaused = false;
    record({.op = Op::MusicStop});
}

void RecordingAudio::pauseMusic() {
    if (!m_music.empty()) m_musicPaused = true;
    record({.op = Op::MusicPause});
}

void RecordingAudio::resumeMusic() {
    m_musicPaused = false;
    record({.op = Op::MusicResume});
}

void RecordingAudio::setMusicVolume(float volume) {
    // The call is recorded as made; what would be heard is held to 0..1.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    record({.op = Op::MusicVolume, .value = volume});
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const unsigned id = m_nextId++;
    m_effects.insert(id);
    record({.op = Op::EffectPlay,
            .file = file,
            .loop = loop,
            .id = id,
            .pitch = pitch,
            .pan = pan,
            .gain = gain});
    return id;
}

void RecordingAudio::stopEffect(unsigned id) {
    m_effects.erase(id);
    record({.op = Op::EffectStop, .id = id});
}

void RecordingAudio::stopAllEffects() {
    m_effects.clear();
    record({.op = Op::EffectStopAll});
}

void RecordingAudio::pauseAllEffects() {
    m_effectsPaused = true;
    record({.op = Op::EffectPauseAll});
}

void RecordingAudio::resumeAllEffects() {
    m_effectsPaused = false;
    record({.op = Op::EffectResumeAll});
}

void RecordingAudio::shutdown() {
    // Nothing is audible after shut-down.
    m_music.clear();
    m_musicPaused = false;
    m_effects.clear();
    m_effectsPaused = false;
    record({.op = Op::Shutdown});
}

AudioEngine::AudioEngine() : m_backend(std::make_unique<RecordingAudio>()) {}

AudioEngine& AudioEngine::instance() {
    static AudioEngine engine;
    return engine;
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // There is always a back end to talk to; null puts a fresh recording one in place.
    m_backend = backend ? std::move(backend) : std::make_unique<RecordingAudio>();
}

} // namespace eng
