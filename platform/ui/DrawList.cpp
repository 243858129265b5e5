/*
 * Flattens canvas trees into one list in paint order, the first item lying furthest back.
 * FullDrawList joins one walk per canvas that starts a list, so reading the result backwards gives
 * the topmost graphic first.
 */
#include "ui/DrawList.h"

#include "engine/GameObject.h"
#include "ui/Canvas.h"
#include "ui/Graphic.h"

namespace ui {

namespace {
void Walk(engine::GameObject* go, Canvas* owner, std::vector<DrawItem>& out) {
  if (!go->IsAlive() || !go->activeSelf()) return;
  // An overriding canvas below the owner is left to its own walk; the owner test lets such a
  // canvas walk its own tree.
  if (auto* c = go->GetComponent<Canvas>(); c && c != owner && c->enabled() && c->overrideSorting) return;
  for (Graphic* g : go->GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    DrawItem item;
    item.graphic = g;
    item.clipped = ClipRectOf(go, &item.clip);
    out.push_back(item);
  }
  for (engine::GameObject* child : go->children()) Walk(child, owner, out);
}
}  // namespace

std::vector<DrawItem> DrawListOf(Canvas* canvas) {
  std::vector<DrawItem> out;
  if (!canvas || !canvas->gameObject() || !canvas->gameObject()->activeInHierarchy()) return out;
  Walk(canvas->gameObject(), canvas, out);
  return out;
}

std::vector<DrawItem> FullDrawList() {
  std::vector<DrawItem> out;
  for (Canvas* c : Canvas::DrawOrder()) {
    auto part = DrawListOf(c);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

}  // namespace ui
