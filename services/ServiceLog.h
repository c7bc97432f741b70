#pragma once
// Every request the game makes of the advertising and analytics services, in order,
// with the frame that made it: the developer log shows them, tests and dumps read them back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ServiceRequest
{
    Interstitial,
    RewardedVideo,
    ScreenHit,
    EventHit,
    Rating,
    MoreGames
};

namespace ServiceLog
{
struct Entry
{
    ServiceRequest kind;
    std::string text;    // the hit's title; empty for adverts
    uint64_t frame = 0;  // of the current world; 0 before its first frame or without one
    double time = 0.0;   // game seconds of that world
};

void Record(ServiceRequest kind, std::string_view text = {});
const std::vector<Entry>& Entries();
int Count(ServiceRequest kind);
void Clear();
const char* KindName(ServiceRequest kind);
}  // namespace ServiceLog
