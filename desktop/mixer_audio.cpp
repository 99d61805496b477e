/*
 * Plays music and effects through SDL2_mixer while the base class records the same calls. Each
 * override calls the recording version first and touches the mixer only while m_open is set, so
 * after shutdown a call still reaches the recorder but makes no sound. Sound files are loaded on
 * first use and kept until close(). m_channelId ties the recorder's effect ids to mixer channels,
 * its index being the channel number.
 */
#include "desktop/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace desktop {

std::unique_ptr<MixerAudio> MixerAudio::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        eng::log("audio: no sound device (%s); playing silently", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        eng::log("audio: cannot open the sound device (%s); playing silently", Mix_GetError());
        // No object exists yet whose destructor would undo the set-up, so it is undone here.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudio> a(new MixerAudio());
    a->m_open = true;
    Mix_AllocateChannels(kStartChannels);
    a->m_channelId.assign(kStartChannels, 0);
    return a;
}

MixerAudio::~MixerAudio() { close(); }

void MixerAudio::close() {
    if (!m_open) return;
    // Cleared first so that a second call returns at once: shutdown() closes, and the destructor
    // closes again.
    m_open = false;
    // Playback stops before the sounds are freed, and they are freed before the mixer closes.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, c] : m_chunks)
        if (c) Mix_FreeChunk(c);
    for (auto& [file, m] : m_tracks)
        if (m) Mix_FreeMusic(m);
    m_chunks.clear();
    m_tracks.clear();
    m_channelId.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& file) {
    auto it = m_chunks.find(file);
    if (it != m_chunks.end()) return it->second;
    Mix_Chunk* c = nullptr;
    if (auto path = eng::assets().resolve(file)) { // a missing file is reported by the resolver
        c = Mix_LoadWAV(path->c_str());
        if (!c) eng::log("audio: cannot decode %s (%s); it plays as silence", file.c_str(), Mix_GetError());
    }
    // A null is cached as well, so a failed file is neither looked up nor logged again.
    m_chunks.emplace(file, c);
    return c;
}

Mix_Music* MixerAudio::music(const std::string& file) {
    auto it = m_tracks.find(file);
    if (it != m_tracks.end()) return it->second;
    Mix_Music* m = nullptr;
    if (auto path = eng::assets().resolve(file)) {
        m = Mix_LoadMUS(path->c_str());
        if (!m) eng::log("audio: cannot decode %s (%s); it plays as silence", file.c_str(), Mix_GetError());
    }
    m_tracks.emplace(file, m);
    return m;
}

void MixerAudio::playMusic(const std::string& file, bool loop) {
    RecordingAudio::playMusic(file, loop);
    if (!m_open) return;
    Mix_HaltMusic();
    // The music count is total plays (1 is once, -1 is for ever), unlike the effect count in
    // playEffect(), where 0 is once.
    if (Mix_Music* m = music(file)) Mix_PlayMusic(m, loop ? -1 : 1);
}

void MixerAudio::stopMusic() {
    RecordingAudio::stopMusic();
    if (m_open) Mix_HaltMusic();
}

void MixerAudio::pauseMusic() {
    RecordingAudio::pauseMusic();
    if (m_open) Mix_PauseMusic();
}

void MixerAudio::resumeMusic() {
    RecordingAudio::resumeMusic();
    if (m_open) Mix_ResumeMusic();
}

void MixerAudio::setMusicVolume(float volume) {
    RecordingAudio::setMusicVolume(volume);
    if (m_open) Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

unsigned MixerAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    // The id comes from the record, so the log and the mixer agree on it. Pitch is not supported by
    // the mixer; effects play at their own pitch.
    unsigned id = RecordingAudio::playEffect(file, loop, pitch, pan, gain);
    if (!m_open) return id;
    Mix_Chunk* c = chunk(file);
    if (!c) return id; // silence
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // Asking for channel -1 takes a free one and fails when there is none. The pool then doubles,
    // 32 to 64 to 128 to 256, and the effect is tried once more.
    if (ch < 0 && static_cast<int>(m_channelId.size()) < kMaxChannels) {
        int more = std::min(kMaxChannels, static_cast<int>(m_channelId.size()) * 2);
        Mix_AllocateChannels(more);
        m_channelId.resize(static_cast<size_t>(more), 0);
        ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (ch < 0) {
        if (!m_warnedBusy) eng::log("audio: every mixing channel is busy; an effect was dropped");
        m_warnedBusy = true;
        return id;
    }
    if (static_cast<size_t>(ch) >= m_channelId.size()) m_channelId.resize(static_cast<size_t>(ch) + 1, 0);
    // Overwrites the id of whatever last played on this channel, so a late stopEffect() for that
    // id cannot cut off the new effect.
    m_channelId[static_cast<size_t>(ch)] = id;
    float p = std::clamp(pan, -1.0f, 1.0f);
    // Pan lowers the far side and leaves the near one full: 0.5 gives left 127 and right 255, -1
    // gives left 255 and right 0.
    auto left = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f - p));
    auto right = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f + p));
    Mix_SetPanning(ch, left, right);
    // A channel keeps its volume between effects, so it is set on every play.
    Mix_Volume(ch, static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    return id;
}

int MixerAudio::channelOf(unsigned id) const {
    // 0 marks a channel with no effect, so looking it up would match a vacant slot.
    if (!m_open || id == 0) return -1;
    // An id stays in its slot after the effect ends by itself, so a match is not enough and the
    // mixer is asked whether the channel still plays.
    for (size_t ch = 0; ch < m_channelId.size(); ++ch)
        if (m_channelId[ch] == id) return Mix_Playing(static_cast<int>(ch)) ? static_cast<int>(ch) : -1;
    return -1;
}

void MixerAudio::stopEffect(unsigned id) {
    RecordingAudio::stopEffect(id);
    if (!m_open || id == 0) return;
    for (size_t ch = 0; ch < m_channelId.size(); ++ch)
        if (m_channelId[ch] == id) {
            Mix_HaltChannel(static_cast<int>(ch));
            m_channelId[ch] = 0;
        }
}

void MixerAudio::stopAllEffects() {
    RecordingAudio::stopAllEffects();
    if (!m_open) return;
    Mix_HaltChannel(-1);
    std::fill(m_channelId.begin(), m_channelId.end(), 0);
}

void MixerAudio::pauseAllEffects() {
    RecordingAudio::pauseAllEffects();
    if (m_open) Mix_Pause(-1);
}

void MixerAudio::resumeAllEffects() {
    RecordingAudio::resumeAllEffects();
    if (m_open) Mix_Resume(-1);
}

void MixerAudio::shutdown() {
    RecordingAudio::shutdown();
    close();
}

} // namespace desktop
