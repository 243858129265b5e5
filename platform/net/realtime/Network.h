#pragma once
// Engine side of the realtime client: the process-wide client is pumped in the service-pump
// phase of every frame; scene objects carry a NetworkView with a fixed view id; networked
// components register remote-call methods by name; callback components hear the client while
// they are active and enabled.
//
//   auto* view = go->AddComponent<realtime::NetworkView>(1);   // before the networked components
//   struct ClientManager : realtime::NetworkBehaviour {
//     void Awake() override { RegisterRpc("StartTimerAtNewJoinedUser", &ClientManager::StartTimerAtNewJoinedUser); }
//     void StartTimerAtNewJoinedUser(int seconds);
//   };
//   view->rpc("StartTimerAtNewJoinedUser", realtime::Target::Others, 90);
#include <string>
#include <utility>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "net/realtime/Client.h"

namespace realtime {

// "realtime-settings.json" in the data folder; the loopback defaults when it is absent (a broken file is
// reported and the defaults are used).
ServerSettings LoadStoredSettings();
// The settings Client::Default() starts with, handed over by the app before the first Default(); without
// them it starts with LoadStoredSettings().
void SetDefaultSettings(ServerSettings settings);

// Installs the service-pump frame hook for Client::Default() (done by Default() itself; calling it
// again does nothing).
void InstallEnginePump();

class NetworkView : public engine::Component {
 public:
  explicit NetworkView(int viewId = 0, Client* client = nullptr);
  ~NetworkView() override;

  int viewId() const { return core_.viewId(); }
  void SetViewId(int id) { core_.setViewId(id); }
  ViewCore& core() { return core_; }
  Client& client() const { return *client_; }
  // Scene views belong to the current master client.
  bool isMine() const { return client_->isMasterClient(); }

  template <class... A>
  bool rpc(std::string_view method, Target target, A&&... args) {
    return client_->rpc(core_.viewId(), method, target, std::forward<A>(args)...);
  }

  void Awake() override;
  void OnDestroy() override;

 private:
  Client* client_;
  ViewCore core_;
};

class NetworkBehaviour : public engine::Component {
 public:
  NetworkBehaviour() = default;
  ~NetworkBehaviour() override;

  // The view on this object (null when it has none).
  NetworkView* networkView() const;

  // Remote calls named `name` on this object's view run `method` on this component. The view
  // must already be on the object. The registration ends with the component.
  template <class C, class... A>
  void RegisterRpc(std::string name, void (C::*method)(A...)) {
    if (ViewCore* core = AttachedCore()) realtime::RegisterRpc(*core, static_cast<C*>(this), std::move(name), method);
  }
  // This component's OnNetworkSerializeView takes part in the view's state stream.
  void ObserveStream();
  virtual void OnNetworkSerializeView(Stream& /*stream*/, const MessageInfo& /*info*/) {}

 protected:
  // A copy (a cloned object) registers with its own object's view, not the original's.
  NetworkBehaviour(const NetworkBehaviour& other) : engine::Component(other) {}

 private:
  ViewCore* AttachedCore();
  engine::Ref<NetworkView> view_;
  bool cleanupAdded_ = false;
};

// Base of components that receive the client's callbacks (the lobby, the chat wiring). They are
// registered for their whole life and hear callbacks only while active and enabled.
class CallbackBehaviour : public engine::Component, public CallbackTarget {
 public:
  explicit CallbackBehaviour(Client* client = nullptr);
  ~CallbackBehaviour() override;
  bool acceptsCallbacks() const override { return isActiveAndEnabled(); }
  Client& client() const { return *client_; }

 protected:
  // A copy (a cloned object) is a target of its own.
  CallbackBehaviour(const CallbackBehaviour& other);

 private:
  Client* client_;
};

}  // namespace realtime
