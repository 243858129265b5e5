#pragma once
// Stand-ins for the phone and browser runtime on desktop: permissions, reachability, screen sleep,
// display orientation, the share sheet and browser page messages. Each keeps real state a test can set,
// and answers as a desktop build would by default.
#include <functional>
#include <string>
#include <vector>

namespace media {
class Texture2D;
}

namespace device {

// ---- runtime permissions (microphone and the like): granted on desktop unless a test says otherwise ----
enum class PermissionState { Denied, Granted, ShouldAsk };
const char* ToString(PermissionState s);  // "Denied", "Granted", "ShouldAsk"

bool HasUserAuthorizedPermission(const std::string& permission);
// The answer arrives on the main thread at the next frame's input phase (never inside this call).
void RequestUserPermission(const std::string& permission, std::function<void(bool granted)> done = {});
// Test hooks: the state a permission has now and what a request will answer.
void SetPermissionState(const std::string& permission, PermissionState state);
void SetPermissionAnswer(const std::string& permission, bool grant);
PermissionState GetPermissionState(const std::string& permission);

// ---- network reachability ----
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
// From the machine's interfaces (any interface up with an address, loopback included, since the services
// may be local); ZORVIK_OFFLINE=1 or an override says otherwise.
NetworkReachability InternetReachability();
void SetReachabilityOverride(bool enabled, NetworkReachability value = NetworkReachability::NotReachable);

// ---- screen sleep ----
inline constexpr int kNeverSleep = -1;
inline constexpr int kSystemSetting = -2;
void SetSleepTimeout(int value);  // kNeverSleep keeps the screen on (screensaver off) while the game runs
int sleepTimeout();

// ---- display rotation and orientation ----
enum class DisplayRotation { Rotation0 = 0, Rotation90 = 1, Rotation180 = 2, Rotation270 = 3 };
enum class ConfigurationOrientation { Undefined = 0, Portrait = 1, Landscape = 2 };
DisplayRotation GetDisplayRotation();                  // desktop: Rotation0
ConfigurationOrientation GetConfigurationOrientation();  // desktop: Portrait
// "Portrait" when height >= width, else "LandscapeLeft".
std::string OrientationName(int width, int height);

// ---- share sheet ----
struct ShareRequest {
  std::string filePath;
  std::string text;
  std::string subject;
};
// Desktop: records and logs the request (the file stays where it is).
void Share(const ShareRequest& request);
// Writes the picture as PNG to `filePath` first, then shares it; false when the file cannot be written.
bool SharePicture(const media::Texture2D& picture, const ShareRequest& request);
std::vector<ShareRequest> SharedRequests();
void ClearSharedRequests();

// ---- browser page messages ----
bool IsBrowserBuild();  // false here
// Sends a message to the hosting page. Not a browser build: logs that and returns false.
bool SendToPage(const std::string& function, const std::string& argument = "");
// Handlers for messages the page sends, by receiver object and operation name.
void RegisterPageReceiver(const std::string& receiver, const std::string& operation,
                          std::function<void(const std::string&)> handler);
void UnregisterPageReceiver(const std::string& receiver, const std::string& operation);
// Test hook standing in for the page: queued, delivered on the main thread in the next frame's input
// phase. Unknown receivers or operations are ignored.
void DeliverPageMessage(const std::string& receiver, const std::string& operation, const std::string& argument);

// Back to the desktop defaults (tests).
void ResetDevice();

}  // namespace device
