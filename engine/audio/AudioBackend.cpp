/*
 * Opens and holds the one audio output in use. Backend() makes it on first call, OpenAL if allowed
 * and able to open, otherwise a silent one, and returns the same object until Shutdown. The OpenAL
 * backend ties one source to each voice slot and uploads a clip's samples the first time it is
 * started, keeping the buffer's id in the clip itself. Clips and backend therefore depend on each
 * other's lifetime.
 */
#include "engine/audio/AudioBackend.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace
{
class SilentBackend : public AudioBackend
{
public:
    const char* Name() const override { return "silent"; }
    bool Silent() const override { return true; }
    void Start(int, const AudioClip&, bool, float, float, float) override {}
    void Update(int, float, float, float) override {}
    void Stop(int) override {}
};

class OpenAlBackend : public AudioBackend
{
public:
    // On failure at any step, Close releases what was already opened, and the caller falls back to
    // silence.
    bool Open()
    {
        device = alcOpenDevice(nullptr);
        if (!device)
            return false;
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            Close();
            return false;
        }
        alGenSources(Audio::VOICE_COUNT, sources);
        if (alGetError() != AL_NO_ERROR) {
            Close();
            return false;
        }
        for (ALuint s : sources) {
            // Placement comes from our own pan: sources sit on a unit circle around the listener.
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
        }
        haveSources = true;
        return true;
    }

    ~OpenAlBackend() override { Close(); }

    const char* Name() const override { return "OpenAL"; }
    bool Silent() const override { return false; }

    void Start(int voice, const AudioClip& clip, bool loop, float pitch, float gain, float pan) override
    {
        if (voice < 0 || voice >= Audio::VOICE_COUNT || clip.samples.empty())
            return;
        // An id of 0 means this device has no copy yet. A refused upload leaves it at 0, so a
        // later Start tries again.
        if (!clip.deviceBuffer) {
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            alBufferData(buffer, clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples.data(),
                         static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)), clip.frequency);
            if (alGetError() != AL_NO_ERROR) {
                Log::WarningOnceFor(&clip, "audio: the device refused the samples of '%s'", clip.name.c_str());
                alDeleteBuffers(1, &buffer);
                return;
            }
            clip.deviceBuffer = buffer;
            buffered.push_back(&clip);
        }
        const ALuint s = sources[voice];
        // OpenAL refuses to change the buffer of a playing source, so the voice is stopped first.
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(clip.deviceBuffer));
        alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // Update takes gain, pan, pitch, while Start takes pitch, gain, pan; all are floats, so a
        // mix-up would compile. Setting them before play keeps the voice from beginning with its
        // previous sound's values.
        Update(voice, gain, pan, pitch);
        alSourcePlay(s);
    }

    void Update(int voice, float gain, float pan, float pitch) override
    {
        if (voice < 0 || voice >= Audio::VOICE_COUNT)
            return;
        const ALuint s = sources[voice];
        // Beyond -1..1 the square root below would get a negative number.
        const float p = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
        alSourcef(s, AL_GAIN, gain);
        // OpenAL requires a pitch above zero.
        alSourcef(s, AL_PITCH, pitch > 0.01f ? pitch : 0.01f);
        // Pan 0 lies straight ahead at (0, 0, -1) and 0.6 at (0.6, 0, -0.8); the distance is 1
        // either way.
        alSource3f(s, AL_POSITION, p, 0.0f, -std::sqrt(1.0f - p * p));
    }

    void Stop(int voice) override
    {
        if (voice >= 0 && voice < Audio::VOICE_COUNT)
            alSourceStop(sources[voice]);
    }

private:
    // Copes with a half-finished Open and with a second call. The order matters: a buffer attached
    // to a source cannot be deleted, so sources go first, and both need the context, which must go
    // before its device.
    void Close()
    {
        if (haveSources) {
            alSourceStopv(Audio::VOICE_COUNT, sources);
            alDeleteSources(Audio::VOICE_COUNT, sources);
            haveSources = false;
        }
        // Buffers die with the device; clips forget theirs so a new device makes new ones.
        for (const AudioClip* c : buffered) {
            // Clips are read and written here, so they must still exist when the backend closes.
            ALuint b = c->deviceBuffer;
            alDeleteBuffers(1, &b);
            c->deviceBuffer = 0;
        }
        buffered.clear();
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            context = nullptr;
        }
        if (device) {
            alcCloseDevice(device);
            device = nullptr;
        }
    }

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint sources[Audio::VOICE_COUNT] = {};
    bool haveSources = false;
    std::vector<const AudioClip*> buffered;
};

bool forceSilent = false;
std::unique_ptr<AudioBackend> backend;

// Unset, or set to anything but these three words, leaves sound on.
bool SilentByEnvironment()
{
    const char* v = std::getenv("STREETPAINT_AUDIO");
    return v && (std::strcmp(v, "silent") == 0 || std::strcmp(v, "off") == 0 || std::strcmp(v, "0") == 0);
}
}  // namespace

namespace Audio
{
void ForceSilent(bool silent)
{
    forceSilent = silent;
    // Turning silence on closes an open device at once. Turning it off does not replace a silent
    // backend already in use; that takes a Shutdown.
    if (backend && silent && !backend->Silent())
        Shutdown();
}

AudioBackend& Backend()
{
    if (backend)
        return *backend;
    if (!forceSilent && !SilentByEnvironment()) {
        auto al = std::make_unique<OpenAlBackend>();
        if (al->Open()) {
            backend = std::move(al);
            return *backend;
        }
        Log::Warning("audio: no output device opened; the game runs silent");
    }
    // Kept like the real one, so a device that failed to open is not tried again on every call.
    backend = std::make_unique<SilentBackend>();
    return *backend;
}

void Shutdown()
{
    backend.reset();
}
}  // namespace Audio
