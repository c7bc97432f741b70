/*
 * Loads sounds by name from the audio assets into 16-bit samples and keeps them in a cache that
 * owns them; callers get plain pointers. Load answers from the cache or else reads a .wav, or
 * failing that an .ogg, and stores the outcome. Create enters a clip built in code under a name,
 * where Load then finds it. Data fields hold a clip as its name and go through Load as well.
 */
#include "engine/audio/AudioClip.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"

// Returns the number of samples per channel, negative on failure. The output is allocated with
// malloc and belongs to the caller.
extern "C" int stb_vorbis_decode_memory(const unsigned char* mem, int len, int* channels, int* sample_rate,
                                        short** output);

namespace
{
// 64 MiB, which also keeps the length within the int that the Ogg decoder takes.
constexpr size_t MAX_CLIP_BYTES = 64u << 20;

std::unordered_map<std::string, std::unique_ptr<AudioClip>>& Cache()
{
    static std::unordered_map<std::string, std::unique_ptr<AudioClip>> cache;
    return cache;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    if (!Assets::IsRegularFile(path))
        return false;
    // Opened at the end so that tellg gives the size before anything is read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<size_t>(size) > MAX_CLIP_BYTES)
        return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Little-endian, as RIFF stores numbers: bytes 10 27 00 00 (hex) give 10000. The top byte is
// widened to unsigned first, because shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

bool AudioClip::ReadWav(const std::vector<uint8_t>& b, AudioClip& out, std::string& error)
{
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t at = 12;
    // Walks the chunks in whatever order they come, skipping unknown ones. Each has an 8-byte
    // header, four of name and four of size.
    while (at + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + at;
        const size_t size = U32(chunk + 4);
        const size_t body = at + 8;
        // Compared by subtraction, which cannot wrap: the loop condition ensures body is at most
        // the file's size.
        if (size > b.size() - body) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        // Offsets count from the chunk's header, so the last field read ends at byte 24; the size
        // check guarantees that much.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = U32(chunk + 12);
            bits = U16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = size;
        }
        // Chunks are padded to an even length: a body of 5 bytes is followed by one filler byte,
        // 14 with the header.
        at = body + size + (size & 1);
    }
    if (!format) {
        error = "no format chunk";
        return false;
    }
    if (format != 1 || (bits != 8 && bits != 16)) {
        error = "only 8 or 16 bit PCM is read";
        return false;
    }
    if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000) {
        error = "unsupported channel count or sample rate";
        return false;
    }
    if (!data) {
        error = "no data chunk";
        return false;
    }
    const size_t bytesPerSample = bits / 8;
    // The divisions round down to whole frames, so a cut-off tail is dropped: 10 bytes of 16-bit
    // stereo are 5 samples, of which 4 are kept.
    const size_t count = dataSize / bytesPerSample / channels * channels;
    out.channels = channels;
    out.frequency = static_cast<int>(rate);
    out.samples.resize(count);
    // 8-bit WAV samples are unsigned around 128, so 128 becomes 0, 0 becomes -32768 and 255
    // becomes 32512.
    for (size_t i = 0; i < count; ++i)
        out.samples[i] = bits == 16 ? static_cast<int16_t>(U16(data + 2 * i))
                                    : static_cast<int16_t>((static_cast<int>(data[i]) - 128) << 8);
    return true;
}

bool AudioClip::ReadOgg(const std::vector<uint8_t>& bytes, AudioClip& out, std::string& error)
{
    int channels = 0, rate = 0;
    short* decoded = nullptr;
    const int frames =
        stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &decoded);
    // The decoder may succeed with more than two channels, so the buffer is freed here too; free
    // accepts null.
    if (frames < 0 || !decoded || channels < 1 || channels > 2) {
        std::free(decoded);
        error = "not a readable Ogg Vorbis stream (mono or stereo)";
        return false;
    }
    out.channels = channels;
    out.frequency = rate;
    // Frames count per channel, so stereo holds twice as many interleaved samples.
    out.samples.assign(decoded, decoded + static_cast<size_t>(frames) * channels);
    std::free(decoded);
    return true;
}

AudioClip* AudioClip::Load(std::string_view name)
{
    auto& cache = Cache();
    const std::string key(name);
    // A hit may be null: a name that failed is not tried again until the cache is cleared or
    // Create fills it.
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    std::unique_ptr<AudioClip> clip;
    // The name becomes part of a path, so it is checked before any file is looked for.
    if (!Assets::ValidName(name)) {
        Log::Warning("audio clip '%s': not a valid name", key.c_str());
    } else {
        const std::string base = Assets::Root() + "/audio/" + key;
        std::vector<uint8_t> bytes;
        std::string error = "no file " + base + ".wav or .ogg";
        auto candidate = std::make_unique<AudioClip>();
        candidate->name = key;
        bool ok = false;
        // A .wav that reads but does not parse is a failure; the .ogg is tried only when no .wav
        // could be read.
        if (ReadFile(base + ".wav", bytes)) {
            ok = ReadWav(bytes, *candidate, error);
            if (!ok)
                error = base + ".wav: " + error;
        } else if (ReadFile(base + ".ogg", bytes)) {
            ok = ReadOgg(bytes, *candidate, error);
            if (!ok)
                error = base + ".ogg: " + error;
        }
        if (ok)
            clip = std::move(candidate);
        else
            Log::Warning("audio clip '%s': %s; it stays silent", key.c_str(), error.c_str());
    }
    // Failures are remembered too, so a missing clip is reported once.
    AudioClip* result = clip.get();
    cache[key] = std::move(clip);
    return result;
}

AudioClip* AudioClip::Create(std::string name, int channels, int frequency, std::vector<int16_t> samples)
{
    auto clip = std::make_unique<AudioClip>();
    // Copied, not moved, because the cache key below still needs the string.
    clip->name = name;
    clip->channels = channels < 1 ? 1 : (channels > 2 ? 2 : channels);
    clip->frequency = frequency > 0 ? frequency : 22050;
    clip->samples = std::move(samples);
    AudioClip* result = clip.get();
    Cache()[std::move(name)] = std::move(clip);
    return result;
}

// Pointers from Load and Create dangle after this, so holders must drop them.
void AudioClip::ClearCache()
{
    // The device holds buffers of these clips: close it first.
    Audio::Shutdown();
    Cache().clear();
}

// Null in the data is a valid "no sound" and succeeds. A wrong type or an unknown name reports a
// problem and returns false, with out left null.
bool FieldTraits<AudioClip*>::Read(const Json& v, AudioClip*& out, LoadContext& ctx)
{
    out = nullptr;
    if (v.is_null())
        return true;
    if (!v.is_string()) {
        ctx.Problem(LogLevel::Warning, "expected the name of a sound in assets/audio, got %s", JsonKindName(v));
        return false;
    }
    out = AudioClip::Load(v.get<std::string>());
    if (!out) {
        ctx.Problem(LogLevel::Warning, "no sound '%s'", v.get<std::string>().c_str());
        return false;
    }
    return true;
}

// The name is what Read hands to Load; a clip from Create, having no file, is found again only
// while it is cached.
Json FieldTraits<AudioClip*>::Write(AudioClip* const& value, SaveContext&)
{
    return value ? Json(value->name) : Json(nullptr);
}
