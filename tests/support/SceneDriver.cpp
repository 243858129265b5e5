/*
 * Finds objects in a built scene by path and plays input to them, advancing the engine's clock by
 * frames of a fixed length. Input methods queue events and then run frames, because the events
 * take effect when a frame is processed. Methods that need positions force a layout pass first, so
 * they do not read stale rectangles. Lookups skip objects that are no longer alive but include
 * inactive ones.
 */
#include "support/SceneDriver.h"

#include <algorithm>

#include "engine/FrameLoop.h"
#include "render/Renderer.h"
#include "ui/LayoutSystem.h"
#include "ui/RectTransform.h"
#include "ui/InputField.h"
#include "ui/Text.h"

namespace support {

namespace {
// Empty segments are dropped, so "/Root//Child/" gives "Root" and "Child". The parts are views
// into path, which has to outlive them.
std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Siblings may share a name, so a match that leads nowhere is abandoned and the next one tried.
// For "Panel/Button", a first Panel without a Button does not hide a second one that has it.
engine::GameObject* Descend(engine::GameObject* from, const std::vector<std::string_view>& parts, std::size_t i) {
  if (i == parts.size()) return from;
  for (engine::GameObject* c : from->children()) {
    if (!c->IsAlive() || c->name() != parts[i]) continue;
    if (engine::GameObject* found = Descend(c, parts, i + 1)) return found;
  }
  return nullptr;
}

// The mark shows an object's own flag, so an active child of an inactive parent is printed without
// it.
void DumpInto(const engine::GameObject& go, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += go.name();
  if (!go.activeSelf()) out += " [inactive]";
  out += '\n';
  for (engine::GameObject* c : go.children())
    if (c->IsAlive()) DumpInto(*c, depth + 1, out);
}
}  // namespace

engine::GameObject* SceneDriver::Find(std::string_view path) {
  const auto parts = Split(path);
  if (parts.empty()) return nullptr;
  for (engine::GameObject* root : engine::SceneRoots()) {
    if (!root->IsAlive() || root->name() != parts[0]) continue;
    if (engine::GameObject* found = Descend(root, parts, 1)) return found;
  }
  return nullptr;
}

engine::GameObject& SceneDriver::Require(std::string_view path) {
  if (engine::GameObject* go = Find(path)) return *go;
  // The whole scene goes into the message, so a misspelt or moved path can be seen from the
  // failure alone.
  throw std::runtime_error("no object at \"" + std::string(path) + "\"; the scene has:\n" + Dump());
}

ui::Vector2 SceneDriver::CenterOf(engine::GameObject& go) {
  ui::LayoutSystem::ForceUpdate();
  auto* rt = go.GetComponent<ui::RectTransform>();
  if (!rt) return {};
  ui::Vector2 c[4];
  rt->GetWorldCorners(c);
  // c[0] and c[2] are opposite corners, so their average is the centre: (10, 20) and (110, 60)
  // give (60, 40).
  return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

engine::GameObject* SceneDriver::HitAt(ui::Vector2 p) {
  ui::LayoutSystem::ForceUpdate();
  return ui::EventSystem::RaycastTop(p);
}

bool SceneDriver::Tap(std::string_view path) { return Tap(Require(path)); }

bool SceneDriver::Tap(engine::GameObject& go) {
  const ui::Vector2 p = CenterOf(go);
  engine::GameObject* hit = HitAt(p);
  // Worked out before the tap, because the tap may itself change, cover or remove the object. The
  // tap is sent whatever the answer.
  const bool reaches = hit && hit->IsChildOf(&go);
  TapAt(p);
  return reaches;
}

void SceneDriver::TapAt(ui::Vector2 p) {
  ui::Input::QueuePointerDown(p);
  ui::Input::QueuePointerUp(p);
  Frames(1);
}

void SceneDriver::Drag(ui::Vector2 from, ui::Vector2 to, int steps) {
  ui::Input::QueuePointerDown(from);
  Frames(1);
  // A count of zero or less becomes one, which also keeps the division below valid.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    // Runs from 1/steps to exactly 1, so the pointer reaches the end point before the release.
    // Going from x 0 to 100 in 5 steps visits 20, 40, 60, 80 and 100; with press and release, that
    // takes 7 frames.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    ui::Input::QueuePointerMove({ui::Lerp(from.x, to.x, t), ui::Lerp(from.y, to.y, t)});
    Frames(1);
  }
  ui::Input::QueuePointerUp(to);
  Frames(1);
}

void SceneDriver::Type(std::string_view utf8) {
  ui::Input::QueueText(std::string(utf8));
  Frames(1);
}

void SceneDriver::PressKey(ui::Key key) {
  ui::Input::QueueKeyDown(key);
  ui::Input::QueueKeyUp(key);
  Frames(1);
}

std::string SceneDriver::TextOf(std::string_view path) {
  engine::GameObject* go = Find(path);
  return go ? TextOf(*go) : std::string();
}

std::string SceneDriver::TextOf(engine::GameObject& go) {
  // Checked first so that a field reports its value and not the content of a Text found on or
  // below it.
  if (auto* f = go.GetComponent<ui::InputField>()) return f->text();
  if (auto* t = go.GetComponent<ui::Text>()) return t->text;
  if (auto* t = go.GetComponentInChildren<ui::Text>(true)) return t->text;
  return {};
}

bool SceneDriver::IsActive(std::string_view path) {
  engine::GameObject* go = Find(path);
  return go && go->activeInHierarchy();
}

float SceneDriver::AlphaOf(std::string_view path) {
  engine::GameObject* go = Find(path);
  // Inactive is tested through the hierarchy, so a graphic under a hidden parent counts as 0
  // whatever its own colour.
  if (!go || !go->activeInHierarchy()) return 0;
  auto* g = go->GetComponent<ui::Graphic>();
  return g && g->enabled() ? g->EffectiveAlpha() : 0;
}

ui::Rect SceneDriver::WorldRectOf(std::string_view path) {
  engine::GameObject* go = Find(path);
  auto* rt = go ? go->GetComponent<ui::RectTransform>() : nullptr;
  if (!rt) return {};
  ui::LayoutSystem::ForceUpdate();
  return rt->worldRect();
}

bool SceneDriver::Screenshot(const std::string& file, std::string* error) {
  return render::CaptureScreenToPng(file, error);
}

void SceneDriver::Frames(int n) { engine::RunFrames(n, dt_); }
void SceneDriver::Step(double seconds) { engine::RunFor(seconds, dt_); }
bool SceneDriver::StepUntil(const std::function<bool()>& done, double maxSeconds) {
  return engine::RunUntil(done, maxSeconds, dt_);
}

std::string SceneDriver::Dump() {
  std::string out;
  for (engine::GameObject* r : engine::SceneRoots())
    if (r->IsAlive()) DumpInto(*r, 0, out);
  return out;
}

}  // namespace support
