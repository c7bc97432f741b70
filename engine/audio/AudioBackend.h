#pragma once
// Where sounds go: the OpenAL Soft device, or a silent stand-in when no device opens
// (or when asked for: STREETPAINT_AUDIO=silent, or Audio::ForceSilent before first use).
// Gains and pans are worked out by the audio system, so both backends see the same numbers.

class AudioClip;

class AudioBackend
{
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    virtual bool Silent() const = 0;
    // Voice slots 0..VOICE_COUNT-1 of the audio system.
    virtual void Start(int voice, const AudioClip& clip, bool loop, float pitch, float gain, float pan) = 0;
    virtual void Update(int voice, float gain, float pan, float pitch) = 0;
    virtual void Stop(int voice) = 0;
};

namespace Audio
{
inline constexpr int VOICE_COUNT = 48;
// Before the first sound: keep everything silent (tests, headless runs).
void ForceSilent(bool silent);
// The backend in use, opened on first use.
AudioBackend& Backend();
// Closes the device; the next use opens a backend again.
void Shutdown();
}  // namespace Audio
