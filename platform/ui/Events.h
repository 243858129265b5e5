#pragma once
// Pointer handler interfaces, the pointer event, and the listener lists widgets raise.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "ui/Math.h"

namespace engine {
class GameObject;
}

namespace ui {

struct PointerEventData {
  Vector2 position;       // screen pixels, origin bottom-left
  Vector2 pressPosition;
  Vector2 delta;
  int button = 0;         // 0 left, 1 right, 2 middle
  int clickCount = 1;
  bool dragging = false;
  engine::GameObject* pointerEnter = nullptr;  // what the pointer is over
  engine::GameObject* pointerPress = nullptr;  // what took the press
  engine::GameObject* pointerDrag = nullptr;
  bool used = false;
  void Use() { used = true; }
};

// A component implementing one of these receives the event when it is enabled and its object active.
struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&, Vector2 wheel) = 0; };
struct ISelectHandler { virtual ~ISelectHandler() = default; virtual void OnSelect() = 0; };
struct IDeselectHandler { virtual ~IDeselectHandler() = default; virtual void OnDeselect() = 0; };

// A listener list (a widget's onClick, onValueChanged, ...). Listeners run in the order added, over a
// snapshot; one bound to an owner is skipped and dropped once the owner is destroyed.
template <class... Args>
class UIEvent {
 public:
  using Fn = std::function<void(Args...)>;
  std::uint64_t AddListener(Fn fn) { return Add(nullptr, std::move(fn)); }
  std::uint64_t AddListener(const engine::Object* owner, Fn fn) { return Add(owner, std::move(fn)); }
  void RemoveListener(std::uint64_t id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { entries_.clear(); }
  int GetListenerCount() const { return static_cast<int>(entries_.size()); }
  void Invoke(Args... args) {
    std::erase_if(entries_, [](const Entry& e) { return e.bound && !Alive(e); });
    auto snapshot = entries_;
    for (auto& e : snapshot)
      if (!e.bound || Alive(e)) e.fn(args...);
  }

 private:
  struct Entry {
    std::uint64_t id;
    bool bound;
    std::weak_ptr<engine::detail::Life> owner;
    Fn fn;
  };
  static bool Alive(const Entry& e) {
    auto l = e.owner.lock();
    return l && l->alive;
  }
  std::uint64_t Add(const engine::Object* owner, Fn fn) {
    Entry e{++next_, owner != nullptr, owner ? std::weak_ptr<engine::detail::Life>(owner->life())
                                             : std::weak_ptr<engine::detail::Life>(),
            std::move(fn)};
    entries_.push_back(std::move(e));
    return next_;
  }
  std::vector<Entry> entries_;
  std::uint64_t next_ = 0;
};

}  // namespace ui
