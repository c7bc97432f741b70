#pragma once
// A sound loaded by name from assets/audio/ (NAME.wav: PCM 8 or 16 bit; NAME.ogg: Vorbis),
// kept as 16-bit samples and cached for the whole run. Scene data names clips by their
// file name without the extension: "fireSound": "shot_pistol".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"

class AudioClip
{
public:
    std::string name;
    int channels = 1;
    int frequency = 22050;         // samples per second
    std::vector<int16_t> samples;  // interleaved by channel

    int Frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
    float Length() const { return frequency > 0 ? static_cast<float>(Frames()) / frequency : 0.0f; }

    // Cached; a missing or unreadable file is logged once and yields nullptr.
    static AudioClip* Load(std::string_view name);
    // A clip made in code (generated tones, tests), placed in the cache under `name`.
    static AudioClip* Create(std::string name, int channels, int frequency, std::vector<int16_t> samples);
    // Decoders; false with a reason in `error`.
    static bool ReadWav(const std::vector<uint8_t>& bytes, AudioClip& out, std::string& error);
    static bool ReadOgg(const std::vector<uint8_t>& bytes, AudioClip& out, std::string& error);
    static void ClearCache();

    // Buffer of the playing device, made on first play.
    mutable unsigned deviceBuffer = 0;
};

template <>
struct FieldTraits<AudioClip*>
{
    static bool Read(const Json& v, AudioClip*& out, LoadContext& ctx);
    static Json Write(AudioClip* const& value, SaveContext& ctx);
};
