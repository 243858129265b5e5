#pragma once
// Everything drawn: a colour, a renderer alpha (fades act on it, never on the colour), a raycast flag.
#include <memory>

#include "engine/Component.h"
#include "media/Texture.h"
#include "ui/Math.h"
#include "ui/RectTransform.h"

namespace ui {

class Graphic : public engine::Component {
 public:
  Color color{1, 1, 1, 1};
  // Pointer hits land on it regardless of its alpha.
  bool raycastTarget = true;

  RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
  void Awake() override;

  // The renderer's alpha factor (multiplies the colour's alpha).
  float GetAlpha() const { return rendererAlpha_; }
  void SetAlpha(float a);
  // Fades the renderer alpha linearly from its current value; a new fade replaces a running one.
  void CrossFadeAlpha(float target, float duration, bool ignoreTimeScale);
  bool isFading() const { return fade_.active; }
  // Colour alpha x renderer alpha x canvas-group alphas above.
  float EffectiveAlpha() const;
  // Advanced once a frame by the layout system (late-update hook).
  void AdvanceFade(float scaledDelta, float unscaledDelta);
  // Marks the element for redraw (the renderer drops its cached picture).
  void SetVerticesDirty() { ++version_; }
  unsigned version() const { return version_; }

 private:
  float rendererAlpha_ = 1.0f;
  struct Fade {
    bool active = false;
    float from = 1, to = 1, duration = 0, elapsed = 0;
    bool unscaled = false;
  } fade_;
  unsigned version_ = 1;
};

class Image : public Graphic {
 public:
  // Simple stretches the sprite over the rect; a sprite that carries a 9-slice border is a 9-patch and is
  // drawn sliced under Simple too (unless the image keeps its aspect). Filled cuts it by fillAmount.
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  std::shared_ptr<media::Sprite> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1.0f;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // Sliced sprites: border in sprite pixels (left, bottom, right, top); all zero takes the sprite's own.
  Vector4 border{};
  // The border a sliced draw uses: this image's own, else its sprite's.
  Vector4 SliceBorder() const {
    if (border.x != 0 || border.y != 0 || border.z != 0 || border.w != 0 || !sprite) return border;
    return {sprite->border.left, sprite->border.bottom, sprite->border.right, sprite->border.top};
  }

  // The rect takes the sprite's own pixel size.
  void SetNativeSize();
  Component* CloneOnto(engine::GameObject& target) const override { return target.AddComponent<Image>(*this); }
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<media::Texture2D> texture;
  Rect uvRect{0, 0, 1, 1};
  void SetNativeSize();
  Component* CloneOnto(engine::GameObject& target) const override { return target.AddComponent<RawImage>(*this); }
};

}  // namespace ui
