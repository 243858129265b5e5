#pragma once
// Subscribing a component to the bus with type-checked handlers, one per id it knows:
//
//   void QuizMngr::Start() {
//     SubscribeBus(this, BusHandlers()
//         .On<QuestionRecvFormat>(MSG_ID::SEND_SELECTED_QUESTION_DETAILS,
//                                 [this](const std::shared_ptr<QuestionRecvFormat>& q) { ShowQuestion(*q); })
//         .On(MSG_ID::CC_LOAD_BOARD_GAME, [this] { LoadBoard(); }));
//   }
//
// On<T>: the handler runs only when the payload is exactly a T; a null payload or one of another run-time type
// is ignored without a word. On(id, fn()) is for ids without a payload (data is not looked at). OnMessage
// hands over the whole message, for handlers that log before testing the payload themselves. Ids without a
// handler are ignored. The subscription ends when the owner is destroyed.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/MSG_ID.h"
#include "core/RXMsg.h"
#include "rx/MessageBroker.h"

namespace zorvik {

class BusHandlers {
 public:
  template <class T, class F>
  BusHandlers& On(MSG_ID id, F fn) {
    return OnMessage(id, [fn = std::move(fn)](const RXMsg& msg) {
      if (auto payload = msg.data().As<T>()) fn(payload);
    });
  }
  template <class F>
    requires std::invocable<F&>
  BusHandlers& On(MSG_ID id, F fn) {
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
