#pragma once
// A network view: a fixed view id (the same on every device) and the remote-call handlers and
// stream observers registered on it. The engine's NetworkView component wraps one of these.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/realtime/Log.h"
#include "net/realtime/Types.h"

namespace realtime {

class Client;

// The values of one state-stream update. The owner writes with sendNext; receivers read back in
// write order with receiveNext.
class Stream {
 public:
  explicit Stream(bool writing, Args values = {}) : writing_(writing), values_(std::move(values)) {}
  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }
  void sendNext(Value v) { values_.push_back(std::move(v)); }
  Value receiveNext();  // past the end: a null value and a log line
  size_t count() const { return values_.size(); }
  const Args& values() const { return values_; }

 private:
  bool writing_;
  Args values_;
  size_t next_ = 0;
};

class ViewCore {
 public:
  using Handler = std::function<void(const Args&, const MessageInfo&)>;
  using Observer = std::function<void(Stream&, const MessageInfo&)>;

  explicit ViewCore(int viewId = 0) : viewId_(viewId) {}
  ~ViewCore();
  ViewCore(const ViewCore&) = delete;
  ViewCore& operator=(const ViewCore&) = delete;

  int viewId() const { return viewId_; }
  void setViewId(int id);  // re-registers under the new id when attached

  // Registers with the client so calls and streams for this view id reach it.
  void Attach(Client& client);
  void Detach();
  bool attached() const { return client_ != nullptr; }

  // Handlers and observers belong to an owner (usually a component) and go with it.
  void AddRpc(const void* owner, std::string method, Handler handler);
  void AddObserver(const void* owner, Observer observer);
  void RemoveOwner(const void* owner);

  // Runs every handler registered under exactly this name; returns how many ran.
  size_t Invoke(std::string_view method, const Args& args, const MessageInfo& info);
  bool hasObservers() const;
  // Writer side: collects what the observers write. Reader side: replays values to them.
  Args Serialize(const MessageInfo& info);
  void Deserialize(const Args& values, const MessageInfo& info);

 private:
  struct Entry {
    const void* owner;
    std::string method;  // empty for observers
    Handler handler;
    Observer observer;
    bool alive = true;
  };
  std::vector<std::shared_ptr<Entry>> Snapshot() const { return entries_; }

  int viewId_;
  Client* client_ = nullptr;
  std::vector<std::shared_ptr<Entry>> entries_;
};

namespace detail {

template <class T>
bool Extract(const Value& v, T& out) {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, std::optional<std::string>>) {
    if (std::holds_alternative<std::monostate>(v)) {
      out = std::nullopt;
      return true;
    }
    if (auto* s = std::get_if<std::string>(&v)) {
      out = *s;
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<U, int> || std::is_same_v<U, int32_t>) {
    if (auto* p = std::get_if<int32_t>(&v)) {
      out = *p;
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<U, Value>) {
    out = v;
    return true;
  } else {
    static_assert(std::is_same_v<U, float> || std::is_same_v<U, bool> || std::is_same_v<U, std::string> ||
                      std::is_same_v<U, Vec3> || std::is_same_v<U, Quat>,
                  "remote-call arguments are int, float, bool, text, nullable text, Vec3, Quat or Value");
    if (auto* p = std::get_if<U>(&v)) {
      out = *p;
      return true;
    }
    return false;
  }
}

template <class Tuple, size_t... I>
bool ExtractAll(const Args& args, Tuple& t, std::index_sequence<I...>) {
  return (Extract(args[I], std::get<I>(t)) && ...);
}

template <class... A, class F>
ViewCore::Handler TypedHandler(std::string method, F fn) {
  return [method = std::move(method), fn = std::move(fn)](const Args& args, const MessageInfo& info) {
    std::tuple<std::decay_t<A>...> values;
    if (args.size() != sizeof...(A) || !ExtractAll(args, values, std::index_sequence_for<A...>{})) {
      std::string got;
      for (const auto& a : args) got += (got.empty() ? "" : ", ") + Describe(a);
      Log(LogLevel::Error, "RPC " + method + " dropped: arguments (" + got + ") do not match the handler");
      return;
    }
    if constexpr (std::is_invocable_v<F, std::decay_t<A>..., const MessageInfo&>) {
      std::apply([&](auto&... v) { fn(v..., info); }, values);
    } else {
      (void)info;
      std::apply([&](auto&... v) { fn(v...); }, values);
    }
  };
}

}  // namespace detail

// Registers obj->method as the handler of remote calls named `name` on `view`; the arguments are
// checked against the method's parameter types and a mismatch is logged and dropped.
template <class C, class... A>
void RegisterRpc(ViewCore& view, C* obj, std::string name, void (C::*method)(A...)) {
  view.AddRpc(obj, name, detail::TypedHandler<A...>(name, [obj, method](const std::decay_t<A>&... v) { (obj->*method)(v...); }));
}

// Same for a free handler; the owner token removes it later.
template <class... A>
void RegisterRpcFunction(ViewCore& view, const void* owner, std::string name, std::function<void(A...)> fn) {
  view.AddRpc(owner, name, detail::TypedHandler<A...>(name, std::move(fn)));
}

// Argument conversion for sending.
template <class T>
Value ToValue(T&& v) {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, Value>) return v;
  else if constexpr (std::is_same_v<U, bool>) return Value{v};
  else if constexpr (std::is_integral_v<U>) return Value{static_cast<int32_t>(v)};
  else if constexpr (std::is_floating_point_v<U>) return Value{static_cast<float>(v)};
  else if constexpr (std::is_same_v<U, std::nullptr_t> || std::is_same_v<U, std::monostate>) return Value{};
  else if constexpr (std::is_same_v<U, std::optional<std::string>>) return v ? Value{*v} : Value{};
  else if constexpr (std::is_same_v<U, Vec3> || std::is_same_v<U, Quat>) return Value{v};
  else return Value{std::string(std::string_view(v))};
}

}  // namespace realtime
