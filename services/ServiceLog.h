#pragma once
// Every request the game makes of the advertising and analytics services, in order:
// the developer log shows them, and tests read them back.

#include <string>
#include <string_view>
#include <vector>

enum class ServiceRequest { Interstitial, RewardedVideo, ScreenHit, EventHit, Rating, MoreGames };

namespace ServiceLog
{
struct Entry
{
    ServiceRequest kind;
    std::string text;  // the hit's title; empty for adverts
};

void Record(ServiceRequest kind, std::string_view text = {});
const std::vector<Entry>& Entries();
int Count(ServiceRequest kind);
void Clear();
const char* KindName(ServiceRequest kind);
} // namespace ServiceLog
