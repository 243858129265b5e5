#pragma once
// The renderer side of a graphic: its alpha factor lives on the graphic of the same object, so a fade
// through either reads the same value.
#include "engine/Component.h"
#include "ui/Graphic.h"

namespace ui {

class CanvasRenderer : public engine::Component {
 public:
  float GetAlpha() const {
    const Graphic* g = gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr;
    return g ? g->GetAlpha() : alpha_;
  }
  void SetAlpha(float a) {
    alpha_ = a;
    if (Graphic* g = gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr) g->SetAlpha(a);
  }
  Component* CloneOnto(engine::GameObject& t) const override { return t.AddComponent<CanvasRenderer>(*this); }

 private:
  float alpha_ = 1.0f;
};

}  // namespace ui
