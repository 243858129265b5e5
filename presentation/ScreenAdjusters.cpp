/*
 * Fits UI rects and an orthographic camera to the screen's proportions. The rect adjusters get a
 * factor for the current ratio and pass it with each max and min pair to Adapted, skipping the
 * whole pass when there is no factor. The camera component works from the aspect and a unit size
 * instead, and stores the resulting extent and nine reference points for its getters.
 */
#include "presentation/ScreenAdjusters.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace zorvik {

namespace {
void SetY(ui::RectTransform* rt, float y) {
  if (rt) rt->anchoredPosition.y = y;
}
}  // namespace

void SelectCharacterScreenElmntsAdj::OnEnable() {
  if (isReposed) return;
  const auto k = RatioFactor(smallestScreenRatio, biggestScreenRatio);
  if (!k) return;  // no usable ratio yet: try again at the next switch-on
  // The casts matter, since integer division would turn 1080 by 1920 into 0 instead of 0.5625.
  // This value is stored and logged; the positions below depend on k.
  scrRatio = static_cast<float>(ui::Screen::width()) / static_cast<float>(ui::Screen::height());
  engine::Log::Error("scrRatio: " + FloatText(scrRatio));
  engine::Log::Error("k: " + FloatText(*k));
  SetY(numOfRoundsImgT.get(), Adapted(maxNumOfRoundsY, minNumOfRoundsY, *k, true));
  SetY(headerTxtT.get(), Adapted(maxHeaderY, minHeaderY, *k, true));
  if (headerTxtT) {
    const float h = Adapted(maxHeaderScale, minHeaderScale, *k, true);
    headerTxtT->localScale = {h, h, 0};
  }
  SetY(fightButtonT.get(), Adapted(maxFightButtonY, minFightButtonY, *k, false));
  SetY(selectedTypeT.get(), Adapted(maxSelectedTypeY, minSelectedTypeY, *k, false));
  SetY(gridT.get(), Adapted(maxGridY, minGridY, *k, false));
  // One y serves both the points and their explanation button, which keeps them level.
  const float p = Adapted(maxPointsY, minPointsY, *k, false);
  SetY(pointsT.get(), p);
  SetY(pointsCalcExplanBtnT.get(), p);
  SetY(pointsCalcPopupT.get(), Adapted(maxPointsCalcPopupY, minPointsCalcPopupY, *k, false));
  isReposed = true;
}

engine::Ref<LeaderboardScreenAdj> LeaderboardScreenAdj::Instance;

void LeaderboardScreenAdj::Awake() {
  Instance = this;
  camera = GetComponent<ui::Camera>();
  ComputeResolution();
}

void LeaderboardScreenAdj::ComputeResolution() {
  engine::Log::Error("kkk");
  const float aspect = ui::Camera::aspect();
  // The negated test also rejects a NaN aspect, which a plain "aspect <= 0" would let through to
  // the division.
  if (!camera || !(aspect > 0) || ui::Screen::height() <= 0) return;  // nothing to fit to yet
  // Orthographic size is half the view's height, so UnitsSize is the full height for Portrait and
  // the full width for Landscape. With UnitsSize 10 and aspect 2, Portrait gives 10 high by 20
  // wide, Landscape 5 high by 10 wide.
  camera->orthographicSize =
      constraint == Constraint::Portrait ? UnitsSize * 0.5f : UnitsSize * (1.0f / aspect) * 0.5f;
  _height = 2.0f * camera->orthographicSize;
  _width = _height * aspect;
  const float x = camera->position.x, y = camera->position.y, w = _width / 2, h = _height / 2;
  _bl = {x - w, y - h, 0};
  _bc = {x, y - h, 0};
  _br = {x + w, y - h, 0};
  _ml = {x - w, y, 0};
  _mc = {x, y, 0};
  _mr = {x + w, y, 0};
  _tl = {x - w, y + h, 0};
  _tc = {x, y + h, 0};
  _tr = {x + w, y + h, 0};
}

void ScreenAdjuster::Update() { Adjust(true); }

void ScreenAdjuster::Adjust(bool withPosition) {
  const auto k = RatioFactor(smallestScreenRatio, biggestScreenRatio);
  if (!k) return;
  // The lists run in parallel and the shortest sets the limit: four objects with three scales
  // leave the fourth untouched.
  std::size_t n = std::min({ObjToAdjustList.size(), maxStatsScaleList.size(), minStatsScaleList.size()});
  // The position lists count only when positions are applied, so a scale-only adjuster can leave
  // them empty.
  if (withPosition) n = std::min({n, maxStatsPosYList.size(), minStatsPosYList.size()});
  for (std::size_t i = 0; i < n; ++i) {
    auto* rt = ObjToAdjustList[i].get();
    if (!rt) continue;
    const float c = Adapted(maxStatsScaleList[i], minStatsScaleList[i], *k, true);
    rt->localScale = {c, c, 0};
    if (withPosition) rt->anchoredPosition.y = Adapted(maxStatsPosYList[i], minStatsPosYList[i], *k, true);
  }
}

}  // namespace zorvik
