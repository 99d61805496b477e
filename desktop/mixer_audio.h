#pragma once
// Real sound through SDL2_mixer: music on the music channel, effects as chunks on mixing channels.
// It is a recording back end too, so the event log hears every call whatever plays it. Effect ids
// count up from 1 and map to the channel the effect plays on; a channel that is reused drops the
// old id. A file that cannot be found or decoded is logged once and plays as silence.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_engine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace desktop {

class MixerAudio : public eng::RecordingAudio {
public:
    // Opens the sound device; null (and logged) when there is none.
    static std::unique_ptr<MixerAudio> open();
    ~MixerAudio() override;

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

    // The channel an effect id plays on, -1 when it has ended, was stopped or was silent.
    int channelOf(unsigned id) const;
    static constexpr int kStartChannels = 32;
    static constexpr int kMaxChannels = 256;

private:
    MixerAudio() = default;
    Mix_Chunk* chunk(const std::string& file);
    Mix_Music* music(const std::string& file);
    void close();

    bool m_open = false;
    std::unordered_map<std::string, Mix_Chunk*> m_chunks; // null: silence (logged once)
    std::unordered_map<std::string, Mix_Music*> m_tracks; // null: silence (logged once)
    std::vector<unsigned> m_channelId;                    // effect id on each channel, 0 for none
    bool m_warnedBusy = false;
};

} // namespace desktop
