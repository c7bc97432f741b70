#pragma once
// Services of the running application: quitting, web pages, network reachability,
// the device's identifier, frame-rate target, screen sleep and the cursor. The
// desktop runner reads these; headless they only keep their state.

#include <string>
#include <string_view>

enum class NetworkReachability
{
    NotReachable,
    ViaCarrier,
    ViaLocalArea
};

namespace Application
{
inline constexpr int SLEEP_NEVER = -1;
inline constexpr int SLEEP_SYSTEM = -2;

void Quit();
bool QuitRequested();
// Opens an http(s) address in the user's browser (logged headless); other schemes are refused.
bool OpenURL(std::string_view url);
const std::string& LastOpenedURL();

// What the device reports: a forced value when one is set, else the device's network
// interfaces when the platform reads them (cached, read again at most every
// REACHABILITY_REFRESH seconds of real time), else the value last set.
NetworkReachability Reachability();
void SetReachability(NetworkReachability value);  // the platform layer and tests set it
inline constexpr double REACHABILITY_REFRESH = 3.0;
// The desktop runner reads the device's interfaces; headless runs keep the value set.
void UseDeviceReachability(bool enabled);
// A value that beats the device's (--online / --offline, the "reachability" setting).
void ForceReachability(NetworkReachability value);
void ClearForcedReachability();
bool ReachabilityForced();
// One reading of the network interfaces: reachable when any interface other than the
// loopback is up and has an address.
NetworkReachability ReadDeviceReachability();
// The value for a setting or switch text: "online", "offline"; false for anything else.
bool ParseReachability(std::string_view text, NetworkReachability& out);

// A stable identifier of this installation, made once and kept in the settings.
const std::string& DeviceIdentifier();

int TargetFrameRate();  // -1: the platform default
void SetTargetFrameRate(int fps);
int SleepTimeout();  // SLEEP_NEVER keeps the display on
void SetSleepTimeout(int value);

bool CursorVisible();
void SetCursorVisible(bool visible);
bool CursorLocked();
void SetCursorLocked(bool locked);

void Reset();  // back to start-up values, for tests
}  // namespace Application
