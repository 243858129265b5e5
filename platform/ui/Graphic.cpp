/*
 * Works out a graphic's alpha and its fades, sizes images to their content, and caches text
 * layout. Text settings are gathered from the fields and the rect on each query and compared with
 * those behind the cached result, so a changed field is noticed without being reported. The drawn
 * layout and the preferred size have separate caches, and a new font generation makes both stale.
 */
#include "ui/Graphic.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "ui/Canvas.h"
#include "ui/LayoutSystem.h"
#include "ui/Text.h"
#include "text/Font.h"
#include "text/Utf8.h"

namespace ui {

void Graphic::Awake() {
  LayoutSystem::EnsureInstalled();
  RectTransform::Of(gameObject());
}

void Graphic::SetAlpha(float a) {
  rendererAlpha_ = a;
  // A running fade would overwrite the value on its next step, so it is stopped.
  fade_.active = false;
}

void Graphic::CrossFadeAlpha(float target, float duration, bool ignoreTimeScale) {
  LayoutSystem::EnsureInstalled();
  LayoutSystem::TrackFade(this);
  // Applied at once, which also keeps AdvanceFade from dividing by zero.
  if (duration <= 0) {
    rendererAlpha_ = target;
    fade_.active = false;
    return;
  }
  // Starts from the present alpha, so replacing a fade that has reached 0.4 causes no jump.
  fade_ = {true, rendererAlpha_, target, duration, 0, ignoreTimeScale};
}

void Graphic::AdvanceFade(float scaledDelta, float unscaledDelta) {
  if (!fade_.active) return;
  fade_.elapsed += fade_.unscaled ? unscaledDelta : scaledDelta;
  // Fading from 1 to 0 over 2 seconds, 0.5 elapsed gives t = 0.25 and alpha 0.75. The clamp makes
  // a long frame end exactly on the target.
  const float t = std::clamp(fade_.elapsed / fade_.duration, 0.0f, 1.0f);
  rendererAlpha_ = Lerp(fade_.from, fade_.to, t);
  if (t >= 1.0f) fade_.active = false;
}

float Graphic::EffectiveAlpha() const {
  // The factors multiply: a colour alpha of 0.8, a fade at 0.5 and groups at 0.5 give 0.2.
  return color.a * rendererAlpha_ * CanvasGroup::AlphaAt(gameObject());
}

void Image::SetNativeSize() {
  if (!sprite) return;
  auto* rt = rectTransform();
  const auto r = sprite->rect();
  // With both anchors at one point, sizeDelta is the size itself and not an offset from the
  // parent's.
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = {r.width, r.height};
}

void RawImage::SetNativeSize() {
  if (!texture) return;
  auto* rt = rectTransform();
  rt->anchorMax = rt->anchorMin;
  // Only the part shown counts: a 256-wide texture with a uvRect width of 0.5 becomes 128 wide.
  rt->sizeDelta = {texture->width() * uvRect.width, texture->height() * uvRect.height};
}

text::TextSettings TextBase::GetGenerationSettings(Vector2 size) const {
  text::TextSettings s;
  s.fontSize = fontSize;
  s.fontStyle = fontStyle;
  s.alignment = anchor();
  s.richText = supportRichText;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.bestFit = resizeTextForBestFit;
  s.minSize = resizeTextMinSize;
  s.maxSize = resizeTextMaxSize;
  s.lineSpacing = lineSpacing;
  s.color = color;
  s.width = size.x;
  s.height = size.y;
  return s;
}

text::TextSettings TextBase::GetGenerationSettings() const {
  auto* rt = gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
  // Without a rect the text is laid out for a zero size.
  return GetGenerationSettings(rt ? rt->size() : Vector2{});
}

bool TextBase::Fresh(const text::TextSettings& s) const {
  return valid_ && cachedGeneration_ == text::Font::Default().generation() && cachedText_ == text &&
         cachedSettings_ == s;
}

const text::TextLayoutResult& TextBase::layout() {
  const text::TextSettings s = GetGenerationSettings();
  if (!Fresh(s)) {
    cache_ = text::TextLayout::Generate(text, s);
    cachedSettings_ = s;
    cachedText_ = text;
    cachedGeneration_ = text::Font::Default().generation();
    valid_ = true;
    SetVerticesDirty();
  }
  return cache_;
}

const std::vector<LineInfo>& TextBase::lines() { return layout().lines; }
int TextBase::effectiveSize() { return layout().effectiveSize; }

void TextBase::RefreshPreferred() const {
  const text::TextSettings s = GetGenerationSettings();
  const std::uint64_t gen = text::Font::Default().generation();
  // A negative prefWidth_ counts as not yet measured.
  if (prefWidth_ >= 0 && prefGeneration_ == gen && prefText_ == text && prefSettings_ == s) return;
  prefWidth_ = text::TextLayout::PreferredWidth(text, s);
  prefHeight_ = text::TextLayout::PreferredHeight(text, s);
  prefText_ = text;
  prefSettings_ = s;
  prefGeneration_ = gen;
}

float TextBase::preferredWidth() const {
  RefreshPreferred();
  return prefWidth_;
}
float TextBase::preferredHeight() const {
  RefreshPreferred();
  return prefHeight_;
}

void TextBase::ResetText(bool clearFontCache) {
  if (text.empty()) return;
  auto& font = text::Font::Default();
  if (clearFontCache) font.clearCharacterInfo();
  // With best fit, effectiveSize() may run a layout to find the size. The call after this one
  // discards that layout, so the next query builds it anew.
  font.prepare(text::DecodeUtf8(text), resizeTextForBestFit ? effectiveSize() : fontSize, fontStyle);
  FontTextureChanged();
}

void TextBase::FontTextureChanged() {
  // Drops the drawn layout only; the preferred size is checked against the font generation
  // instead.
  valid_ = false;
  SetVerticesDirty();
}

engine::Component* Text::CloneOnto(engine::GameObject& target) const {
  Text* t = target.AddComponent<Text>(*this);
  // The copy starts with the source's cached layout, so it is invalidated before use.
  t->Invalidate();
  return t;
}

engine::Component* RichText::CloneOnto(engine::GameObject& target) const {
  RichText* t = target.AddComponent<RichText>(*this);
  t->Invalidate();
  return t;
}

}  // namespace ui
