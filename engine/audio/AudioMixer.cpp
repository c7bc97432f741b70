/*
 * Loads mixers from JSON into a cache that lasts the whole run, links their names to indexes, and
 * blends group gains from one snapshot to the next. Load reads the fields and then calls Prepare,
 * which must run before any blend. TransitionTo only records start and target gains, and each
 * later Advance moves the groups between them. The live list holds bare pointers to prepared
 * mixers so that the audio system can advance them. The field readers at the end turn "Mixer/Part"
 * strings into pointers through the same cache.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Assets.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace
{
// Bounds the climb in EffectiveGain. Prepare refuses a group as its own parent but accepts longer
// loops, so A under B under A would otherwise never end.
constexpr int MAX_GROUP_DEPTH = 16;

std::vector<AudioMixer*>& LiveList()
{
    static std::vector<AudioMixer*> live;
    return live;
}

std::unordered_map<std::string, std::unique_ptr<AudioMixer>>& Cache()
{
    // The live list is made first so that it is gone last: cached mixers leave it as they go.
    LiveList();
    static std::unordered_map<std::string, std::unique_ptr<AudioMixer>> cache;
    return cache;
}

// "Mixer/Part" into its two names; false when there is no '/'.
bool SplitPath(const std::string& path, std::string& mixer, std::string& part)
{
    // Splits at the first slash: "Game/SFX/Guns" gives "Game" and "SFX/Guns". An empty half, as in
    // "/SFX" or "Game/", is refused.
    const size_t slash = path.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size())
        return false;
    mixer = path.substr(0, slash);
    part = path.substr(slash + 1);
    return true;
}
}  // namespace

void RegisterAudioMixerRecords()
{
    // Only authored fields are registered. The live ones (gain, indexes, mixer pointers) stay out
    // of the data and are filled in by Prepare.
    RegisterRecord<AudioMixerGroup>("AudioMixerGroup")
        .Field("name", &AudioMixerGroup::name)
        .Field("parent", &AudioMixerGroup::parent)
        .Field("volume", &AudioMixerGroup::volume);
    RegisterRecord<AudioMixerGroupGain>("AudioMixerGroupGain")
        .Field("group", &AudioMixerGroupGain::group)
        .Field("volume", &AudioMixerGroupGain::volume);
    RegisterRecord<AudioMixerSnapshot>("AudioMixerSnapshot")
        .Field("name", &AudioMixerSnapshot::name)
        .Field("gains", &AudioMixerSnapshot::gains);
    RegisterRecord<AudioMixer>("AudioMixer")
        .Field("groups", &AudioMixer::groups)
        .Field("snapshots", &AudioMixer::snapshots)
        .Field("startSnapshot", &AudioMixer::startSnapshot);
}

// Multiplies the current gains up the parent chain: SFX at 0.8 under Master at 0.5 gives 0.4. A
// group that was never prepared has no mixer and returns just its own gain.
float AudioMixerGroup::EffectiveGain() const
{
    float g = gain;
    const AudioMixerGroup* at = this;
    for (int depth = 0; depth < MAX_GROUP_DEPTH && at->parentIndex >= 0 && at->mixer; ++depth) {
        at = &at->mixer->groups[at->parentIndex];
        g *= at->gain;
    }
    return g;
}

void AudioMixerSnapshot::TransitionTo(float seconds) const
{
    // The mixer pointer is set by Prepare, so a snapshot built in code has none until then.
    if (!mixer) {
        Log::WarningOnceFor(this, "audio snapshot '%s' belongs to no prepared mixer", name.c_str());
        return;
    }
    mixer->TransitionTo(*this, seconds);
}

AudioMixer::~AudioMixer()
{
    // The live list does not own its mixers; leaving an entry behind would have LateFrame advance
    // a destroyed one.
    AudioMixers::Forget(this);
}

// Returns the cached mixer, or reads and prepares it on first use. The cache keeps ownership and
// callers get a plain pointer.
AudioMixer* AudioMixer::Load(std::string_view mixerName)
{
    // The record types must be known before ReadRecordFields needs them, and are registered once,
    // on the first Load.
    static bool registered = false;
    if (!registered) {
        RegisterAudioMixerRecords();
        registered = true;
    }
    auto& cache = Cache();
    const std::string key(mixerName);
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    std::unique_ptr<AudioMixer> mixer;
    if (!Assets::ValidName(mixerName)) {
        Log::Warning("audio mixer '%s': not a valid name", key.c_str());
    } else {
        const std::string path = Assets::Root() + "/audio/" + key + ".json";
        Json data;
        std::string error;
        if (!Assets::ReadJsonFile(path, data, error)) {
            Log::Warning("audio mixer '%s': %s", key.c_str(), error.c_str());
        } else {
            mixer = std::make_unique<AudioMixer>();
            LoadContext ctx("audio/" + key + ".json");
            ReadRecordFields(TypeOf<AudioMixer>(), mixer.get(), data, ctx);
            ctx.RunFixups();
            mixer->name = key;
            // Linking compares group and snapshot names, so it has to wait until all fields are
            // read.
            mixer->Prepare();
        }
    }
    // Taken before the move, which leaves `mixer` empty. A failed load is stored as a null entry
    // too, so asking again neither reads the file nor logs a second time.
    AudioMixer* result = mixer.get();
    cache[key] = std::move(mixer);
    return result;
}

// Can be called again after the groups or snapshots change: it rebuilds the links, puts each gain
// back to its `volume` and drops a running blend. Indexes and back pointers are only valid until
// those vectors change.
void AudioMixer::Prepare()
{
    for (size_t i = 0; i < groups.size(); ++i) {
        AudioMixerGroup& g = groups[i];
        g.mixer = this;
        g.gain = g.volume;
        // -1 marks a group without a parent, which is where EffectiveGain stops climbing.
        g.parentIndex = -1;
        if (g.parent.empty())
            continue;
        for (size_t p = 0; p < groups.size(); ++p)
            if (p != i && groups[p].name == g.parent)
                g.parentIndex = static_cast<int>(p);
        if (g.parentIndex < 0)
            Log::Warning("audio mixer '%s': group '%s' has an unknown parent '%s'; it stands alone", name.c_str(),
                         g.name.c_str(), g.parent.c_str());
    }
    for (AudioMixerSnapshot& s : snapshots) {
        s.mixer = this;
        for (AudioMixerGroupGain& gg : s.gains) {
            // An unknown group keeps -1, and TransitionTo skips that entry while the rest of the
            // snapshot still applies.
            gg.groupIndex = -1;
            for (size_t i = 0; i < groups.size(); ++i)
                if (groups[i].name == gg.group)
                    gg.groupIndex = static_cast<int>(i);
            if (gg.groupIndex < 0)
                Log::Warning("audio mixer '%s': snapshot '%s' names an unknown group '%s'", name.c_str(),
                             s.name.c_str(), gg.group.c_str());
        }
    }
    // Sized to match the groups before the start snapshot is applied, because TransitionTo takes a
    // size mismatch as a sign of an unprepared mixer.
    from.assign(groups.size(), 1.0f);
    to.assign(groups.size(), 1.0f);
    transitioning = false;
    currentSnapshot = previousSnapshot = -1;
    if (!startSnapshot.empty()) {
        // Zero seconds applies the gains at once, so the mixer is at its start snapshot when
        // Prepare returns.
        if (AudioMixerSnapshot* s = FindSnapshot(startSnapshot))
            TransitionTo(*s, 0.0f);
        else
            Log::Warning("audio mixer '%s': no start snapshot '%s'", name.c_str(), startSnapshot.c_str());
    }
    auto& live = LiveList();
    // A mixer listed twice would have its blends advanced twice per frame.
    if (std::find(live.begin(), live.end(), this) == live.end())
        live.push_back(this);
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view group)
{
    for (AudioMixerGroup& g : groups)
        if (g.name == group)
            return &g;
    return nullptr;
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(std::string_view snapshot)
{
    for (AudioMixerSnapshot& s : snapshots)
        if (s.name == snapshot)
            return &s;
    return nullptr;
}

// Starts a blend from whatever the gains are now, so interrupting one causes no jump: a group on
// its way from 1 to 0.2 and caught at 0.6 goes on from 0.6.
void AudioMixer::TransitionTo(const AudioMixerSnapshot& snapshot, float seconds)
{
    if (snapshot.mixer != this || from.size() != groups.size()) {
        Log::WarningOnceFor(this, "audio mixer '%s': snapshot '%s' is not one of its own, or the mixer is not prepared",
                            name.c_str(), snapshot.name.c_str());
        return;
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        from[i] = groups[i].gain;
        // The target is first the group's own `volume`; the snapshot's entries then overwrite it
        // for the groups they name.
        to[i] = groups[i].volume;
    }
    for (const AudioMixerGroupGain& gg : snapshot.gains)
        if (gg.groupIndex >= 0)
            to[gg.groupIndex] = gg.volume;
    const int index = IndexOf(snapshot);
    // Blending again to the current snapshot has no separate predecessor, so SnapshotWeight
    // reports it as 1 throughout.
    previousSnapshot = index != currentSnapshot ? currentSnapshot : -1;
    currentSnapshot = index;
    elapsed = 0.0f;
    duration = seconds;
    transitioning = true;
    // Written as a negation so that NaN also counts as immediate. Advance then sees no positive
    // duration, sets the targets and ends the blend; `transitioning` must already be true or it
    // would return without doing anything.
    if (!(seconds > 0.0f)) {
        Advance(0.0f);
        return;
    }
    // Someone has to move the blend on: the audio system of the running world does.
    if (World* w = World::CurrentOrNull())
        w->System<AudioSystem>();
}

void AudioMixer::TransitionTo(const AudioMixerSnapshot* snapshot, float seconds)
{
    if (!snapshot) {
        Log::WarningOnceFor(this, "audio mixer '%s': blend to no snapshot ignored", name.c_str());
        return;
    }
    TransitionTo(*snapshot, seconds);
}

// Sets each gain from the elapsed share of the blend. Going from 1 to 0.2 over 2 seconds, after
// 0.5 seconds the share is 0.25 and the gain 0.8.
void AudioMixer::Advance(float dt)
{
    if (!transitioning)
        return;
    elapsed += dt;
    const float f = duration > 0.0f ? Mathf::Clamp01(elapsed / duration) : 1.0f;
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i].gain = Mathf::LerpUnclamped(from[i], to[i], f);
    if (f >= 1.0f)
        transitioning = false;
}

int AudioMixer::IndexOf(const AudioMixerSnapshot& snapshot) const
{
    // Compares addresses, not names, so a copy of a snapshot is not found.
    for (size_t i = 0; i < snapshots.size(); ++i)
        if (&snapshots[i] == &snapshot)
            return static_cast<int>(i);
    return -1;
}

// A quarter of the way from Normal to LowTime, LowTime weighs 0.25 and Normal 0.75. Without a
// predecessor the current snapshot weighs 1 even while its blend runs.
float AudioMixer::SnapshotWeight(const AudioMixerSnapshot& snapshot) const
{
    const int index = IndexOf(snapshot);
    if (index < 0)
        return 0.0f;
    const bool blending = transitioning && previousSnapshot >= 0;
    const float f = duration > 0.0f ? Mathf::Clamp01(elapsed / duration) : 1.0f;
    if (index == currentSnapshot)
        return blending ? f : 1.0f;
    if (index == previousSnapshot && blending)
        return 1.0f - f;
    return 0.0f;
}

namespace AudioMixers
{
const std::vector<AudioMixer*>& Live()
{
    return LiveList();
}
void Forget(AudioMixer* mixer)
{
    std::erase(LiveList(), mixer);
}
}  // namespace AudioMixers

bool FieldTraits<AudioMixer*>::Read(const Json& v, AudioMixer*& out, LoadContext& ctx)
{
    // Cleared first, so a failed read leaves no old pointer behind. JSON null is a valid "no
    // mixer" and returns true.
    out = nullptr;
    if (v.is_null())
        return true;
    if (!v.is_string()) {
        ctx.Problem(LogLevel::Warning, "expected the name of a mixer in assets/audio, got %s", JsonKindName(v));
        return false;
    }
    out = AudioMixer::Load(v.get<std::string>());
    if (!out)
        ctx.Problem(LogLevel::Warning, "no mixer '%s'", v.get<std::string>().c_str());
    return out != nullptr;
}

Json FieldTraits<AudioMixer*>::Write(AudioMixer* const& value, SaveContext&)
{
    return value ? Json(value->name) : Json(nullptr);
}

// Loads the mixer if needed, then looks up the group. The result points into the mixer's `groups`
// vector, so adding or removing groups later can leave it dangling.
bool FieldTraits<AudioMixerGroup*>::Read(const Json& v, AudioMixerGroup*& out, LoadContext& ctx)
{
    out = nullptr;
    if (v.is_null())
        return true;
    std::string mixerName, group;
    if (!v.is_string() || !SplitPath(v.get<std::string>(), mixerName, group)) {
        ctx.Problem(LogLevel::Warning, "expected \"Mixer/Group\", got %s", JsonFile::Preview(v).c_str());
        return false;
    }
    if (AudioMixer* m = AudioMixer::Load(mixerName))
        out = m->FindGroup(group);
    if (!out)
        ctx.Problem(LogLevel::Warning, "no mixer group '%s'", v.get<std::string>().c_str());
    return out != nullptr;
}

Json FieldTraits<AudioMixerGroup*>::Write(AudioMixerGroup* const& value, SaveContext&)
{
    // Writes the form that Read splits again. A group without a mixer has no full path and becomes
    // null.
    return value && value->mixer ? Json(value->mixer->name + "/" + value->name) : Json(nullptr);
}

// Follows the group reader: null is accepted, a malformed path or unknown name fails with a
// warning, and the pointer refers into the mixer's `snapshots`.
bool FieldTraits<AudioMixerSnapshot*>::Read(const Json& v, AudioMixerSnapshot*& out, LoadContext& ctx)
{
    out = nullptr;
    if (v.is_null())
        return true;
    std::string mixerName, snapshot;
    if (!v.is_string() || !SplitPath(v.get<std::string>(), mixerName, snapshot)) {
        ctx.Problem(LogLevel::Warning, "expected \"Mixer/Snapshot\", got %s", JsonFile::Preview(v).c_str());
        return false;
    }
    if (AudioMixer* m = AudioMixer::Load(mixerName))
        out = m->FindSnapshot(snapshot);
    if (!out)
        ctx.Problem(LogLevel::Warning, "no mixer snapshot '%s'", v.get<std::string>().c_str());
    return out != nullptr;
}

Json FieldTraits<AudioMixerSnapshot*>::Write(AudioMixerSnapshot* const& value, SaveContext&)
{
    return value && value->mixer ? Json(value->mixer->name + "/" + value->name) : Json(nullptr);
}
