#pragma once
// Screen-space canvases, their scaler, canvas groups, and masks.
#include <vector>

#include "engine/Component.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace ui {

// A root canvas fills the screen: its rect is the screen size over the scale factor and its local scale is
// the scale factor. A nested canvas is laid out like any child; with overrideSorting it draws (and takes
// pointer hits) in its own sort order instead of inside its parent.
class Canvas : public engine::Component {
 public:
  int sortingOrder = 0;
  bool overrideSorting = false;

  void Awake() override;
  float scaleFactor() const;
  // A root canvas's rect: the screen over the scale factor, scaled back up (done every layout pass, and at
  // once on waking so rects are right before the first pass).
  void PlaceOnScreen();
  bool isRootCanvas() const;
  // The canvas that decides this one's drawing order (itself for a root or an override).
  Canvas* sortingCanvas();
  Component* CloneOnto(engine::GameObject& target) const override { return target.AddComponent<Canvas>(*this); }

  // Every live, active canvas that starts a draw list, in draw order (sort order, then scene order).
  static std::vector<Canvas*> DrawOrder();
  // The nearest canvas at or above go.
  static Canvas* Of(const engine::GameObject* go);
};

// Scales a root canvas with the screen: a log-space blend of width and height ratios against the reference.
class CanvasScaler : public engine::Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1.0f;

  float ScaleFor(int screenWidth, int screenHeight) const;
  void Awake() override {
    if (auto* c = GetComponent<Canvas>()) c->PlaceOnScreen();
  }
  Component* CloneOnto(engine::GameObject& target) const override {
    return target.AddComponent<CanvasScaler>(*this);
  }
};

class CanvasGroup : public engine::Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  Component* CloneOnto(engine::GameObject& target) const override { return target.AddComponent<CanvasGroup>(*this); }

  // Products over the groups from go up to the canvas (stopping after one that ignores its parents).
  static float AlphaAt(const engine::GameObject* go);
  static bool InteractableAt(const engine::GameObject* go);
  static bool BlocksRaycastsAt(const engine::GameObject* go);
};

// Clips its children (and their pointer hits) to its own rect. showMaskGraphic draws its own image.
class Mask : public engine::Component {
 public:
  bool showMaskGraphic = true;
  Component* CloneOnto(engine::GameObject& target) const override { return target.AddComponent<Mask>(*this); }
};
// Same clipping, no graphic needed.
class RectMask2D : public engine::Component {
 public:
  Component* CloneOnto(engine::GameObject& target) const override { return target.AddComponent<RectMask2D>(*this); }
};

// The screen rect that clips go's drawing (the intersection of enabled masks above it); false if none.
bool ClipRectOf(const engine::GameObject* go, Rect* out);

}  // namespace ui
