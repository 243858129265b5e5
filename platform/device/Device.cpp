/*
 * Imitates device services on desktop with one process-wide state record that setters fill and
 * queries read. Permission answers and page messages are not delivered inside the call: they wait
 * in a queue that a frame hook empties in the input phase. Reachability is the one query that
 * looks at the real machine, and screen sleep is passed on to SDL.
 */
#include "device/Device.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "media/ImageCodec.h"

namespace device {
namespace {

// The defaults describe a permission nobody has touched: granted, and granted again when
// requested.
struct PermissionEntry {
  PermissionState state = PermissionState::Granted;
  bool answer = true;
};

struct State {
  std::map<std::string, PermissionEntry> permissions;
  std::deque<std::function<void()>> pending;  // delivered in the input phase
  bool reachOverride = false;
  NetworkReachability reach = NetworkReachability::NotReachable;
  int sleep = kSystemSetting;
  std::vector<ShareRequest> shares;
  std::map<std::pair<std::string, std::string>, std::function<void(const std::string&)>> receivers;
};

// Built on first use, so it is ready even for callers that run during static initialisation.
State& S() {
  static State s;
  return s;
}

// The static makes the first call register the hook, and later calls only add to the queue.
void Later(std::function<void()> fn) {
  static const engine::HookId id = engine::AddFrameHook(engine::Phase::Input, [] {
    // The batch is taken out before it runs, so a callback that queues more work extends the next
    // frame's batch and not the one being looped over.
    auto batch = std::move(S().pending);
    S().pending.clear();
    for (auto& f : batch) f();
  });
  (void)id;
  S().pending.push_back(std::move(fn));
}

}  // namespace

const char* ToString(PermissionState s) {
  switch (s) {
    case PermissionState::Denied:
      return "Denied";
    case PermissionState::Granted:
      return "Granted";
    case PermissionState::ShouldAsk:
      return "ShouldAsk";
  }
  // Reached only by a value outside the enumeration, which reads as denied.
  return "Denied";
}

bool HasUserAuthorizedPermission(const std::string& permission) {
  return GetPermissionState(permission) == PermissionState::Granted;
}

PermissionState GetPermissionState(const std::string& permission) {
  auto it = S().permissions.find(permission);
  // Uses find and not [], so asking about a permission creates no entry.
  return it == S().permissions.end() ? PermissionState::Granted : it->second.state;
}

void RequestUserPermission(const std::string& permission, std::function<void(bool)> done) {
  Later([permission, done = std::move(done)] {
    auto& e = S().permissions[permission];
    // State and answer are read at delivery, so a test may still change them after the request. A
    // granted permission stays granted whatever the answer is; a denied one with answer true
    // becomes granted.
    if (e.state != PermissionState::Granted) e.state = e.answer ? PermissionState::Granted : PermissionState::Denied;
    if (done) done(e.state == PermissionState::Granted);
  });
}

void SetPermissionState(const std::string& permission, PermissionState state) {
  S().permissions[permission].state = state;
}

// Affects later requests only. To see a refusal, a test must also set the state to something other
// than Granted.
void SetPermissionAnswer(const std::string& permission, bool grant) { S().permissions[permission].answer = grant; }

// The override wins over the environment variable, which wins over the interface list.
NetworkReachability InternetReachability() {
  if (S().reachOverride) return S().reach;
  if (const char* off = std::getenv("ZORVIK_OFFLINE"); off && std::string(off) == "1")
    return NetworkReachability::NotReachable;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  // An entry may carry no address, so the pointer is tested first; the loop ends at the first
  // interface that is up and running.
  for (ifaddrs* i = list; i && !up; i = i->ifa_next)
    up = i->ifa_addr && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void SetReachabilityOverride(bool enabled, NetworkReachability value) {
  S().reachOverride = enabled;
  S().reach = value;
}

void SetSleepTimeout(int value) {
  S().sleep = value;
  // SDL is called only once its video part is running; before that the value is just recorded. Any
  // value but kNeverSleep lets the screensaver back on.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (value == kNeverSleep)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
}

int sleepTimeout() { return S().sleep; }

DisplayRotation GetDisplayRotation() { return DisplayRotation::Rotation0; }
ConfigurationOrientation GetConfigurationOrientation() { return ConfigurationOrientation::Portrait; }

// A square counts as portrait.
std::string OrientationName(int width, int height) { return height >= width ? "Portrait" : "LandscapeLeft"; }

void Share(const ShareRequest& request) {
  S().shares.push_back(request);
  engine::Log::Info("Share sheet: \"" + request.text + "\" with " + request.filePath +
                    (request.subject.empty() ? "" : " (subject \"" + request.subject + "\")"));
}

bool SharePicture(const media::Texture2D& picture, const ShareRequest& request) {
  std::string why;
  // A failed write returns before Share, so no request is recorded for a picture that does not
  // exist on disk.
  if (!media::SavePng(picture, request.filePath, &why)) {
    engine::Log::Error("Share sheet: cannot write " + request.filePath + ": " + why);
    return false;
  }
  Share(request);
  return true;
}

std::vector<ShareRequest> SharedRequests() { return S().shares; }
void ClearSharedRequests() { S().shares.clear(); }

bool IsBrowserBuild() { return false; }

bool SendToPage(const std::string& function, const std::string& argument) {
  engine::Log::Info("Not a browser build: page call " + function + "(" + argument + ") not sent");
  return false;
}

void RegisterPageReceiver(const std::string& receiver, const std::string& operation,
                          std::function<void(const std::string&)> handler) {
  // Registering the same pair again replaces the earlier handler.
  S().receivers[{receiver, operation}] = std::move(handler);
}

void UnregisterPageReceiver(const std::string& receiver, const std::string& operation) {
  S().receivers.erase({receiver, operation});
}

void DeliverPageMessage(const std::string& receiver, const std::string& operation, const std::string& argument) {
  Later([receiver, operation, argument] {
    // The handler is looked up at delivery: one registered after the message was queued still gets
    // it, one removed meanwhile does not.
    auto it = S().receivers.find({receiver, operation});
    if (it == S().receivers.end()) return;
    auto handler = it->second;  // a handler may unregister itself
    handler(argument);
  });
}

void ResetDevice() {
  auto& s = S();
  s.permissions.clear();
  // Drops callbacks still waiting, so a request made before the reset never gets its answer. The
  // frame hook itself stays registered.
  s.pending.clear();
  s.reachOverride = false;
  s.sleep = kSystemSetting;
  s.shares.clear();
  s.receivers.clear();
}

}  // namespace device
