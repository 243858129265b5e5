/*
 * Fits root canvases to the screen, puts canvases in drawing order, and finds which canvas, group
 * settings and clip rectangle apply to an object by walking up its parents. These lookups cache
 * nothing, so they follow the current hierarchy. PlaceOnScreen, in contrast, stores its result in
 * the RectTransform and must run again after the screen size or the scaler changes.
 */
#include "ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "ui/LayoutSystem.h"
#include "ui/Screen.h"

namespace ui {

void Canvas::Awake() {
  LayoutSystem::EnsureInstalled();
  RectTransform::Of(gameObject());
  PlaceOnScreen();
}

void Canvas::PlaceOnScreen() {
  if (!isRootCanvas()) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  auto* rt = RectTransform::Of(gameObject());
  const float s = scaleFactor();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = {w / 2, h / 2};
  // Dividing by the scale cancels localScale, so the canvas covers the screen exactly: 1920 pixels
  // at scale 2 give a width of 960.
  rt->sizeDelta = {w / s, h / s};
  rt->localScale = {s, s, 1};
  rt->localEulerAngles = {};
}

bool Canvas::isRootCanvas() const {
  engine::GameObject* go = gameObject();
  return !go || !go->parent() || !Of(go->parent());
}

float Canvas::scaleFactor() const {
  const Canvas* root = this;
  // Doesn't stop at the first canvas found, so root ends as the outermost one and nested canvases
  // share its scale.
  for (engine::GameObject* g = gameObject() ? gameObject()->parent() : nullptr; g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) root = c;
  auto* scaler = root->GetComponent<CanvasScaler>();
  return scaler ? scaler->ScaleFor(Screen::width(), Screen::height()) : 1.0f;
}

Canvas* Canvas::sortingCanvas() {
  for (engine::GameObject* g = gameObject(); g; g = g->parent()) {
    // A nested canvas without overrideSorting is passed over in favour of an ancestor, and so is a
    // disabled one.
    if (auto* c = g->GetComponent<Canvas>(); c && c->enabled() && (c->overrideSorting || c->isRootCanvas())) return c;
  }
  return this;
}

std::vector<Canvas*> Canvas::DrawOrder() {
  std::vector<Canvas*> out;
  for (engine::GameObject* r : engine::SceneRoots()) {
    for (Canvas* c : r->GetComponentsInChildren<Canvas>(false)) {
      if (c->enabled() && (c->isRootCanvas() || c->overrideSorting)) out.push_back(c);
    }
  }
  // Stable, so canvases with equal sortingOrder keep the order of the scene walk.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

Canvas* Canvas::Of(const engine::GameObject* go) {
  for (const engine::GameObject* g = go; g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) return c;
  return nullptr;
}

float CanvasScaler::ScaleFor(int w, int h) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.0f;
  // Blending logarithms treats doubling and halving as equal and opposite: ratios of 2 and 0.5 at
  // match 0.5 give scale 1, where a plain average would give 1.25.
  const float lw = std::log2(static_cast<float>(w) / referenceResolution.x);
  const float lh = std::log2(static_cast<float>(h) / referenceResolution.y);
  return std::pow(2.0f, Lerp(lw, lh, std::clamp(matchWidthOrHeight, 0.0f, 1.0f)));
}

namespace {
template <class F>
void WalkGroups(const engine::GameObject* go, F&& f) {
  for (const engine::GameObject* g = go; g; g = g->parent()) {
    bool stop = false;
    for (CanvasGroup* cg : g->GetComponents<CanvasGroup>()) {
      // A disabled group neither contributes nor stops the walk.
      if (!cg->enabled()) continue;
      f(*cg);
      // Only noted here, so the remaining groups on the same object still count before the parents
      // are cut off.
      stop = stop || cg->ignoreParentGroups;
    }
    if (stop) break;
  }
}
}  // namespace

float CanvasGroup::AlphaAt(const engine::GameObject* go) {
  float a = 1.0f;
  // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
  WalkGroups(go, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool CanvasGroup::InteractableAt(const engine::GameObject* go) {
  bool ok = true;
  WalkGroups(go, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

bool CanvasGroup::BlocksRaycastsAt(const engine::GameObject* go) {
  bool ok = true;
  WalkGroups(go, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
  return ok;
}

bool ClipRectOf(const engine::GameObject* go, Rect* out) {
  bool any = false;
  Rect clip{};
  // Starts at the parent, so an object's own mask doesn't clip the object itself.
  for (const engine::GameObject* g = go ? go->parent() : nullptr; g; g = g->parent()) {
    const bool masks = (g->GetComponent<Mask>() && g->GetComponent<Mask>()->enabled()) ||
                       (g->GetComponent<RectMask2D>() && g->GetComponent<RectMask2D>()->enabled());
    if (!masks) continue;
    auto* rt = g->GetComponent<RectTransform>();
    if (!rt) continue;
    const Rect r = rt->worldRect();
    if (!any) {
      clip = r, any = true;
    } else {
      const float x0 = std::max(clip.xMin(), r.xMin()), y0 = std::max(clip.yMin(), r.yMin());
      const float x1 = std::min(clip.xMax(), r.xMax()), y1 = std::min(clip.yMax(), r.yMax());
      // Rectangles that don't overlap give zero size, not a negative one: x ranges 0..10 and
      // 20..30 give width 0, and the result is still true.
      clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
  }
  // Without an active mask, out is left untouched, so callers must test the return value.
  if (any && out) *out = clip;
  return any;
}

}  // namespace ui
