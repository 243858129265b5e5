#pragma once
// A scroll view: content moved inside a viewport by drag and wheel.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Events.h"
#include "ui/RectTransform.h"

namespace ui {

class Scrollbar;

class ScrollRect : public engine::Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler,
                   public IScrollHandler {
 public:
  engine::Ref<RectTransform> content;
  engine::Ref<RectTransform> viewport;  // own rect when empty
  bool horizontal = true, vertical = true;
  float scrollSensitivity = 30.0f;

  // 0 = left/bottom, 1 = right/top (what shows of the content).
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float v);
  // Keeps the content inside the view and applies pending positions (layout phase).
  void UpdateBounds();

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData&) override {}
  void OnScroll(PointerEventData& e, Vector2 wheel) override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<ScrollRect>(*this); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  RectTransform* View() const;
  float Range(int axis) const;
  float pending_[2] = {-1, -1};
};

}  // namespace ui
