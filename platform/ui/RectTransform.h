#pragma once
// The placement of every UI object. Anchors are fractions of the parent's rect; the pivot is a fraction of
// the own rect; anchoredPosition is the pivot's offset from the anchor reference point; sizeDelta is the size
// beyond the anchors' span. World space is the screen (pixels, origin bottom-left, y up). Values are plain
// fields: rects are computed from them on every query, from the canvas down, so they are never stale.
#include "engine/Component.h"
#include "ui/Math.h"

namespace ui {

class Canvas;

enum class Axis { Horizontal = 0, Vertical = 1 };

class RectTransform : public engine::Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};
  Vector3 localScale{1, 1, 1};
  Vector3 localEulerAngles{};  // degrees; only z turns the drawing
  float localZ = 0;

  // The RectTransform of a UI object (added when missing).
  static RectTransform* Of(engine::GameObject* go);
  RectTransform* parentRect() const;

  // Own rect in local space, relative to the pivot.
  Rect rect() const;
  Vector2 size() const { return rect().size(); }
  // The parent's rect size (the screen's for a root without a canvas).
  Vector2 parentSize() const;

  Vector2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vector2 offsetMax() const { return anchoredPosition + sizeDelta * (Vector2{1, 1} - pivot); }
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Sets sizeDelta so the rect's size on that axis is `size`; the pivot point stays.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // Pivot position in the parent's local space (x, y) and localZ.
  Vector3 localPosition() const;
  void SetLocalPosition(Vector3 p);

  // Local -> screen.
  Affine localToWorld() const;
  Affine worldToLocal() const { return localToWorld().Inverse(); }
  // World pivot position.
  Vector3 position() const;
  void SetPosition(Vector3 world);
  // Corners in screen space: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vector2 out[4]) const;
  // Screen-space bounding box of the corners.
  Rect worldRect() const;
  Vector2 worldCenter() const { return worldRect().center(); }
  bool ContainsScreenPoint(Vector2 p) const;
  Vector3 lossyScale() const;
  float worldRotationZ() const;
  // Euler angles normalised to [0, 360).
  Vector3 eulerAngles() const;
  void SetEulerAngles(Vector3 e);
  Vector3 localEulerAnglesNormalized() const;
  void Rotate(Vector3 eulerDelta);

  // SetParent(keepWorld=true) keeps the world pivot, rotation, scale and world rect.
  void OnParentChanging(engine::GameObject* newParent, bool worldPositionStays) override;
  void OnParentChanged(bool worldPositionStays) override;
  Component* CloneOnto(engine::GameObject& target) const override;

 private:
  struct Saved {
    Vector2 pivotWorld;
    Vector2 worldSize;  // in the object's own (unscaled) units times lossy scale
    Vector3 lossy;
    float rotZ;
  };
  Saved saved_{};
  bool haveSaved_ = false;
};

}  // namespace ui
