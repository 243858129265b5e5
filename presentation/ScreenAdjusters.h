/*
 * Holds the limits and value pairs that drive ratio-based layout, and the stored world-space frame
 * of a fitted camera. The list-based adjuster keeps its pass in one protected method, and the quiz
 * variant reuses it without positions. The camera getters return what the last successful
 * computation stored: they read zero before the first one and do not follow later changes of
 * camera or aspect until it is run again.
 */
#pragma once
// Components that fit screen elements to the screen's ratio: a one-shot one for the character selection,
// per-frame ones for any screen (they follow window resizes and rotations), and a camera fit.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "presentation/ScreenRatio.h"
#include "ui/Camera.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace zorvik {

class SelectCharacterScreenElmntsAdj : public engine::Component {
 public:
  float smallestScreenRatio = kNarrowestPhoneRatio;
  float biggestScreenRatio = 0.75f;
  // Unset references are skipped, so a scene may leave some of them out.
  engine::Ref<ui::RectTransform> numOfRoundsImgT, headerTxtT, fightButtonT, selectedTypeT, gridT, pointsT,
      pointsCalcExplanBtnT, pointsCalcPopupT;
  float scrRatio = 0;
  // In these pairs min and max name the two ends handed to Adapted, not the smaller and larger
  // number: here min is -278 and max is -695.
  float minNumOfRoundsY = -278, maxNumOfRoundsY = -695;
  float minHeaderY = -660, maxHeaderY = -865;
  float minHeaderScale = 1, maxHeaderScale = 0.68f;
  float minFightButtonY = 256, maxFightButtonY = 679;
  float minSelectedTypeY = -733, maxSelectedTypeY = -531;
  float minGridY = 226, maxGridY = 250;
  float minPointsY = -396, maxPointsY = -204;
  float minPointsCalcPopupY = 0, maxPointsCalcPopupY = 194;
  // Set at the end of a completed pass; while it is true, switching the object on again changes
  // nothing.
  bool isReposed = false;

  void OnEnable() override;
};

class LeaderboardScreenAdj : public engine::Component {
 public:
  // Chooses which side of the camera view equals UnitsSize: the width for Landscape, the height
  // for Portrait.
  enum class Constraint { Landscape = 0, Portrait = 1 };
  // Each Awake overwrites this, so the component that woke last is the one found here.
  static engine::Ref<LeaderboardScreenAdj> Instance;

  ui::Color wireColor{1, 1, 1, 1};
  float UnitsSize = 1;
  Constraint constraint = Constraint::Portrait;
  engine::Ref<ui::Camera> camera;

  void Awake() override;
  void ComputeResolution();

  float Width() const { return _width; }
  float Height() const { return _height; }
  ui::Vector3 BottomLeft() const { return _bl; }
  ui::Vector3 BottomCenter() const { return _bc; }
  ui::Vector3 BottomRight() const { return _br; }
  ui::Vector3 MiddleLeft() const { return _ml; }
  ui::Vector3 MiddleCenter() const { return _mc; }
  ui::Vector3 MiddleRight() const { return _mr; }
  ui::Vector3 TopLeft() const { return _tl; }
  ui::Vector3 TopCenter() const { return _tc; }
  ui::Vector3 TopRight() const { return _tr; }

 private:
  float _width = 0, _height = 0;
  // All nine points are centred on the camera's x and y but have z 0, whatever the camera's own z.
  ui::Vector3 _bl{}, _bc{}, _br{}, _ml{}, _mc{}, _mr{}, _tl{}, _tc{}, _tr{};
};

// Every frame: scales each listed object (and, for ScreenAdjuster, sets its anchored y) by the ratio.
class ScreenAdjuster : public engine::Component {
 public:
  float smallestScreenRatio = kNarrowestPhoneRatio;
  float biggestScreenRatio = 0.6f;
  std::vector<engine::Ref<ui::RectTransform>> ObjToAdjustList;
  // Entries belong to the object at the same index in ObjToAdjustList, so insertions and removals
  // have to be made in all the lists together.
  std::vector<float> maxStatsPosYList, minStatsPosYList, maxStatsScaleList, minStatsScaleList;

  void Update() override;
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<ScreenAdjuster>(*this); }

 protected:
  void Adjust(bool withPosition);
};

class ScreenAdjusterQuizView : public ScreenAdjuster {
 public:
  void Update() override { Adjust(false); }
  // The override is needed so that a clone keeps this type; the inherited one would create a plain
  // ScreenAdjuster, which also sets positions.
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<ScreenAdjusterQuizView>(*this); }
};

}  // namespace zorvik
