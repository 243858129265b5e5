#pragma once
// Type-keyed message bus. Publish delivers synchronously (re-entrant) to the subscriptions live at that
// moment; a message nobody subscribed to is lost. Main thread only.
//   rx::MessageBroker::Default().Receive<RXMsg>().Subscribe([this](const RXMsg& m) { ... }).AddTo(this);
//   rx::MessageBroker::Default().Publish(msg);
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "rx/Observable.h"

namespace rx {

class MessageBroker {
 public:
  static MessageBroker& Default();

  template <class T>
  void Publish(const T& message) {
    auto it = subjects_.find(std::type_index(typeid(T)));
    if (it == subjects_.end()) return;
    auto subject = std::static_pointer_cast<Subject<T>>(it->second);  // kept alive through the delivery
    subject->OnNext(message);
  }

  template <class T>
  Observable<T> Receive() {
    auto& slot = subjects_[std::type_index(typeid(T))];
    if (!slot) slot = Subject<T>::Create();
    return std::static_pointer_cast<Subject<T>>(slot)->AsObservable();
  }

  // Ends every subscription of every type (tests).
  void Clear() { subjects_.clear(); }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> subjects_;
};

}  // namespace rx
