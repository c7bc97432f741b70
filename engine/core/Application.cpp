/*
 * Holds the application's process-wide state in file-local variables behind plain functions, which
 * a runner polls and acts on. Reachability is the one value with several sources: a forced value
 * wins, then a timed reading of the network interfaces, then the last value set. The device
 * identifier is made on first use and kept in the settings. There is no locking, so calls belong
 * on one thread.
 */
#include "engine/core/Application.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

#if defined(__unix__) || defined(__APPLE__)
#include <ifaddrs.h>
#include <net/if.h>
#define STREETPAINT_HAS_IFADDRS 1
#endif

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace
{
bool quitRequested = false;
std::string lastUrl;
NetworkReachability reachability = NetworkReachability::ViaLocalArea;
// Empty means nothing is forced, which differs from being forced to NotReachable.
std::optional<NetworkReachability> forcedReachability;
bool deviceReachability = false;
bool deviceRead = false;
std::chrono::steady_clock::time_point lastDeviceRead;
std::string deviceId;
int targetFrameRate = -1;
int sleepTimeout = Application::SLEEP_SYSTEM;
bool cursorVisible = true;
bool cursorLocked = false;

bool SafeUrl(std::string_view url)
{
    if (!(url.starts_with("https://") || url.starts_with("http://")))
        return false;
    // The cast keeps bytes above 127 from turning negative where char is signed; they would
    // otherwise compare as below a space and be refused.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == '\\' || c == '`')
            return false;
    return true;
}
}  // namespace

namespace Application
{
void Quit()
{
    quitRequested = true;
}
bool QuitRequested()
{
    return quitRequested;
}

bool OpenURL(std::string_view url)
{
    if (!SafeUrl(url)) {
        Log::Warning("not opening '%.*s': only plain http(s) addresses are opened", int(url.size()), url.data());
        return false;
    }
    // Only accepted addresses are remembered; a refused one leaves the previous address in place.
    lastUrl = std::string(url);
    Log::Debug("opening %s", lastUrl.c_str());
    return true;
}

const std::string& LastOpenedURL()
{
    return lastUrl;
}

NetworkReachability Reachability()
{
    if (forcedReachability)
        return *forcedReachability;
    if (deviceReachability) {
        // Asked every second by the HUD and the menus; the interface list is read far less often.
        const auto now = std::chrono::steady_clock::now();
        // deviceRead forces the first reading, as the default time point says nothing about age.
        // The result overwrites `reachability`, so a value from SetReachability lasts only until
        // the next reading while device reading is on.
        if (!deviceRead || std::chrono::duration<double>(now - lastDeviceRead).count() >= REACHABILITY_REFRESH) {
            reachability = ReadDeviceReachability();
            lastDeviceRead = now;
            deviceRead = true;
        }
    }
    return reachability;
}
void SetReachability(NetworkReachability value)
{
    reachability = value;
}
void UseDeviceReachability(bool enabled)
{
    deviceReachability = enabled;
    // Makes the next query read at once instead of trusting an old result. Switching off keeps the
    // last value read.
    deviceRead = false;
}
void ForceReachability(NetworkReachability value)
{
    forcedReachability = value;
}
void ClearForcedReachability()
{
    forcedReachability.reset();
}
bool ReachabilityForced()
{
    return forcedReachability.has_value();
}

NetworkReachability ReadDeviceReachability()
{
#ifdef STREETPAINT_HAS_IFADDRS
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        Log::Warning("the network interfaces could not be read; the device counts as offline");
        return NetworkReachability::NotReachable;
    }
    bool up = false;
    // Stops at the first usable entry. ifa_addr may be null for an interface without an address,
    // hence the test. The walk uses its own pointer because freeifaddrs needs the head of the
    // list.
    for (const ifaddrs* i = list; i && !up; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        up = i->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
#else
    // No interface list on this platform: the game plays as online.
    return NetworkReachability::ViaLocalArea;
#endif
}

// `out` is written only on success, so a caller's default survives unknown text.
bool ParseReachability(std::string_view text, NetworkReachability& out)
{
    if (text == "online") {
        out = NetworkReachability::ViaLocalArea;
        return true;
    }
    if (text == "offline") {
        out = NetworkReachability::NotReachable;
        return true;
    }
    return false;
}

const std::string& DeviceIdentifier()
{
    if (deviceId.empty()) {
        deviceId = Settings::GetString("deviceIdentifier");
        // A stored value of any other length, including a missing one, is replaced by 32 random
        // hex digits, 128 bits in all, and saved at once so that later runs find it.
        if (deviceId.size() != 32) {
            static const char HEX[] = "0123456789abcdef";
            // Not from the game's seeded generator: that one must repeat, this must not.
            std::random_device device;
            deviceId.clear();
            for (int i = 0; i < 32; ++i)
                deviceId += HEX[device() % 16];
            Settings::SetString("deviceIdentifier", deviceId);
        }
    }
    return deviceId;
}

int TargetFrameRate()
{
    return targetFrameRate;
}
void SetTargetFrameRate(int fps)
{
    // Zero and negative rates all become -1, so readers have one value to test for.
    targetFrameRate = fps > 0 ? fps : -1;
}
int SleepTimeout()
{
    return sleepTimeout;
}
void SetSleepTimeout(int value)
{
    sleepTimeout = value;
}
bool CursorVisible()
{
    return cursorVisible;
}
void SetCursorVisible(bool visible)
{
    cursorVisible = visible;
}
bool CursorLocked()
{
    return cursorLocked;
}
void SetCursorLocked(bool locked)
{
    cursorLocked = locked;
}

// State added above needs a line here too. lastDeviceRead can stay, since it is ignored while
// deviceRead is false. Only the cached identifier is dropped: the next call reads the saved one
// again.
void Reset()
{
    quitRequested = false;
    lastUrl.clear();
    reachability = NetworkReachability::ViaLocalArea;
    forcedReachability.reset();
    deviceReachability = false;
    deviceRead = false;
    deviceId.clear();
    targetFrameRate = -1;
    sleepTimeout = SLEEP_SYSTEM;
    cursorVisible = true;
    cursorLocked = false;
}
}  // namespace Application
