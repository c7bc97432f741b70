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

NetworkReachability Reachability();
void SetReachability(NetworkReachability value);  // the platform layer and tests set it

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
