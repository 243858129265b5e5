/*
 * Keeps the handlers and observers of one network view and runs them when a call or a stream
 * update is passed in. Invoke, Serialize and Deserialize walk a copy of the entry list, and the
 * shared alive flag stops entries that were removed during the walk.
 */
#include "net/realtime/View.h"

#include <algorithm>

#include "net/realtime/Client.h"

namespace realtime {

Value Stream::receiveNext() {
  if (next_ >= values_.size()) {
    Log(LogLevel::Error, "realtime: stream read past its " + std::to_string(values_.size()) + " values");
    return Value{};
  }
  return values_[next_++];
}

ViewCore::~ViewCore() {
  Detach();
  // A handler may destroy its own view. The running loop still holds these entries through its
  // snapshot, and the cleared flag keeps the remaining ones from running.
  for (auto& e : entries_) e->alive = false;
}

void ViewCore::setViewId(int id) {
  if (id == viewId_) return;
  Client* c = client_;
  // Detach while viewId_ still holds the old id, so UnregisterView sees the old one and
  // RegisterView the new one.
  Detach();
  viewId_ = id;
  if (c) Attach(*c);
}

void ViewCore::Attach(Client& client) {
  if (client_ == &client) return;
  Detach();
  client_ = &client;
  client.RegisterView(this);
}

void ViewCore::Detach() {
  if (!client_) return;
  client_->UnregisterView(this);
  client_ = nullptr;
}

void ViewCore::AddRpc(const void* owner, std::string method, Handler handler) {
  auto e = std::make_shared<Entry>();
  e->owner = owner;
  e->method = std::move(method);
  e->handler = std::move(handler);
  entries_.push_back(std::move(e));
}

void ViewCore::AddObserver(const void* owner, Observer observer) {
  auto e = std::make_shared<Entry>();
  e->owner = owner;
  e->observer = std::move(observer);
  entries_.push_back(std::move(e));
}

void ViewCore::RemoveOwner(const void* owner) {
  for (auto& e : entries_)
    if (e->owner == owner) e->alive = false;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->alive; }),
                 entries_.end());
}

size_t ViewCore::Invoke(std::string_view method, const Args& args, const MessageInfo& info) {
  size_t ran = 0;
  for (const auto& e : Snapshot()) {  // handlers may register, remove or call again meanwhile
    if (!e->alive || !e->handler || e->method != method) continue;
    // Counted before the call, so a typed handler that drops mismatched arguments still counts as
    // run.
    ++ran;
    e->handler(args, info);
  }
  return ran;
}

bool ViewCore::hasObservers() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->alive && e->observer; });
}

// All observers write into one stream with no boundaries between them. If the first writes two
// values and the second one, the reading side needs the same observers in the same order, each
// reading as many as were written.
Args ViewCore::Serialize(const MessageInfo& info) {
  Stream s(true);
  for (const auto& e : Snapshot())
    if (e->alive && e->observer) e->observer(s, info);
  return s.values();
}

void ViewCore::Deserialize(const Args& values, const MessageInfo& info) {
  Stream s(false, values);
  for (const auto& e : Snapshot())
    if (e->alive && e->observer) e->observer(s, info);
}

}  // namespace realtime
