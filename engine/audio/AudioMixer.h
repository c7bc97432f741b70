#pragma once
// A mixer: named groups whose gains multiply down a parent chain, and snapshots (a gain
// per group) blended to over game time. Read from assets/audio/NAME.json:
//
// {"groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master", "volume": 0.8}],
//  "snapshots": [{"name": "Normal", "gains": [{"group": "Music", "volume": 1}]}],
//  "startSnapshot": "Normal"}
//
// Scene data names a mixer "GameMixer", a group "GameMixer/SFX", a snapshot "GameMixer/LowTime".
// Gains are linear factors (1 = unchanged); a group a snapshot leaves out goes to its `volume`.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"

class AudioMixer;

struct AudioMixerGroup
{
    std::string name;
    std::string parent;   // name of the parent group; empty for a top group
    float volume = 1.0f;  // gain before any snapshot
    // Live state
    float gain = 1.0f;
    int parentIndex = -1;
    AudioMixer* mixer = nullptr;

    // This group's gain times its parents'.
    float EffectiveGain() const;
};

struct AudioMixerGroupGain
{
    std::string group;
    float volume = 1.0f;
    int groupIndex = -1;  // resolved by Prepare
};

struct AudioMixerSnapshot
{
    std::string name;
    std::vector<AudioMixerGroupGain> gains;
    AudioMixer* mixer = nullptr;

    // Blends the mixer's groups to this snapshot over `seconds` of game time.
    void TransitionTo(float seconds) const;
};

class AudioMixer
{
public:
    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    std::string name;
    std::vector<AudioMixerGroup> groups;
    std::vector<AudioMixerSnapshot> snapshots;
    std::string startSnapshot;

    // Cached for the whole run (a mixer keeps its gains across scenes); nullptr, logged once, when missing.
    static AudioMixer* Load(std::string_view name);
    // Links groups and snapshots after their fields were set (by data or by code).
    void Prepare();

    AudioMixerGroup* FindGroup(std::string_view group);
    AudioMixerSnapshot* FindSnapshot(std::string_view snapshot);
    void TransitionTo(const AudioMixerSnapshot& snapshot, float seconds);
    // The same for a snapshot field that may be empty (logged once, nothing changes).
    void TransitionTo(const AudioMixerSnapshot* snapshot, float seconds);
    bool InTransition() const { return transitioning; }
    // How much of the groups' gains comes from this snapshot now: 1 for the last one blended
    // to once its blend is done, the blend's share for it and the one before while it runs, else 0.
    float SnapshotWeight(const AudioMixerSnapshot& snapshot) const;
    // Moves a running blend on by `dt` game seconds.
    void Advance(float dt);

private:
    int IndexOf(const AudioMixerSnapshot& snapshot) const;

    std::vector<float> from, to;
    float elapsed = 0.0f, duration = 0.0f;
    bool transitioning = false;
    int currentSnapshot = -1;   // index of the last snapshot blended to
    int previousSnapshot = -1;  // the one it blends from, while that blend runs
};

// Every mixer that was loaded or prepared, for the audio system to advance.
namespace AudioMixers
{
const std::vector<AudioMixer*>& Live();
void Forget(AudioMixer* mixer);
}  // namespace AudioMixers

template <>
struct FieldTraits<AudioMixer*>
{
    static bool Read(const Json& v, AudioMixer*& out, LoadContext& ctx);
    static Json Write(AudioMixer* const& value, SaveContext& ctx);
};
template <>
struct FieldTraits<AudioMixerGroup*>
{
    static bool Read(const Json& v, AudioMixerGroup*& out, LoadContext& ctx);
    static Json Write(AudioMixerGroup* const& value, SaveContext& ctx);
};
template <>
struct FieldTraits<AudioMixerSnapshot*>
{
    static bool Read(const Json& v, AudioMixerSnapshot*& out, LoadContext& ctx);
    static Json Write(AudioMixerSnapshot* const& value, SaveContext& ctx);
};

void RegisterAudioMixerRecords();
