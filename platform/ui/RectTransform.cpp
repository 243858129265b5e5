/*
 * Works out where a UI object sits on the screen by walking up its parents on each query. The
 * parent's size gives the own rect, anchors and pivot give the local position, and the local
 * transforms multiplied along the chain give the world transform. Setters go the other way and
 * solve anchoredPosition, sizeDelta or the local angles for the wanted result. Reparenting takes
 * two calls that share saved_: OnParentChanging() records the world placement, then
 * OnParentChanged() solves the local fields for it under the new parent.
 */
#include "ui/RectTransform.h"

#include <cmath>

#include "engine/GameObject.h"
#include "ui/Camera.h"
#include "ui/Canvas.h"
#include "ui/Screen.h"

namespace ui {

namespace {
int g_width = 1280, g_height = 720;

// fmod keeps the sign of its input, so -90 stays -90 and becomes 270 by the addition. A tiny
// negative remainder such as -1e-9 rounds to exactly 360 when 360 is added; the last test turns
// that into 0 to stay below 360.
float Normalize360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r = 0;
  return r;
}
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int width, int height) {
  // Both sides stay at least 1, so root objects are never laid out in a screen of zero or negative
  // size.
  g_width = width > 0 ? width : 1;
  g_height = height > 0 ? height : 1;
}

Camera* Camera::main() { return engine::FindObjectOfType<Camera>(); }

RectTransform* RectTransform::Of(engine::GameObject* go) {
  if (!go) return nullptr;
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

// A query with a side effect: a parent that has no RectTransform gets one here. Null means there
// is no parent object, and callers then measure against the screen.
RectTransform* RectTransform::parentRect() const {
  engine::GameObject* go = gameObject();
  if (!go || !go->parent()) return nullptr;
  engine::GameObject* parent = go->parent();
  if (auto* rt = parent->GetComponent<RectTransform>()) return rt;
  // A plain object between UI objects passes its parent's rect through unchanged.
  auto* rt = parent->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  return rt;
}

Vector2 RectTransform::parentSize() const {
  if (RectTransform* p = parentRect()) return p->rect().size();
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// With a parent 800 wide, anchors 0.25 to 0.75 and sizeDelta.x 20, w is 800 * 0.5 + 20 = 420, and
// a pivot of 0.5 puts the left edge at -210. The size is not clamped, so a sizeDelta below minus
// the anchor span gives a negative one.
Rect RectTransform::rect() const {
  const Vector2 ps = parentSize();
  const float w = ps.x * (anchorMax.x - anchorMin.x) + sizeDelta.x;
  const float h = ps.y * (anchorMax.y - anchorMin.y) + sizeDelta.y;
  return {-pivot.x * w, -pivot.y * h, w, h};
}

// Moves the lower left corner and leaves the upper right one. Raising x by 10 at pivot 0.5 takes
// 10 from sizeDelta and adds 5 to anchoredPosition, so offsetMax() gains 5 and loses 5.
void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 d = v - offsetMin();
  sizeDelta = sizeDelta - d;
  anchoredPosition = anchoredPosition + d * (Vector2{1, 1} - pivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 d = v - offsetMax();
  sizeDelta = sizeDelta + d;
  anchoredPosition = anchoredPosition + d * pivot;
}

// Solves rect() for sizeDelta: a width of 300 in an 800 wide parent with anchors 0 to 1 stores
// -500. With the anchors apart, a later resize of the parent changes the size again.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  sizeDelta[i] = size - parentSize()[i] * (anchorMax[i] - anchorMin[i]);
}

Vector3 RectTransform::localPosition() const {
  Vector2 p = anchoredPosition;
  if (RectTransform* parent = parentRect()) {
    const Rect pr = parent->rect();
    for (int i = 0; i < 2; ++i) {
      // The reference point lies at the own pivot's fraction of the anchor span. In a parent 800
      // wide with pivot 0.5, anchors 0 to 1 and an own pivot of 0.25 give -400 + 800 * 0.25 =
      // -200.
      const float anchorRef = anchorMin[i] + (anchorMax[i] - anchorMin[i]) * pivot[i];
      p[i] += pr.min()[i] + pr.size()[i] * anchorRef;
    }
  } else {
    // A root's parent is the screen, whose rect starts at the origin.
    const Vector2 ps = parentSize();
    for (int i = 0; i < 2; ++i) p[i] += ps[i] * (anchorMin[i] + (anchorMax[i] - anchorMin[i]) * pivot[i]);
  }
  return {p.x, p.y, localZ};
}

void RectTransform::SetLocalPosition(Vector3 p) {
  const Vector3 cur = localPosition();
  anchoredPosition = anchoredPosition + Vector2{p.x - cur.x, p.y - cur.y};
  localZ = p.z;
}

Affine RectTransform::localToWorld() const {
  const Vector3 lp = localPosition();
  const Affine local = Affine::TRS({lp.x, lp.y}, localEulerAngles.z, {localScale.x, localScale.y});
  // The parent's matrix stands on the left, so a point passes through the own transform first and
  // the ancestors' afterwards.
  if (RectTransform* p = parentRect()) return p->localToWorld() * local;
  return local;
}

Vector3 RectTransform::position() const {
  const Affine m = localToWorld();
  return {m.tx, m.ty, localZ};
}

void RectTransform::SetPosition(Vector3 world) {
  Vector2 target{world.x, world.y};
  if (RectTransform* p = parentRect()) target = p->worldToLocal().Apply(target);
  SetLocalPosition({target.x, target.y, world.z});
}

void RectTransform::GetWorldCorners(Vector2 out[4]) const {
  const Rect r = rect();
  const Affine m = localToWorld();
  out[0] = m.Apply({r.xMin(), r.yMin()});
  out[1] = m.Apply({r.xMin(), r.yMax()});
  out[2] = m.Apply({r.xMax(), r.yMax()});
  out[3] = m.Apply({r.xMax(), r.yMin()});
}

Rect RectTransform::worldRect() const {
  Vector2 c[4];
  GetWorldCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
    y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsScreenPoint(Vector2 p) const {
  // Testing in local space makes a rotated object respond on its real outline, not on its bounding
  // box.
  const Vector2 local = worldToLocal().Apply(p);
  return rect().Contains(local);
}

Vector3 RectTransform::lossyScale() const {
  Vector3 s = localScale;
  for (RectTransform* p = parentRect(); p; p = p->parentRect()) {
    s.x *= p->localScale.x, s.y *= p->localScale.y, s.z *= p->localScale.z;
  }
  return s;
}

float RectTransform::worldRotationZ() const {
  float r = localEulerAngles.z;
  for (RectTransform* p = parentRect(); p; p = p->parentRect()) r += p->localEulerAngles.z;
  return r;
}

Vector3 RectTransform::eulerAngles() const {
  Vector3 e = localEulerAngles;
  for (RectTransform* p = parentRect(); p; p = p->parentRect()) e = e + p->localEulerAngles;
  return {Normalize360(e.x), Normalize360(e.y), Normalize360(e.z)};
}

void RectTransform::SetEulerAngles(Vector3 e) {
  Vector3 parent{};
  for (RectTransform* p = parentRect(); p; p = p->parentRect()) parent = parent + p->localEulerAngles;
  localEulerAngles = e - parent;
}

Vector3 RectTransform::localEulerAnglesNormalized() const {
  return {Normalize360(localEulerAngles.x), Normalize360(localEulerAngles.y), Normalize360(localEulerAngles.z)};
}

void RectTransform::Rotate(Vector3 d) { localEulerAngles = localEulerAngles + d; }

// Must run while the old parent is still attached, since each value saved here is computed through
// it.
void RectTransform::OnParentChanging(engine::GameObject* /*newParent*/, bool worldPositionStays) {
  haveSaved_ = worldPositionStays;
  if (!worldPositionStays) return;
  const Vector3 p = position();
  const Vector3 lossy = lossyScale();
  const Rect r = rect();
  saved_ = {{p.x, p.y}, {r.width * lossy.x, r.height * lossy.y}, lossy, worldRotationZ()};
}

void RectTransform::OnParentChanged(bool worldPositionStays) {
  if (!worldPositionStays || !haveSaved_) return;
  haveSaved_ = false;
  Vector3 parentLossy{1, 1, 1};
  float parentRot = 0;
  if (RectTransform* p = parentRect()) parentLossy = p->lossyScale(), parentRot = p->worldRotationZ();
  // Under a parent scaled to zero the quotient would be infinite or NaN; the undivided value is
  // used instead.
  auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
  localScale = {safeDiv(saved_.lossy.x, parentLossy.x), safeDiv(saved_.lossy.y, parentLossy.y),
                safeDiv(saved_.lossy.z, parentLossy.z)};
  localEulerAngles.z = saved_.rotZ - parentRot;
  // Same world size: own units are world size over the new lossy scale.
  const Vector3 lossy = lossyScale();
  const Vector2 ps = parentSize();
  sizeDelta.x = safeDiv(saved_.worldSize.x, lossy.x) - ps.x * (anchorMax.x - anchorMin.x);
  sizeDelta.y = safeDiv(saved_.worldSize.y, lossy.y) - ps.y * (anchorMax.y - anchorMin.y);
  SetPosition({saved_.pivotWorld.x, saved_.pivotWorld.y, localZ});
}

engine::Component* RectTransform::CloneOnto(engine::GameObject& target) const {
  // One transform per object: fill the one the copy may already have.
  if (auto* existing = target.GetComponent<RectTransform>()) {
    existing->anchorMin = anchorMin, existing->anchorMax = anchorMax, existing->pivot = pivot;
    existing->anchoredPosition = anchoredPosition, existing->sizeDelta = sizeDelta;
    existing->localScale = localScale, existing->localEulerAngles = localEulerAngles, existing->localZ = localZ;
    return existing;
  }
  return target.AddComponent<RectTransform>(*this);
}

}  // namespace ui
