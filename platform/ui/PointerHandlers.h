/*
 * Forwards pointer events to std::function slots, so scene code can give an object behaviour
 * without a component class of its own. The event data is passed on by reference, so a callback
 * can change what the sender sees.
 */
#pragma once
// Scene-bound pointer callbacks on any object (an empty slot does nothing).
#include <functional>

#include "engine/Component.h"
#include "ui/Events.h"

namespace ui {

class PointerHandlers : public engine::Component, public IPointerDownHandler, public IPointerUpHandler,
                        public IPointerClickHandler, public IBeginDragHandler, public IDragHandler,
                        public IEndDragHandler {
 public:
  std::function<void(PointerEventData&)> onPointerDown, onPointerUp, onPointerClick, onBeginDrag, onDrag, onEndDrag;
  void OnPointerDown(PointerEventData& e) override { if (onPointerDown) onPointerDown(e); }
  void OnPointerUp(PointerEventData& e) override { if (onPointerUp) onPointerUp(e); }
  void OnPointerClick(PointerEventData& e) override { if (onPointerClick) onPointerClick(e); }
  void OnBeginDrag(PointerEventData& e) override { if (onBeginDrag) onBeginDrag(e); }
  void OnDrag(PointerEventData& e) override { if (onDrag) onDrag(e); }
  void OnEndDrag(PointerEventData& e) override { if (onEndDrag) onEndDrag(e); }
  // RemapReferences is not overridden here, so pointers captured inside the slots are not
  // redirected to the clone's objects.
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<PointerHandlers>(*this); }
};

}  // namespace ui
