/*
 * Keeps the enabled listeners in one static list in the order they were enabled, so the earliest
 * one still alive is the one heard, and a second only causes a warning.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace
{
// Handles: a world torn down without hooks leaves dead entries, which read as none.
std::vector<Handle<AudioListener>>& ListenersOn()
{
    static std::vector<Handle<AudioListener>> list;
    return list;
}

void DropDead()
{
    std::erase_if(ListenersOn(), [](const Handle<AudioListener>& h) { return !h; });
}
}  // namespace

AudioListener* AudioListener::Active()
{
    for (const Handle<AudioListener>& h : ListenersOn())
        if (AudioListener* l = h.Get())
            return l;
    return nullptr;
}

void AudioListener::OnEnabled()
{
    // Dead handles go first so that the count in the warning covers live listeners only.
    DropDead();
    auto& list = ListenersOn();
    // Enabling twice keeps the old place and adds no duplicate.
    for (const Handle<AudioListener>& h : list)
        if (h.Get() == this)
            return;
    list.emplace_back(this);
    if (list.size() > 1)
        Log::WarningOnce(this, "audio: %d listeners are enabled; sounds are heard from '%s'", int(list.size()),
                         Active()->Owner().Name().c_str());
}

void AudioListener::OnDisabled()
{
    std::erase_if(ListenersOn(), [this](const Handle<AudioListener>& h) { return !h || h.Get() == this; });
}
