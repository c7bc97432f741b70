/*
 * Keeps a bounded, ordered list of service requests in memory, stamped with the current world's
 * frame and time, and echoes each one to the debug log.
 */
#include "services/ServiceLog.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace
{
std::vector<ServiceLog::Entry> entries;
constexpr size_t MAX_ENTRIES = 4096;  // a long session must not grow this without bound
}  // namespace

namespace ServiceLog
{
void Record(ServiceRequest kind, std::string_view text)
{
    // Drops the older half in one go: at 4096 entries the first 2048 go, and the new one makes
    // 2049. Count therefore covers what is still kept, not the whole session.
    if (entries.size() >= MAX_ENTRIES)
        entries.erase(entries.begin(), entries.begin() + MAX_ENTRIES / 2);
    const World* world = World::CurrentOrNull();
    entries.push_back(
        {kind, std::string(text), world ? world->Time().frameCount : 0, world ? world->Time().time : 0.0});
    if (text.empty())
        Log::Debug("service request: %s", KindName(kind));
    else
        Log::Debug("service request: %s \"%.*s\"", KindName(kind), int(text.size()), text.data());
}

// The reference is to the live list; a later Record or Clear can invalidate iterators and element
// references taken from it.
const std::vector<Entry>& Entries()
{
    return entries;
}

int Count(ServiceRequest kind)
{
    int n = 0;
    for (const Entry& e : entries)
        n += e.kind == kind;
    return n;
}

void Clear()
{
    entries.clear();
}

const char* KindName(ServiceRequest kind)
{
    switch (kind) {
    case ServiceRequest::Interstitial: return "interstitial";
    case ServiceRequest::RewardedVideo: return "rewarded video";
    case ServiceRequest::ScreenHit: return "screen hit";
    case ServiceRequest::EventHit: return "event hit";
    case ServiceRequest::Rating: return "rating";
    case ServiceRequest::MoreGames: return "more games";
    }
    // Reached only by a value outside the enumerators; a new kind needs its own case above.
    return "?";
}
}  // namespace ServiceLog
