#pragma once
// Layout groups and fitters. Each pass of LayoutSystem::ForceUpdate sizes fitters from their content, then
// places the children of every enabled group (top-down), overriding their rects; a disabled group leaves
// its children where they are.
#include "engine/Component.h"
#include "text/TextLayout.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace ui {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

// Per-child overrides read by groups and fitters (negative = unset).
class LayoutElement : public engine::Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<LayoutElement>(*this); }
};

class LayoutGroup : public engine::Component {
 public:
  RectOffset padding;
  text::TextAnchor childAlignment = text::TextAnchor::UpperLeft;

  // Places the children (called by the layout pass).
  virtual void SetLayout() = 0;
  // Size the group wants for its children, padding included.
  virtual Vector2 PreferredSize() = 0;
  void Awake() override;

 protected:
  std::vector<RectTransform*> LayoutChildren() const;
  // Puts child's top-left corner at (x, yDown) from the group's top-left, with the given size.
  void Place(RectTransform* child, float x, float yDown, float w, float h) const;
};

// Preferred size of an object as a layout participant (element overrides, group, text, image, or rect).
Vector2 PreferredSizeOf(RectTransform* rt);

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  bool childControlWidth = false, childControlHeight = false;
  bool reverseArrangement = false;
  void SetLayout() override;
  Vector2 PreferredSize() override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
  HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;

 private:
  bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<HorizontalLayoutGroup>(*this); }
};
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<VerticalLayoutGroup>(*this); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class StartAxis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vector2 cellSize{100, 100};
  Vector2 spacing{};
  Corner startCorner = Corner::UpperLeft;
  StartAxis startAxis = StartAxis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void SetLayout() override;
  Vector2 PreferredSize() override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<GridLayoutGroup>(*this); }

 private:
  void Counts(int n, int* cols, int* rows) const;
};

class ContentSizeFitter : public engine::Component {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void Fit();
  void Awake() override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<ContentSizeFitter>(*this); }
};

}  // namespace ui
