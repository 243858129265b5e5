#include "scene/ScreenFit.h"

#include "presentation/ScreenAdjusters.h"
#include "ui/RectTransform.h"

namespace zorvik::screen_fit {

void ShrinkWhenNarrow(engine::GameObject* host, const std::vector<engine::GameObject*>& elements, float narrowScale) {
  auto* adj = host->AddComponent<ScreenAdjuster>();
  // k is 0 at 4:3 and 1 at 16:9, so "max" is the narrow value and the adapter's always-add form grows it
  // back to full size at 16:9.
  adj->biggestScreenRatio = kNarrow;
  adj->smallestScreenRatio = kWide;
  for (engine::GameObject* e : elements) {
    auto* rt = ui::RectTransform::Of(e);
    adj->ObjToAdjustList.emplace_back(rt);
    adj->maxStatsScaleList.push_back(narrowScale);
    adj->minStatsScaleList.push_back(1.0f);
    adj->maxStatsPosYList.push_back(rt->anchoredPosition.y);
    adj->minStatsPosYList.push_back(rt->anchoredPosition.y);
  }
}

void ShrinkPageWhenNarrow(engine::GameObject* page, float narrowScale) {
  std::vector<engine::GameObject*> parts;
  for (engine::GameObject* c : page->children())
    if (c->name() != "Background") parts.push_back(c);
  ShrinkWhenNarrow(page, parts, narrowScale);
}

}  // namespace zorvik::screen_fit
