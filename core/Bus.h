#pragma once
// Publishing on the bus and subscribing a component to it, typed by the id table (core/BusTable.h):
//
//   PublishBus<MSG_ID::SEND_SELECTED_QUESTION_DETAILS>(this, std::make_shared<QuestionRecvFormat>(q));
//   PublishBus<MSG_ID::CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER>(this);
//
//   void QuizMngr::Start() {
//     SubscribeBus(this, BusHandlers()
//         .On<MSG_ID::SEND_SELECTED_QUESTION_DETAILS>([this](const std::shared_ptr<QuestionRecvFormat>& q) { ... })
//         .On<MSG_ID::CC_LOAD_BOARD_GAME>([this] { LoadBoard(); }));
//   }
//
// A handler that takes the payload runs only when the payload is exactly the id's type; a null payload or one
// of another run-time type (from a raw RXMsg::Create) is ignored without a word. A handler without parameters
// runs for every message of its id and does not look at the data. OnMessage hands over the whole message, for
// handlers that log before testing the payload themselves (BusData reads it). Ids without a handler are
// ignored. The subscription ends when the owner is destroyed.

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/BusTable.h"
#include "core/MSG_ID.h"
#include "core/RXMsg.h"
#include "rx/MessageBroker.h"

namespace zorvik {

// The payload of a message of `id`, or null when it is missing or of another type.
template <MSG_ID id>
  requires CarriesPayload<id>
std::shared_ptr<BusPayload<id>> BusData(const RXMsg& msg) {
  return msg.data().As<BusPayload<id>>();
}

template <MSG_ID id>
  requires CarriesPayload<id>
void PublishBus(engine::Component* sender, std::shared_ptr<BusPayload<id>> data) {
  rx::MessageBroker::Default().Publish(RXMsg::Create(sender, id, Payload(std::move(data))));
}
// A payload given by value is moved into the one object every subscriber receives.
template <MSG_ID id, class T>
  requires CarriesPayload<id> && std::same_as<std::remove_cvref_t<T>, BusPayload<id>>
void PublishBus(engine::Component* sender, T&& data) {
  PublishBus<id>(sender, std::make_shared<BusPayload<id>>(std::forward<T>(data)));
}
template <MSG_ID id>
  requires InBusTable<id> && (!CarriesPayload<id>)
void PublishBus(engine::Component* sender) {
  rx::MessageBroker::Default().Publish(RXMsg::Create(sender, id));
}

class BusHandlers {
 public:
  template <MSG_ID id, class F>
    requires CarriesPayload<id> && std::invocable<F&, const std::shared_ptr<BusPayload<id>>&>
  BusHandlers& On(F fn) {
    return OnMessage(id, [fn = std::move(fn)](const RXMsg& msg) {
      if (auto payload = BusData<id>(msg)) fn(payload);
    });
  }
  template <MSG_ID id, class F>
    requires InBusTable<id> && std::invocable<F&>
  BusHandlers& On(F fn) {
    return OnMessage(id, [fn = std::move(fn)](const RXMsg&) { fn(); });
  }
  BusHandlers& OnMessage(MSG_ID id, std::function<void(const RXMsg&)> fn) {
    handlers_.emplace_back(id, std::move(fn));
    return *this;
  }

  void Dispatch(const RXMsg& msg) const {
    for (const auto& [id, fn] : handlers_)
      if (id == msg.msgID()) fn(msg);
  }

 private:
  std::vector<std::pair<MSG_ID, std::function<void(const RXMsg&)>>> handlers_;
};

// Subscribes `owner` to every RXMsg; the subscription ends with the owner.
inline rx::Subscription SubscribeBus(engine::Component* owner, BusHandlers handlers) {
  auto subscription = rx::MessageBroker::Default().Receive<RXMsg>().Subscribe(
      [handlers = std::move(handlers)](const RXMsg& msg) { handlers.Dispatch(msg); });
  subscription.AddTo(owner);
  return subscription;
}

}  // namespace zorvik
