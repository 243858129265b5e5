/*
 * Ties the realtime client to the engine's frame loop and components. The first Client::Default()
 * call routes logging, builds the client from the given or stored settings and installs the pump
 * hook, so settings handed over later are not picked up. A view attaches its core to its client in
 * Awake and detaches it when destroyed. Behaviours find the view on their own object, register
 * with its core and remove themselves as owners when they go.
 */
#include "net/realtime/Network.h"

#include <filesystem>
#include <optional>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace realtime {
namespace {

void RouteLogToEngine() {
  SetLogHandler([](LogLevel level, std::string_view text) {
    switch (level) {
      case LogLevel::Info: engine::Log::Info(text); break;
      case LogLevel::Warning: engine::Log::Warning(text); break;
      case LogLevel::Error: engine::Log::Error(text); break;
    }
  });
}

std::optional<ServerSettings>& GivenSettings() {
  static std::optional<ServerSettings> given;
  return given;
}

}  // namespace

ServerSettings LoadStoredSettings() {
  const std::string path = engine::Paths::PersistentDataPath() + "/realtime-settings.json";
  ServerSettings settings;
  std::error_code ec;
  std::string error;
  // With an error_code, a failed check returns false instead of throwing, so it ends in the
  // defaults like an absent file, with no log line.
  if (std::filesystem::exists(path, ec)) {
    if (auto s = ServerSettings::LoadFile(path, error)) settings = *s;
    else engine::Log::Error("realtime: " + error + "; using the default settings");
  }
  return settings;
}

void SetDefaultSettings(ServerSettings settings) { GivenSettings() = std::move(settings); }

Client& Client::Default() {
  // Never destroyed: views and callback components may outlive static destruction order.
  static Client* client = [] {
    RouteLogToEngine();
    auto* c = new Client(GivenSettings() ? *GivenSettings() : LoadStoredSettings());
    return c;
  }();
  InstallEnginePump();
  return *client;
}

void InstallEnginePump() {
  static bool installed = false;
  // Default() comes here on every call, including the one the hook makes each frame, so without
  // this flag hooks would pile up.
  if (installed) return;
  installed = true;
  engine::AddFrameHook(engine::Phase::ServicePump, [] { Client::Default().pump(); });
}

// ---- NetworkView -------------------------------------------------------------------------------

NetworkView::NetworkView(int viewId, Client* client)
    : client_(client ? client : &Client::Default()), core_(viewId) {}

// Covers a view deleted without OnDestroy having run; after a normal destroy this is a second
// Detach.
NetworkView::~NetworkView() { core_.Detach(); }

void NetworkView::Awake() { core_.Attach(*client_); }

void NetworkView::OnDestroy() { core_.Detach(); }

// ---- NetworkBehaviour ----------------------------------------------------------------------------

NetworkBehaviour::~NetworkBehaviour() {
  if (NetworkView* v = view_.get()) v->core().RemoveOwner(this);
}

NetworkView* NetworkBehaviour::networkView() const {
  if (NetworkView* v = view_.get()) return v;
  return GetComponent<NetworkView>();
}

ViewCore* NetworkBehaviour::AttachedCore() {
  if (!view_) {
    NetworkView* v = GetComponent<NetworkView>();
    if (!v) {
      engine::Log::Error("realtime: " + name() + " registers remote calls but has no NetworkView");
      return nullptr;
    }
    // Only a found view is cached. After a miss, the next registration searches again, so it
    // succeeds once a NetworkView has been added.
    view_ = engine::Ref<NetworkView>(v);
  }
  // One destroy action serves all registrations of this component. It looks the view up when it
  // runs instead of holding on to a core pointer.
  if (!cleanupAdded_) {
    cleanupAdded_ = true;
    AddDestroyAction([this] {
      if (NetworkView* v = view_.get()) v->core().RemoveOwner(this);
    });
  }
  return &view_->core();
}

void NetworkBehaviour::ObserveStream() {
  if (ViewCore* core = AttachedCore())
    core->AddObserver(this, [this](Stream& s, const MessageInfo& info) { OnNetworkSerializeView(s, info); });
}

// ---- CallbackBehaviour -----------------------------------------------------------------------------

CallbackBehaviour::CallbackBehaviour(Client* client) : client_(client ? client : &Client::Default()) {
  client_->AddCallbackTarget(this);
}

CallbackBehaviour::CallbackBehaviour(const CallbackBehaviour& other)
    : engine::Component(other), CallbackTarget(other), client_(other.client_) {
  // The client keeps plain pointers, so the copy must add its own address; its destructor then
  // removes that one and leaves the original registered.
  client_->AddCallbackTarget(this);
}

CallbackBehaviour::~CallbackBehaviour() { client_->RemoveCallbackTarget(this); }

}  // namespace realtime
