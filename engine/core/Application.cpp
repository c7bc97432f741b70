#include "engine/core/Application.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace
{
bool quitRequested = false;
std::string lastUrl;
NetworkReachability reachability = NetworkReachability::ViaLocalArea;
std::string deviceId;
int targetFrameRate = -1;
int sleepTimeout = Application::SLEEP_SYSTEM;
bool cursorVisible = true;
bool cursorLocked = false;

bool SafeUrl(std::string_view url)
{
    if (!(url.starts_with("https://") || url.starts_with("http://")))
        return false;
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
    return reachability;
}
void SetReachability(NetworkReachability value)
{
    reachability = value;
}

const std::string& DeviceIdentifier()
{
    if (deviceId.empty()) {
        deviceId = Settings::GetString("deviceIdentifier");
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

void Reset()
{
    quitRequested = false;
    lastUrl.clear();
    reachability = NetworkReachability::ViaLocalArea;
    deviceId.clear();
    targetFrameRate = -1;
    sleepTimeout = SLEEP_SYSTEM;
    cursorVisible = true;
    cursorLocked = false;
}
}  // namespace Application
