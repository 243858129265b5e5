/*
 * Turns the UI draw list into pixels with SDL, in a window or an offscreen surface, and feeds
 * window input to the UI's queue. Once installed, it pumps events in the Start phase and runs
 * Draw, then Present, in the Render phase. Draw starts at the topmost image that hides what lies
 * beneath, hashes what the frame depends on, and does nothing when the hash matches the last drawn
 * frame; Present then leaves the screen alone. UI space has y up and output pixels have y down, so
 * drawing code flips y. Impl owns the cached textures, which must be freed before their SDL
 * renderer.
 */
#include "render/Renderer.h"

#include "media/ImageCodec.h"

#include <SDL.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "text/Font.h"
#include "ui/Canvas.h"
#include "ui/DrawList.h"
#include "ui/EventSystem.h"
#include "ui/Graphic.h"
#include "ui/LayoutSystem.h"
#include "ui/Screen.h"
#include "ui/InputField.h"
#include "ui/Selectable.h"
#include "ui/Text.h"

namespace render {

namespace {

// The GPU-side copy of one picture. The weak pointer keeps the cache from extending the picture's
// life and tells a live source from a new one that happens to sit at the same address; `version`
// records which pixels were uploaded last.
struct CachedTexture {
  std::weak_ptr<media::Texture2D> source;
  std::uint64_t version = 0;
  SDL_Texture* texture = nullptr;
};

// One glyph bitmap in pixels of the size it was rendered at. A null texture is a valid cached
// result: it records that this glyph gave nothing to draw.
struct Glyph {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0, offsetX = 0;
};

SDL_Color ToSdl(ui::Color c, float alpha) {
  auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(alpha)};
}

ui::Color Multiply(ui::Color a, ui::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Maps the editing and navigation keys the UI acts on. Printable characters other than space give
// None and are dropped by PumpEvents, since typed text arrives separately as SDL_TEXTINPUT.
ui::Key KeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE: return ui::Key::Backspace;
    case SDLK_DELETE: return ui::Key::Delete;
    case SDLK_RETURN: return ui::Key::Return;
    case SDLK_KP_ENTER: return ui::Key::KeypadEnter;
    case SDLK_ESCAPE: return ui::Key::Escape;
    case SDLK_TAB: return ui::Key::Tab;
    case SDLK_LEFT: return ui::Key::Left;
    case SDLK_RIGHT: return ui::Key::Right;
    case SDLK_UP: return ui::Key::Up;
    case SDLK_DOWN: return ui::Key::Down;
    case SDLK_HOME: return ui::Key::Home;
    case SDLK_END: return ui::Key::End;
    case SDLK_SPACE: return ui::Key::Space;
    default: return ui::Key::None;
  }
}

}  // namespace

// Holds the SDL objects, the caches and the per-frame drawing state. The draw methods share
// `clipping` and `clip`, which DrawList sets before each item, so they are meant to be called from
// within its loop.
struct Renderer::Impl {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // offscreen target
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* white = nullptr;
  // Keyed by raw address for lookup; TextureFor compares the weak pointer as well before it trusts
  // a hit.
  std::map<const media::Texture2D*, CachedTexture> textures;
  std::map<std::tuple<char32_t, int, int>, Glyph> glyphs;
  std::uint64_t glyphGeneration = 0;
  std::unordered_set<SDL_Texture*> opaqueUploads;  // uploaded pictures with no see-through texel
  std::unordered_map<SDL_Texture*, std::uint64_t> uploads;  // times each picture was (re)uploaded
  // Identifies one assembled picture: the source texture and its upload count, the output size in
  // pixels, and the texture cuts and border cuts as fixed-point numbers. Integers give a strict
  // ordering for the map and absorb tiny float differences between frames; at 4096 steps per unit,
  // 0.25 is stored as 1024.
  struct BakeKey {
    SDL_Texture* source;
    std::uint64_t upload;
    int w, h;
    std::array<long, 8> uv;
    std::array<long, 4> cuts;
    auto operator<=>(const BakeKey&) const = default;
  };
  std::map<BakeKey, SDL_Texture*> baked;  // sliced images assembled at their drawn size (software only)
  bool softwareTargets = false;
  // 16u << 20 is 16 MiB. A single picture may take at most a quarter of it, 4 MiB, which at 4
  // bytes per pixel is exactly 1024 x 1024.
  static constexpr std::size_t kBakeBudget = 16u << 20;  // bytes of assembled sliced images kept at once
  std::size_t bakedBytes = 0;
  // Sizes met in the frame before and in this one: an image is assembled only once it kept its size from
  // one drawn frame to the next, so a panel that grows or shrinks (a popup's tween) does not assemble and
  // throw away a picture of every size it passes through.
  std::set<BakeKey> seenBefore, seenNow;
  // Each text's on-screen scale in the frame before and in this one. While it changes (a popup scaling in),
  // glyphs come from a few steps of size instead of a new set of textures for every size passed through.
  std::unordered_map<const ui::TextBase*, float> textScaleBefore, textScaleNow;
  bool standInGlyphs = false;  // some text of the last frame was drawn from glyphs of another size
  // Whether every texel of the sprite is fully opaque; cached per texture version and sprite rect.
  struct OpaqueEntry {
    std::weak_ptr<media::Texture2D> texture;  // identity: an address can be reused by a later texture
    std::uint64_t version = 0;
    bool opaque = false;
  };
  std::map<std::tuple<const media::Texture2D*, int, int, int, int>, OpaqueEntry> opaqueSprites;

  // Doubles as the installed flag: Install does nothing while this is non-empty, and Uninstall
  // empties it.
  std::vector<engine::HookId> hooks;
  bool videoInit = false;
  // Masks clip by cutting geometry here rather than with the renderer's clip rect, which the software
  // renderer does not honour reliably.
  bool clipping = false;
  // The current mask in output pixels with y down. Its value means something only while `clipping`
  // is true.
  SDL_FRect clip{};

  // Interpolates position and texture coordinate but keeps a's colour. That is enough because Quad
  // and Fan give each vertex of a shape the same colour.
  static SDL_Vertex Mix(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    SDL_Vertex v = a;
    v.position = {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t};
    v.tex_coord = {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
                   a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t};
    return v;
  }

  // Cuts a convex polygon to the clip rect (one half-plane at a time).
  std::vector<SDL_Vertex> ClipPolygon(std::vector<SDL_Vertex> poly) const {
    // Order left, top, right, bottom, matching the cases in `inside`. Each pass feeds the next, so
    // a triangle can gain a vertex per edge and leave with up to seven, or with none when it lies
    // outside.
    const float edges[4] = {clip.x, clip.y, clip.x + clip.w, clip.y + clip.h};
    for (int e = 0; e < 4 && !poly.empty(); ++e) {
      auto inside = [&](const SDL_Vertex& v) {
        switch (e) {
          case 0: return v.position.x >= edges[0];
          case 1: return v.position.y >= edges[1];
          case 2: return v.position.x <= edges[2];
          default: return v.position.y <= edges[3];
        }
      };
      // Called just for an edge with one end inside and the other outside, so pb - pa is never
      // zero. For example, an edge from x = 10 to x = 30 against a left border at 15 gives t = 5 /
      // 20 = 0.25.
      auto cross = [&](const SDL_Vertex& a, const SDL_Vertex& b) {
        const bool vertical = e == 0 || e == 2;
        const float pa = vertical ? a.position.x : a.position.y, pb = vertical ? b.position.x : b.position.y;
        const float t = (edges[e] - pa) / (pb - pa);
        return Mix(a, b, t);
      };
      std::vector<SDL_Vertex> out;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const SDL_Vertex& cur = poly[i];
        // The polygon is closed: for i = 0 the previous vertex is the last one, so the edge back
        // to the start is clipped too.
        const SDL_Vertex& prev = poly[(i + poly.size() - 1) % poly.size()];
        const bool ci = inside(cur), pi = inside(prev);
        // The crossing point is added before the current vertex when the edge enters, and alone
        // when it leaves. This keeps the vertices in their original winding order, which the fan
        // built in Triangles relies on.
        if (ci) {
          if (!pi) out.push_back(cross(prev, cur));
          out.push_back(cur);
        } else if (pi) {
          out.push_back(cross(prev, cur));
        }
      }
      poly = std::move(out);
    }
    return poly;
  }

  // Draws an indexed triangle list, three indices per triangle. Under a mask each triangle is cut
  // on its own and the remaining convex polygon is split into a fan again: five vertices give
  // triangles 0-1-2, 0-2-3 and 0-3-4. The batch is sent in one call, and not at all when
  // everything was cut away.
  void Triangles(SDL_Texture* tex, const std::vector<SDL_Vertex>& verts, const std::vector<int>& idx) {
    if (!clipping) {
      SDL_RenderGeometry(renderer, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                         static_cast<int>(idx.size()));
      return;
    }
    std::vector<SDL_Vertex> outV;
    std::vector<int> outI;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      auto poly = ClipPolygon({verts[idx[t]], verts[idx[t + 1]], verts[idx[t + 2]]});
      if (poly.size() < 3) continue;
      // Indices within a polygon start at 0, so they are shifted by the number of vertices already
      // gathered from earlier triangles.
      const int base = static_cast<int>(outV.size());
      outV.insert(outV.end(), poly.begin(), poly.end());
      for (std::size_t k = 1; k + 1 < poly.size(); ++k)
        outI.insert(outI.end(), {base, base + static_cast<int>(k), base + static_cast<int>(k + 1)});
    }
    if (!outI.empty())
      SDL_RenderGeometry(renderer, tex, outV.data(), static_cast<int>(outV.size()), outI.data(),
                         static_cast<int>(outI.size()));
  }

  // Order matters: SDL_DestroyRenderer frees the textures that belong to it, so the cached ones
  // and `white` go first, and the software renderer goes before the surface it draws into. The
  // null checks let a half-built Impl, left by a failed create call, clean up through the same
  // path.
  ~Impl() {
    ClearCaches();
    if (white) SDL_DestroyTexture(white);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Frees the textures built from pictures and glyphs but not `white`, which ResizeOffscreen
  // destroys separately. `opaqueSprites` may stay because it describes source pixels and holds no
  // SDL texture.
  void ClearCaches() {
    for (auto& [k, t] : textures)
      if (t.texture) SDL_DestroyTexture(t.texture);
    textures.clear();
    opaqueUploads.clear();
    uploads.clear();
    ClearBaked();
    ClearGlyphs();
  }
  void ClearGlyphs() {
    for (auto& [k, g] : glyphs)
      if (g.texture) SDL_DestroyTexture(g.texture);
    glyphs.clear();
  }

  // Makes the 1x1 texture that stands in for "no texture" in the triangle path, and finds out
  // whether sliced images can be assembled, which needs a software renderer that supports render
  // targets. It must run for each new renderer, before anything is drawn.
  bool MakeWhite() {
    white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!white) return false;
    SDL_RendererInfo info{};
    softwareTargets = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
                      (info.flags & SDL_RENDERER_TARGETTEXTURE);
    const Uint32 px = 0xFFFFFFFFu;
    SDL_UpdateTexture(white, nullptr, &px, 4);
    SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    return true;
  }

  int OutputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return w;
  }

  int OutputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return h;
  }

  // Returns the SDL texture for a picture, uploading when the picture is new or its version has
  // changed. A null or empty picture gives null, which Quad and Fan draw as a plain fill in the
  // tint colour. Calling it again in the same frame for an unchanged picture costs one lookup.
  SDL_Texture* TextureFor(const std::shared_ptr<media::Texture2D>& tex) {
    if (!tex || tex->empty()) return nullptr;
    auto& slot = textures[tex.get()];
    // An address can be reused after a picture dies, so an equal key is not proof of the same
    // picture; the weak pointer must still lead to this very object.
    const bool sameSource = !slot.source.expired() && slot.source.lock() == tex;
    if (slot.texture && sameSource && slot.version == tex->version()) return slot.texture;
    int w = 0, h = 0;
    if (slot.texture) SDL_QueryTexture(slot.texture, nullptr, nullptr, &w, &h);
    // A new version of the same size reuses the texture and just refreshes its pixels, which suits
    // video. A new source or a new size needs a new texture.
    if (!slot.texture || !sameSource || w != tex->width() || h != tex->height()) {
      if (slot.texture) {
        opaqueUploads.erase(slot.texture);
        uploads.erase(slot.texture);
        // Assembled images are keyed by texture address and upload count. Erasing the count
        // restarts it at 1 for the next texture, which may get the same address, so a kept entry
        // could match a picture it was not made from.
        ClearBaked();
        SDL_DestroyTexture(slot.texture);
      }
      // Streaming: video frames refresh the same texture many times a second.
      slot.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, tex->width(),
                                       tex->height());
      if (!slot.texture) return nullptr;
    }
    // SDL_UpdateTexture reads width * height * 4 bytes, so a shorter buffer would be read past its
    // end; a 4 x 4 picture needs 64 bytes. Source and version are not recorded here, so the upload
    // is tried again at the next use.
    if (tex->pixels().size() < static_cast<std::size_t>(tex->width()) * tex->height() * 4) return nullptr;
    SDL_UpdateTexture(slot.texture, nullptr, tex->pixels().data(), tex->width() * 4);
    // Part of BakeKey: new pixels change the count, so a sliced image assembled from the old
    // pixels is no longer found.
    ++uploads[slot.texture];
    SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
    // Scans the alpha bytes and stops at the first that is not 255. The result lets Blit copy the
    // picture without blending, and has to be redone at each upload because a video or edited
    // picture may change.
    bool opaque = true;
    for (std::size_t a = 3; a < tex->pixels().size() && opaque; a += 4) opaque = tex->pixels()[a] == 255;
    if (opaque) opaqueUploads.insert(slot.texture);
    else opaqueUploads.erase(slot.texture);
    slot.source = tex;
    slot.version = tex->version();
    return slot.texture;
  }

  // Releases what was cached for pictures that no longer exist. Draw calls it after drawing, and
  // also when the frame was skipped. All assembled images are dropped along with a dead source
  // rather than searching for those made from it; those still on screen are assembled again.
  void DropDeadTextures() {
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.source.expired()) {
        opaqueUploads.erase(it->second.texture);
        uploads.erase(it->second.texture);
        ClearBaked();  // some were made from it
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    std::erase_if(opaqueSprites, [](const auto& e) { return e.second.texture.expired(); });
  }

  // A quad given in the element's local space, with texture coordinates (0..1, top-down rows).
  void Quad(const ui::Affine& m, ui::Rect local, float u0, float v0, float u1, float v1, SDL_Texture* tex,
            SDL_Color col) {
    // The flip from y up to y down: a point at y = 100 on a 600-pixel-high output lands on row
    // 500.
    const float H = static_cast<float>(OutputHeight());
    auto vert = [&](float x, float y, float u, float v) {
      const ui::Vector2 p = m.Apply({x, y});
      SDL_Vertex out;
      out.position = {p.x, H - p.y};
      out.color = col;
      out.tex_coord = {u, v};
      return out;
    };
    // Local y is up; texture rows go down, so the top edge takes v0.
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && Blit(m, local, u0, v0, u1, v1, tex, col, H)) return;
    // Corners run top-left, top-right, bottom-right, bottom-left, and the index list splits the
    // quad along the diagonal from the first to the third. Rotated, flipped or skewed quads take
    // this path, as do those Blit declines.
    const std::vector<SDL_Vertex> v = {vert(local.xMin(), local.yMax(), u0, v0), vert(local.xMax(), local.yMax(), u1, v0),
                                       vert(local.xMax(), local.yMin(), u1, v1), vert(local.xMin(), local.yMin(), u0, v1)};
    Triangles(tex ? tex : white, v, {0, 1, 2, 0, 2, 3});
  }

  // Unrotated, unflipped quads go through the rectangle paths, far faster than triangles in software.
  bool Blit(const ui::Affine& m, ui::Rect local, float u0, float v0, float u1, float v1, SDL_Texture* tex,
            SDL_Color col, float H) {
    // Returns true when the quad is dealt with, including when nothing of it is visible, and false
    // to make Quad fall back to triangles. It needs a positive scale on both axes, so that `lo`
    // really is the lower-left corner.
    const ui::Vector2 lo = m.Apply({local.xMin(), local.yMin()}), hi = m.Apply({local.xMax(), local.yMax()});
    // Edges snap to whole pixels, each edge on its own, so cells that share an edge (a sliced image's nine)
    // meet exactly: the software renderer truncates a rect's position and size apart, which left gaps.
    const float ex0 = std::round(lo.x), ex1 = std::round(hi.x), ey0 = std::round(H - hi.y), ey1 = std::round(H - lo.y);
    // Two cells sharing the edge 20.6 both round it to 21, so one ends where the next begins. A
    // quad that rounds to zero width or height draws nothing.
    SDL_FRect dst{ex0, ey0, ex1 - ex0, ey1 - ey0};
    if (dst.w <= 0 || dst.h <= 0) return true;
    if (clipping) {
      const float x0 = std::max(dst.x, clip.x), y0 = std::max(dst.y, clip.y);
      const float x1 = std::min(dst.x + dst.w, clip.x + clip.w), y1 = std::min(dst.y + dst.h, clip.y + clip.h);
      if (x1 <= x0 || y1 <= y0) return true;
      // Texture units per output pixel, taken before dst shrinks. With dst.x = 100, width 200 and
      // u from 0 to 1, fu is 0.005; a clip starting at 150 moves u0 to 0.25, and u1 = 0.25 + 150 *
      // 0.005 = 1. u1 is computed from the u0 already moved, so the order within the statement
      // counts.
      const float fu = (u1 - u0) / dst.w, fv = (v1 - v0) / dst.h;
      u0 += (x0 - dst.x) * fu, u1 = u0 + (x1 - x0) * fu;
      v0 += (y0 - dst.y) * fv, v1 = v0 + (y1 - y0) * fv;
      dst = {x0, y0, x1 - x0, y1 - y0};
    }
    if (!tex || tex == white) {
      // An opaque fill needs no blending: in software that is a plain store instead of a blend per pixel.
      SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, col.a);
      if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_RenderFillRectF(renderer, &dst);
      if (col.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      return true;
    }
    int tw = 0, th = 0;
    if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0) return false;
    // The small offset keeps a product that lands just under a whole texel, through float error,
    // from dropping to the texel before. At least one texel is taken, so a very thin slice still
    // has something to stretch.
    const SDL_Rect src{static_cast<int>(std::floor(u0 * tw + 0.001f)), static_cast<int>(std::floor(v0 * th + 0.001f)),
                       std::max(1, static_cast<int>(std::lround((u1 - u0) * tw))),
                       std::max(1, static_cast<int>(std::lround((v1 - v0) * th)))};
    // Colour and alpha modulation stay on the texture after the copy, so they are set for each
    // draw; otherwise one image would inherit the tint of another that shares its picture.
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    // When neither the tint nor a texel is see-through, blending would give the same pixels for
    // more work. Blend mode also stays on the texture, hence the reset after the copy.
    const bool opaque = col.a == 255 && opaqueUploads.contains(tex);
    if (opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer, tex, &src, &dst);
    if (opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return true;
  }

  // Draws a polygon as a fan around its first point. Texture coordinates follow from where each
  // point lies in `local`, so a partly filled image shows part of its picture instead of squeezing
  // all of it in. Fewer than three points draw nothing.
  void Fan(const ui::Affine& m, const std::vector<ui::Vector2>& pts, ui::Rect local, float u0, float v0, float u1,
           float v1, SDL_Texture* tex, SDL_Color col) {
    if (pts.size() < 3) return;
    const float H = static_cast<float>(OutputHeight());
    std::vector<SDL_Vertex> verts;
    for (const auto& p : pts) {
      const ui::Vector2 w = m.Apply(p);
      const float fu = local.width != 0 ? (p.x - local.xMin()) / local.width : 0;
      const float fv = local.height != 0 ? (local.yMax() - p.y) / local.height : 0;
      SDL_Vertex v;
      v.position = {w.x, H - w.y};
      v.color = col;
      v.tex_coord = {u0 + (u1 - u0) * fu, v0 + (v1 - v0) * fv};
      verts.push_back(v);
    }
    std::vector<int> idx;
    for (std::size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
    Triangles(tex ? tex : white, verts, idx);
  }

  // A Selectable tints the graphic it names as its target, which may sit on the same object or on
  // a child. When the object's own Selectable targets something else, the one found through the
  // parents is still checked.
  ui::Color Tint(ui::Graphic* g) {
    ui::Color c = g->color;
    if (auto* sel = g->gameObject()->GetComponent<ui::Selectable>(); sel && sel->targetGraphic.get() == g)
      c = Multiply(c, sel->CurrentTint());
    else if (auto* parentSel = g->gameObject()->GetComponentInParent<ui::Selectable>();
             parentSel && parentSel->targetGraphic.get() == g)
      c = Multiply(c, parentSel->CurrentTint());
    return c;
  }

  // Works out colour, texture coordinates and aspect fit, then hands over to the method for the
  // image type. Fully transparent images leave before TextureFor, so they cause no upload.
  void DrawImage(ui::Image* img) {
    ui::RectTransform* rt = img->rectTransform();
    ui::Rect local = rt->rect();
    const ui::Affine m = rt->localToWorld();
    const ui::Color tint = Tint(img);
    const SDL_Color col = ToSdl(tint, tint.a * img->GetAlpha() * ui::CanvasGroup::AlphaAt(img->gameObject()));
    if (col.a == 0) return;
    SDL_Texture* tex = nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    float sw = 0, sh = 0;
    if (img->sprite && img->sprite->texture()) {
      tex = TextureFor(img->sprite->texture());
      const auto r = img->sprite->TopDownRect();
      const float tw = static_cast<float>(img->sprite->texture()->width());
      const float th = static_cast<float>(img->sprite->texture()->height());
      u0 = r.x / tw, v0 = r.y / th, u1 = (r.x + r.width) / tw, v1 = (r.y + r.height) / th;
      sw = r.width, sh = r.height;
    }
    if (img->preserveAspect && sw > 0 && sh > 0 && local.width > 0 && local.height > 0) {
      // Fits the sprite inside the rect and centres it. A 100 x 50 sprite wants a ratio of 2; in a
      // 300 x 100 rect the width becomes 200 and x moves in by 50. A rect that is too tall loses
      // height the same way.
      const float want = sw / sh;
      if (local.width / local.height > want) {
        const float w = local.height * want;
        local.x += (local.width - w) / 2, local.width = w;
      } else {
        const float h = local.width / want;
        local.y += (local.height - h) / 2, local.height = h;
      }
    }
    switch (img->type) {
      case ui::Image::Type::Simple:
        // A simple image whose sprite has a border is drawn sliced too, unless it has to keep its
        // aspect.
        if (!img->preserveAspect && img->sprite && !img->sprite->border.empty())
          DrawSliced(img, m, local, u0, v0, u1, v1, sw, sh, tex, col);
        else
          Quad(m, local, u0, v0, u1, v1, tex, col);
        break;
      case ui::Image::Type::Sliced: DrawSliced(img, m, local, u0, v0, u1, v1, sw, sh, tex, col); break;
      case ui::Image::Type::Filled: DrawFilled(img, m, local, u0, v0, u1, v1, tex, col); break;
    }
  }

  // Cuts rect and sprite into a 3 x 3 grid: corners keep their border size, edges stretch one way,
  // the middle both ways. The assembled single picture is used when BakedSlices has one; otherwise
  // the nine cells are drawn one by one.
  void DrawSliced(ui::Image* img, const ui::Affine& m, ui::Rect r, float u0, float v0, float u1, float v1, float sw,
                  float sh, SDL_Texture* tex, SDL_Color col) {
    const ui::Vector4 b = img->SliceBorder();  // left, bottom, right, top in sprite pixels
    if (sw <= 0 || sh <= 0 || (b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0)) {
      Quad(m, r, u0, v0, u1, v1, tex, col);
      return;
    }
    // Borders shrink together when the rect is smaller than they are.
    const float fx = std::min(1.0f, r.width / std::max(1.0f, b.x + b.z));
    // For example, borders of 20 and 20 in a rect 30 wide shrink by 30 / 40 = 0.75 to 15 each. The
    // middle column is then zero wide and the loop skips it.
    const float fy = std::min(1.0f, r.height / std::max(1.0f, b.y + b.w));
    const float xs[4] = {r.xMin(), r.xMin() + b.x * fx, r.xMax() - b.z * fx, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b.y * fy, r.yMax() - b.w * fy, r.yMax()};
    // Cuts in the texture use the unshrunk borders: with u from 0 to 1, a left border of 20 on a
    // sprite 100 wide cuts at 0.2. vs runs from the sprite's bottom to its top, so its values fall
    // while ys rises.
    const float us[4] = {u0, u0 + (u1 - u0) * b.x / sw, u1 - (u1 - u0) * b.z / sw, u1};
    const float vs[4] = {v1, v1 - (v1 - v0) * b.y / sh, v0 + (v1 - v0) * b.w / sh, v0};  // bottom..top
    if (SDL_Texture* baked = BakedSlices(m, tex, xs, ys, us, vs)) {
      Quad(m, r, 0, 0, 1, 1, baked, col);
      return;
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const ui::Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        if (cell.width <= 0 || cell.height <= 0) continue;
        Quad(m, cell, us[i], vs[j + 1], us[i + 1], vs[j], tex, col);
      }
  }

  // In software, stretching the nine cells every frame costs far more than copying one picture of the
  // finished size: a big sliced image is assembled once per size into a texture of its own.
  SDL_Texture* BakedSlices(const ui::Affine& m, SDL_Texture* tex, const float xs[4], const float ys[4],
                           const float us[4], const float vs[4]) {
    // Returns null whenever the caller should draw the nine cells itself: not in software, no
    // picture, under a mask, rotated or flipped, too small to gain from it, or not yet seen at
    // this size in the previous drawn frame.
    if (!softwareTargets || !tex || tex == white || clipping || m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0)
      return nullptr;
    const int dw = static_cast<int>(std::lround((xs[3] - xs[0]) * m.a));
    const int dh = static_cast<int>(std::lround((ys[3] - ys[0]) * m.d));
    if (dw <= 0 || dh <= 0 || dw > 4096 || dh > 4096 || dw * dh < 64 * 64) return nullptr;
    auto q = [](float v) { return static_cast<long>(std::lround(v * 4096)); };
    const BakeKey key{tex, uploads[tex], dw, dh,
                      {q(us[1] - us[0]), q(us[2] - us[0]), q(us[3] - us[0]), q(vs[0] - vs[3]), q(vs[1] - vs[3]),
                       q(vs[2] - vs[3]), q(us[0]), q(vs[3])},
                      {q((xs[1] - xs[0]) / (xs[3] - xs[0])), q((xs[2] - xs[0]) / (xs[3] - xs[0])),
                       q((ys[1] - ys[0]) / (ys[3] - ys[0])), q((ys[2] - ys[0]) / (ys[3] - ys[0]))}};
    if (auto it = baked.find(key); it != baked.end()) return it->second;
    // Traced over drawn frames: the first notes the key in seenNow and gives null, the second
    // finds it in seenBefore and assembles, the third returns the cached picture above. The cap of
    // 256 keeps the set small when many sizes pass through one frame.
    if (seenNow.insert(key).second && seenNow.size() > 256) seenNow.clear();
    if (!seenBefore.contains(key)) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(dw) * dh * 4;
    if (bytes > kBakeBudget / 4) return nullptr;  // one huge image is cheaper stretched than kept
    // There is no eviction of single entries: reaching 128 pictures or going over the byte budget
    // empties the cache, and images still in use are assembled again as they are drawn.
    if (baked.size() >= 128 || bakedBytes + bytes > kBakeBudget) ClearBaked();
    bakedBytes += bytes;
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, dw, dh);
    if (!target) return nullptr;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    // This runs in the middle of a frame, so the render target in use is remembered and put back
    // before returning; otherwise the rest of the frame would be drawn into this picture.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, target);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    // Texels are copied as they are (no blending into the empty target, no tint: that comes at the copy).
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    // The source may still carry the tint of its last draw. It is neutralised here because the
    // finished picture is tinted when Quad copies it; keeping it would tint twice and freeze a
    // colour into the cache.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const float sx = static_cast<float>(dw) / (xs[3] - xs[0]), sy = static_cast<float>(dh) / (ys[3] - ys[0]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const SDL_Rect src{static_cast<int>(std::lround(us[i] * tw)), static_cast<int>(std::lround(vs[j + 1] * th)),
                           static_cast<int>(std::lround((us[i + 1] - us[i]) * tw)),
                           static_cast<int>(std::lround((vs[j] - vs[j + 1]) * th))};
        // Neighbouring cells round the same shared edge, so they meet without gaps. Rows are
        // measured down from ys[3], the top, so the topmost cell (j = 2) starts at y0 = 0.
        const int x0 = static_cast<int>(std::lround((xs[i] - xs[0]) * sx));
        const int x1 = static_cast<int>(std::lround((xs[i + 1] - xs[0]) * sx));
        const int y0 = static_cast<int>(std::lround((ys[3] - ys[j + 1]) * sy));
        const int y1 = static_cast<int>(std::lround((ys[3] - ys[j]) * sy));
        const SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
        if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0) SDL_RenderCopy(renderer, tex, &src, &dst);
      }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer, previous);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
    baked.emplace(key, target);
    return target;
  }

  void ClearBaked() {
    for (auto& [k, t] : baked) SDL_DestroyTexture(t);
    baked.clear();
    bakedBytes = 0;
  }

  // Shows the share `fillAmount` of the image, from an edge or as a turning sector. The texture
  // range is cut by the same share as the rect, so the picture is revealed and not squeezed.
  void DrawFilled(ui::Image* img, const ui::Affine& m, ui::Rect r, float u0, float v0, float u1, float v1,
                  SDL_Texture* tex, SDL_Color col) {
    const float f = std::clamp(img->fillAmount, 0.0f, 1.0f);
    if (f <= 0) return;
    using FM = ui::Image::FillMethod;
    if (img->fillMethod == FM::Horizontal) {
      ui::Rect c = r;
      c.width = r.width * f;
      float cu0 = u0, cu1 = u0 + (u1 - u0) * f;
      // Origin 1 fills from the right. With width 200 and f = 0.25 the strip is 50 wide, ends at
      // xMax and shows u from 0.75 to 1.
      if (img->fillOrigin == 1) c.x = r.xMax() - c.width, cu0 = u1 - (u1 - u0) * f, cu1 = u1;
      Quad(m, c, cu0, v0, cu1, v1, tex, col);
      return;
    }
    if (img->fillMethod == FM::Vertical) {
      ui::Rect c = r;
      c.height = r.height * f;
      float cv0 = v1 - (v1 - v0) * f, cv1 = v1;  // from the bottom
      if (img->fillOrigin == 1) c.y = r.yMax() - c.height, cv0 = v0, cv1 = v0 + (v1 - v0) * f;
      Quad(m, c, u0, cv0, u1, cv1, tex, col);
      return;
    }
    // Radial: a fan from the centre, starting at the origin side, sweeping f of a turn.
    const ui::Vector2 centre = r.center();
    // Angles are in UI space with y up, so they grow anticlockwise from the right and a clockwise
    // fill steps downward. fillOrigin is clamped to index this table.
    const float startDeg[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = startDeg[std::clamp(img->fillOrigin, 0, 3)];
    const float dir = img->fillClockwise ? -1.0f : 1.0f;
    // 64 steps for a full turn and in proportion below that, so half a turn takes 32 and each step
    // stays 360 / 64 = 5.625 degrees. Very small fills still get two.
    const int steps = std::max(2, static_cast<int>(64 * f));
    std::vector<ui::Vector2> pts{centre};
    for (int i = 0; i <= steps; ++i) {
      const float a = (start + dir * 360.0f * f * static_cast<float>(i) / static_cast<float>(steps)) * 3.14159265f / 180.0f;
      const float dx = std::cos(a), dy = std::sin(a);
      // Project the direction onto the rect's border.
      const float tx = std::fabs(dx) > 1e-6f ? (r.width / 2) / std::fabs(dx) : 1e9f;
      const float ty = std::fabs(dy) > 1e-6f ? (r.height / 2) / std::fabs(dy) : 1e9f;
      const float t = std::min(tx, ty);
      pts.push_back({centre.x + dx * t, centre.y + dy * t});
    }
    Fan(m, pts, r, u0, v0, u1, v1, tex, col);
  }

  void DrawRaw(ui::RawImage* raw) {
    ui::RectTransform* rt = raw->rectTransform();
    const ui::Color tint = Tint(raw);
    const SDL_Color col = ToSdl(tint, tint.a * raw->GetAlpha() * ui::CanvasGroup::AlphaAt(raw->gameObject()));
    if (col.a == 0) return;
    SDL_Texture* tex = TextureFor(raw->texture);
    const ui::Rect uv = raw->uvRect;  // lower-left origin, like sprite rects
    // v is turned over because texture rows run downward: a uvRect with y = 0 and height 0.5, the
    // lower half, becomes v from 0.5 to 1.
    Quad(rt->localToWorld(), rt->rect(), uv.x, 1 - (uv.y + uv.height), uv.x + uv.width, 1 - uv.y, tex, col);
  }

  // The size a changing text's glyphs are drawn from: the next step of sqrt(2) at or above `px`, so at most a
  // dozen sizes per glyph however many a tween passes through, each shrunk a little rather than blown up.
  static int SizeStep(int px) {
    // Sizes 17 to 22 all give 23, and 23 to 32 give 32. The tiny subtraction keeps exact powers in
    // place: 16 has log2 * 2 = 8 and must stay on step 8 rather than be pushed to 9 by float
    // error.
    if (px <= 1) return 1;
    const double steps = std::ceil(std::log2(static_cast<double>(px)) * 2.0 - 1e-9);
    return std::max(px, static_cast<int>(std::lround(std::exp2(steps / 2.0))));
  }

  // Looks without creating, so DrawText can prefer an exact glyph that is already there even while
  // the text's scale is changing.
  Glyph* CachedGlyph(char32_t cp, int px, text::FontStyle style) {
    auto it = glyphs.find(std::make_tuple(cp, px, static_cast<int>(style)));
    return it != glyphs.end() && it->second.texture ? &it->second : nullptr;
  }

  // Creates the glyph on a miss. The returned pointer points into the map and lasts until the
  // cache is next emptied, which a later call may do, so use it before asking for another glyph.
  Glyph* GlyphFor(char32_t cp, int px, text::FontStyle style) {
    auto& font = text::Font::Default();
    if (font.generation() != glyphGeneration) {
      ClearGlyphs();
      glyphGeneration = font.generation();
    }
    if (glyphs.size() > 16384) ClearGlyphs();  // many sizes of long texts: start over rather than grow
    const auto key = std::make_tuple(cp, px, static_cast<int>(style));
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second.texture ? &it->second : nullptr;
    Glyph g;
    if (SDL_Surface* s = font.renderGlyph(cp, px, style, &g.offsetX)) {
      g.texture = SDL_CreateTextureFromSurface(renderer, s);
      g.w = s->w, g.h = s->h;
      SDL_FreeSurface(s);
      if (g.texture) SDL_SetTextureBlendMode(g.texture, SDL_BLENDMODE_BLEND);
    }
    // Stored even when rendering failed, so that a character without a bitmap is not rendered
    // again in each frame.
    auto& slot = glyphs[key] = g;
    return slot.texture ? &slot : nullptr;
  }

  void DrawText(ui::TextBase* t) {
    const text::TextLayoutResult& lay = t->layout();
    ui::RectTransform* rt = t->rectTransform();
    const ui::Rect local = rt->rect();
    const ui::Affine m = rt->localToWorld();
    const ui::Vector3 scale = rt->lossyScale();
    const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    if (sx <= 0 || sy <= 0) return;
    const float alpha = t->GetAlpha() * ui::CanvasGroup::AlphaAt(t->gameObject());
    // Recorded for the next drawn frame, which compares it with its own scale to tell whether the
    // text is holding still.
    textScaleNow[t] = sy;
    const auto before = textScaleBefore.find(t);
    const bool held = before == textScaleBefore.end() || before->second == sy;  // new texts start exact
    for (const text::PlacedGlyph& pg : lay.glyphs) {
      if (!pg.visible) continue;
      // Glyph bitmaps at the on-screen pixel size, placed in the text's own space (so rotation, scale and
      // mask clipping apply as to any quad).
      const int px = std::max(1, static_cast<int>(std::lround(pg.size * sy)));
      int drawnPx = px;
      // Exact glyph from the cache first; failing that, a stepped size while the scale is
      // changing, or a newly made exact one when it is steady.
      Glyph* g = CachedGlyph(pg.cp, px, pg.style);
      if (!g && !held) g = GlyphFor(pg.cp, drawnPx = SizeStep(px), pg.style);
      if (!g && held) g = GlyphFor(pg.cp, px, pg.style);
      if (!g) continue;
      standInGlyphs = standInGlyphs || drawnPx != px;
      const float a = pg.color.a * alpha;
      if (a <= 0) continue;
      // A glyph of another size is scaled to this one.
      const float k = static_cast<float>(px) / static_cast<float>(drawnPx);
      const float w = static_cast<float>(g->w) * k / sx, h = static_cast<float>(g->h) * k / sy;
      const float x = local.xMin() + pg.x + static_cast<float>(g->offsetX) * k / sx;
      const float top = local.yMax() - pg.ascentY;
      Quad(m, ui::Rect{x, top - h, w, h}, 0, 0, 1, 1, g->texture, ToSdl(pg.color, a));
    }
  }

  // Draws without comparing signatures or touching `skipped`. ReadFrame uses it to rebuild a
  // window's picture.
  void Frame(ui::Color clearColor) {
    const SDL_Color c = ToSdl(clearColor, clearColor.a);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderClear(renderer);
    DrawAll();
  }

  // A blinking bar after the last character of the focused field's text.
  void DrawCaret(ui::TextBase* t) {
    // Visible in the first half of each second. FrameSignature hashes the same condition, so the
    // blink itself triggers a redraw while nothing else changes.
    if (std::fmod(engine::Time::unscaledTime(), 1.0f) >= 0.5f) return;
    const text::TextLayoutResult& lay = t->layout();
    if (lay.lines.empty()) return;
    ui::RectTransform* rt = t->rectTransform();
    const ui::Rect local = rt->rect();
    const text::LineInfo& last = lay.lines.back();
    // The anchor's remainder by 3 picks left, centre or right. For centred text 80 wide in a rect
    // 200 wide, left is 60 and the bar starts at 60 + 80 + 1 = 141 from the rect's left edge.
    const int col = static_cast<int>(t->anchor()) % 3;
    const float left = col == 0 ? 0 : col == 1 ? (local.width - last.width) / 2 : local.width - last.width;
    float h = last.height > 0 ? last.height : static_cast<float>(t->fontSize);
    const ui::Rect bar{local.xMin() + left + last.width + 1, local.yMax() - last.topY - h, 2, h};
    const ui::Color c = t->color;
    Quad(rt->localToWorld(), bar, 0, 0, 1, 1, nullptr, ToSdl(c, c.a * ui::CanvasGroup::AlphaAt(t->gameObject())));
  }

  // Scans the sprite's part of the picture once and remembers the answer until the picture's
  // version changes. The rect is clamped to the picture, so pixels outside it are never read.
  bool SpriteOpaque(const media::Sprite& sprite) {
    const auto& tex = sprite.texture();
    const auto r = sprite.TopDownRect();
    const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
    const int x1 = static_cast<int>(r.x + r.width), y1 = static_cast<int>(r.y + r.height);
    OpaqueEntry& e = opaqueSprites[{tex.get(), x0, y0, x1, y1}];
    if (e.texture.lock() == tex && e.version == tex->version()) return e.opaque;
    e.texture = tex;
    e.version = tex->version();
    e.opaque = true;
    const auto& px = tex->pixels();
    for (int y = std::max(0, y0); y < std::min(tex->height(), y1) && e.opaque; ++y)
      for (int x = std::max(0, x0); x < std::min(tex->width(), x1); ++x)
        if (px[(static_cast<std::size_t>(y) * tex->width() + x) * 4 + 3] != 255) {
          e.opaque = false;
          break;
        }
    return e.opaque;
  }

  // An image that paints every pixel of the output opaquely: nothing drawn before it can show.
  bool CoversScreen(const ui::DrawItem& item) {
    auto* img = dynamic_cast<ui::Image*>(item.graphic);
    if (!img || !img->IsAlive() || item.clipped) return false;
    if (img->type == ui::Image::Type::Filled && img->fillAmount < 1.0f) return false;
    if (img->sprite && img->preserveAspect) return false;
    if (img->gameObject()->GetComponent<ui::Mask>()) return false;
    const ui::Color tint = Tint(img);
    if (ToSdl(tint, tint.a * img->GetAlpha() * ui::CanvasGroup::AlphaAt(img->gameObject())).a != 255) return false;
    ui::RectTransform* rt = img->rectTransform();
    const ui::Affine m = rt->localToWorld();
    if (m.b != 0 || m.c != 0) return false;  // rotated
    const ui::Rect local = rt->rect();
    // min and max of the two corners are used because a negative scale swaps them.
    const ui::Vector2 p = m.Apply({local.xMin(), local.yMin()}), q = m.Apply({local.xMax(), local.yMax()});
    const float W = static_cast<float>(OutputWidth()), H = static_cast<float>(OutputHeight());
    if (std::min(p.x, q.x) > 0 || std::min(p.y, q.y) > 0 || std::max(p.x, q.x) < W || std::max(p.y, q.y) < H)
      return false;
    return !img->sprite || !img->sprite->texture() || SpriteOpaque(*img->sprite);
  }

  // Counts from the last frame that was really drawn; a skipped frame leaves them as they were.
  std::size_t culled = 0, drawn = 0;
  bool skipUnchanged = true;
  bool skipped = false;      // the last Draw found the frame as it was and drew nothing
  bool forceRedraw = true;   // the window system lost the picture (exposed, resized) or nothing was drawn yet
  std::uint64_t lastSignature = 0;

  // Everything a frame's pixels depend on, folded into one number: when it matches the last drawn frame's,
  // the frame on screen is still right.
  struct Signature {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
      const auto* b = static_cast<const unsigned char*>(p);
      // Each byte is mixed in before the multiplication, so the order of the values matters as
      // well as the values: the same items in another order give another number.
      for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v) {
      // Hashes the object's own bytes. A pointer adds its address and not what it points to, which
      // is why picture versions are added next to texture pointers and a text's string goes
      // through std::hash first.
      Bytes(&v, sizeof v);
    }
  };

  // Must cover whatever the draw methods read: an input that affects pixels but is left out would
  // let a changed frame be skipped. When a new property is drawn, add it here too. Items before
  // `first` are hidden and so are left out.
  std::uint64_t FrameSignature(const std::vector<ui::DrawItem>& list, std::size_t first, ui::Color clear) {
    Signature sig;
    sig.Add(OutputWidth());
    sig.Add(OutputHeight());
    sig.Add(ToSdl(clear, clear.a));
    for (std::size_t n = first; n < list.size(); ++n) {
      const ui::DrawItem& item = list[n];
      ui::Graphic* g = item.graphic;
      if (!g->IsAlive()) continue;
      sig.Add(g);
      // DrawList leaves out graphics whose mask hides them, so switching that state has to change
      // the number.
      if (auto* mask = g->gameObject()->GetComponent<ui::Mask>()) sig.Add(mask->enabled() && !mask->showMaskGraphic);
      sig.Add(item.clipped);
      if (item.clipped) sig.Add(item.clip);
      ui::RectTransform* rt = g->rectTransform();
      sig.Add(rt->localToWorld());
      sig.Add(rt->rect());
      const ui::Color tint = Tint(g);
      sig.Add(ToSdl(tint, tint.a * g->GetAlpha() * ui::CanvasGroup::AlphaAt(g->gameObject())));
      if (auto* img = dynamic_cast<ui::Image*>(g)) {
        sig.Add(img->type), sig.Add(img->fillMethod), sig.Add(img->fillOrigin), sig.Add(img->fillAmount);
        sig.Add(img->fillClockwise), sig.Add(img->preserveAspect), sig.Add(img->SliceBorder());
        sig.Add(img->sprite.get());
        if (img->sprite) {
          sig.Add(img->sprite->rect());
          sig.Add(img->sprite->border);
          sig.Add(img->sprite->texture().get());
          if (img->sprite->texture()) sig.Add(img->sprite->texture()->version());
        }
      } else if (auto* raw = dynamic_cast<ui::RawImage*>(g)) {
        sig.Add(raw->texture.get());
        if (raw->texture) sig.Add(raw->texture->version());
        sig.Add(raw->uvRect);
      } else if (auto* txt = dynamic_cast<ui::TextBase*>(g)) {
        sig.Add(std::hash<std::string>{}(txt->text));
        const text::TextLayoutResult& lay = txt->layout();
        sig.Add(lay.effectiveSize), sig.Add(lay.glyphs.size()), sig.Add(lay.totalHeight), sig.Add(lay.maxLineWidth);
        sig.Add(txt->anchor());
        sig.Add(text::Font::Default().generation());
        if (ui::InputField* f = ui::EventSystem::focusedField(); f && f->textComponent.get() == txt)
          sig.Add(std::fmod(engine::Time::unscaledTime(), 1.0f) < 0.5f);  // the caret's blink
      }
    }
    return sig.h;
  }

  // Draws the frame unless it is the one already drawn (`skipped` then).
  void DrawFrame(ui::Color clear) {
    const std::vector<ui::DrawItem> list = ui::FullDrawList();
    // Start at the last full-screen opaque image: what lies under it is never seen.
    std::size_t first = list.size();
    while (first > 0 && !CoversScreen(list[first - 1])) --first;
    // The loop stops with `first` one past the covering image, and this steps back onto it so it
    // is drawn. In a list of three where item 1 covers the screen, the loop ends at 2 and drawing
    // starts at 1. With no covering image `first` is already 0.
    if (first > 0) --first;
    const std::uint64_t signature = FrameSignature(list, first, clear);
    // On a match nothing is cleared or drawn, and Present sees `skipped` and keeps the picture
    // already shown. lastSignature is updated just for drawn frames, so the comparison is with
    // what is on screen.
    skipped = skipUnchanged && !forceRedraw && signature == lastSignature;
    if (skipped) return;
    lastSignature = signature;
    forceRedraw = false;
    const SDL_Color c = ToSdl(clear, clear.a);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderClear(renderer);
    DrawList(list, first);
    // Stand-in glyphs are replaced by exact ones once the text holds still, even if nothing else changes.
    forceRedraw = standInGlyphs;
  }

  void DrawAll() {
    const std::vector<ui::DrawItem> list = ui::FullDrawList();
    std::size_t first = list.size();
    while (first > 0 && !CoversScreen(list[first - 1])) --first;
    if (first > 0) --first;
    DrawList(list, first);
  }

  // Draws the items back to front from `first`, setting the mask state for each and choosing the
  // method by the graphic's type.
  void DrawList(const std::vector<ui::DrawItem>& list, std::size_t first) {
    culled = first;
    drawn = 0;
    // Swap, then clear: what the last drawn frame noted becomes "before", and "now" starts empty.
    // Skipped frames do not come here, so "before" means the last drawn frame, not the last turn
    // of the loop.
    seenBefore.swap(seenNow);
    seenNow.clear();
    textScaleBefore.swap(textScaleNow);
    textScaleNow.clear();
    standInGlyphs = false;
    for (std::size_t n = first; n < list.size(); ++n) {
      const ui::DrawItem& item = list[n];
      ui::Graphic* g = item.graphic;
      if (!g->IsAlive()) continue;
      if (auto* mask = g->gameObject()->GetComponent<ui::Mask>(); mask && mask->enabled() && !mask->showMaskGraphic)
        continue;
      clipping = item.clipped;
      if (clipping) {
        const float H = static_cast<float>(OutputHeight());
        // The clip rect's origin becomes its top-left corner: on an output 600 high, a clip from y
        // = 100 to y = 300 starts at row 300. An empty clip hides the item, so it is passed over.
        clip = {item.clip.xMin(), H - item.clip.yMax(), item.clip.width, item.clip.height};
        if (clip.w <= 0 || clip.h <= 0) continue;
      }
      ++drawn;
      if (auto* img = dynamic_cast<ui::Image*>(g)) {
        DrawImage(img);
      } else if (auto* raw = dynamic_cast<ui::RawImage*>(g)) {
        DrawRaw(raw);
      } else if (auto* txt = dynamic_cast<ui::TextBase*>(g)) {
        DrawText(txt);
        // The caret is drawn right after its text, under the same mask.
        if (ui::InputField* f = ui::EventSystem::focusedField(); f && f->textComponent.get() == txt) DrawCaret(txt);
      }
    }
    clipping = false;
  }
};

namespace {
// The renderer driving the frame loop, not owned. Uninstall, which the destructor also runs,
// clears it if it still points to that renderer.
Renderer* g_installed = nullptr;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// The frame hooks capture `this`, so they have to be removed before impl_ goes away.
Renderer::~Renderer() { Uninstall(); }

Renderer* Renderer::Installed() { return g_installed; }

// Layout is brought up to date first so that the picture shows the current UI. Without an
// installed renderer a temporary offscreen one of the screen's size draws the frame and is
// destroyed on return.
bool CaptureScreenToPng(const std::string& path, std::string* error) {
  ui::LayoutSystem::ForceUpdate();
  if (Renderer* r = Renderer::Installed()) {
    r->Draw();
    return r->SavePNG(path, error);
  }
  auto off = Renderer::CreateOffscreen(ui::Screen::width(), ui::Screen::height(), error);
  if (!off) return false;
  off->Draw();
  return off->SavePNG(path, error);
}

namespace {

void (*gDisplayLost)() = nullptr;

// Xlib's handler for a broken connection; Xlib would call exit() after it, running static destructors
// while the frame loop is mid-frame.
int OnXConnectionBroken(void*) {
  // _exit ends the process without running static destructors or atexit handlers, so whatever must
  // still be saved or reported has to happen in the handler.
  if (gDisplayLost) gDisplayLost();
  _exit(1);
}

// SDL loads Xlib itself; take its IO error hook from the copy already loaded, so the game links no X library.
void WatchXConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string(driver) != "x11") return;
  // RTLD_NOLOAD gives a handle only if the library is already in the process, and null otherwise,
  // so this never loads it.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  using Handler = int (*)(void*);
  if (auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetIOErrorHandler"))) set(&OnXConnectionBroken);
  dlclose(x11);  // NOLOAD took a reference of its own; SDL's stays
}

}  // namespace

// The pointer is read when the connection breaks, so it may be set before or after the window is
// created. Null means the process simply exits.
void Renderer::SetDisplayLostHandler(void (*handler)()) { gDisplayLost = handler; }

// On failure it returns null with the reason in *error when given; destroying the partly built
// renderer frees what had been made. The SDL message is copied into *error before that clean-up
// runs.
std::unique_ptr<Renderer> Renderer::CreateWindow(const std::string& title, int width, int height, std::string* error) {
  std::unique_ptr<Renderer> r(new Renderer());
  Impl& i = *r->impl_;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("cannot start video: ") + SDL_GetError();
    return nullptr;
  }
  i.videoInit = true;
  i.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!i.window) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // Tries an accelerated renderer that waits for vertical sync, then falls back to software, where
  // image assembly may come into use.
  i.renderer = SDL_CreateRenderer(i.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!i.renderer) i.renderer = SDL_CreateRenderer(i.window, -1, SDL_RENDERER_SOFTWARE);
  if (!i.renderer || !i.MakeWhite()) {
    if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(i.renderer, SDL_BLENDMODE_BLEND);
  SDL_StartTextInput();
  WatchXConnection();
  ui::Screen::SetSize(r->width(), r->height());
  return r;
}

// Draws into a memory surface and opens no window. Sizes below 1 are raised to 1. Like
// CreateWindow it sets the shared UI screen size, so the layout follows the renderer created last.
std::unique_ptr<Renderer> Renderer::CreateOffscreen(int width, int height, std::string* error) {
  std::unique_ptr<Renderer> r(new Renderer());
  Impl& i = *r->impl_;
  i.surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!i.surface) {
    if (error) *error = std::string("cannot create a surface: ") + SDL_GetError();
    return nullptr;
  }
  i.renderer = SDL_CreateSoftwareRenderer(i.surface);
  if (!i.renderer || !i.MakeWhite()) {
    if (error) *error = std::string("cannot create a software renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(i.renderer, SDL_BLENDMODE_BLEND);
  ui::Screen::SetSize(r->width(), r->height());
  return r;
}

// Does nothing for a window renderer, which has no surface. A software renderer is bound to its
// surface, so both are replaced, and the textures belonging to the old renderer have to go first.
void Renderer::ResizeOffscreen(int width, int height) {
  Impl& i = *impl_;
  if (!i.surface) return;
  i.ClearCaches();
  SDL_DestroyTexture(i.white);
  // Cleared at once so that the destructor does not free it a second time if no new renderer can
  // be made.
  i.white = nullptr;
  SDL_DestroyRenderer(i.renderer);
  SDL_FreeSurface(i.surface);
  i.surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGBA32);
  i.renderer = i.surface ? SDL_CreateSoftwareRenderer(i.surface) : nullptr;
  if (i.renderer) {
    i.MakeWhite();
    SDL_SetRenderDrawBlendMode(i.renderer, SDL_BLENDMODE_BLEND);
  }
  ui::Screen::SetSize(this->width(), this->height());
}

int Renderer::width() const {
  int w = 0, h = 0;
  if (impl_->renderer) SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  return w;
}

int Renderer::height() const {
  int w = 0, h = 0;
  if (impl_->renderer) SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  return h;
}

// Calling it again while installed has no effect. Events are pumped at the start of the frame so
// that the UI can react to them before the same frame is rendered.
void Renderer::Install() {
  if (!impl_->hooks.empty()) return;
  g_installed = this;
  ui::LayoutSystem::EnsureInstalled();
  impl_->hooks.push_back(engine::AddFrameHook(engine::Phase::Start, [this] {
    if (!PumpEvents()) engine::Quit();
  }));
  impl_->hooks.push_back(engine::AddFrameHook(engine::Phase::Render, [this] {
    Draw();
    Present();
  }));
}

void Renderer::Uninstall() {
  for (engine::HookId id : impl_->hooks) engine::RemoveFrameHook(id);
  impl_->hooks.clear();
  // Another renderer may have been installed since, and its registration must survive this call.
  if (g_installed == this) g_installed = nullptr;
}

// Moves waiting SDL events into the UI's input queue. Returns false once closing was requested,
// which makes the installed hook quit the loop; an offscreen renderer has no events and always
// returns true.
bool Renderer::PumpEvents() {
  if (!impl_->window) return true;
  const int H = height();
  auto at = [&](int x, int y) {
    // Window coordinates can differ from output pixels on high-density displays.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    // For example, with an 800 x 600 window backed by 1600 x 1200 pixels, a click at (100, 50)
    // becomes (200, 1200 - 100) = (200, 1100), measured from the bottom left as the UI expects.
    const float kx = ww > 0 ? static_cast<float>(width()) / static_cast<float>(ww) : 1.0f;
    const float ky = wh > 0 ? static_cast<float>(H) / static_cast<float>(wh) : 1.0f;
    return ui::Vector2{static_cast<float>(x) * kx, static_cast<float>(H) - static_cast<float>(y) * ky};
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: closeRequested_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          ui::Screen::SetSize(width(), height());
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
        if (e.window.event != SDL_WINDOWEVENT_CLOSE) impl_->forceRedraw = true;  // exposed, resized, shown...
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Button numbers for the UI: 0 is left, 1 is right, and any other button is 2.
        ui::Input::QueuePointerDown(at(e.button.x, e.button.y), e.button.button == SDL_BUTTON_LEFT ? 0
                                                                : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
        break;
      case SDL_MOUSEBUTTONUP:
        ui::Input::QueuePointerUp(at(e.button.x, e.button.y), e.button.button == SDL_BUTTON_LEFT ? 0
                                                              : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
        break;
      case SDL_MOUSEMOTION: ui::Input::QueuePointerMove(at(e.motion.x, e.motion.y)); break;
      case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        // The scroll is queued with the pointer's position, which is asked for here, so that the
        // UI can tell what lies under it.
        SDL_GetMouseState(&mx, &my);
        ui::Input::QueueScroll(at(mx, my), {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
        break;
      }
      case SDL_KEYDOWN:
        if (ui::Key k = KeyOf(e.key.keysym.sym); k != ui::Key::None) ui::Input::QueueKeyDown(k);
        break;
      case SDL_KEYUP:
        if (ui::Key k = KeyOf(e.key.keysym.sym); k != ui::Key::None) ui::Input::QueueKeyUp(k);
        break;
      case SDL_TEXTINPUT: ui::Input::QueueText(e.text.text); break;
      default: break;
    }
  }
  return !closeRequested_;
}

// Draws the current UI without showing it; Present does that for a window. Textures of dead
// pictures are released after drawing, even if the frame was skipped.
void Renderer::Draw() {
  Impl& i = *impl_;
  if (!i.renderer) return;
  const int w = width(), h = height();
  if (w != ui::Screen::width() || h != ui::Screen::height()) {
    // A resize re-scales the canvases before this frame is drawn.
    ui::Screen::SetSize(w, h);
    ui::LayoutSystem::ForceUpdate();
  }
  i.DrawFrame(clearColor);
  i.DropDeadTextures();
}

void Renderer::SetSkipUnchanged(bool on) { impl_->skipUnchanged = on; }
bool Renderer::lastFrameSkipped() const { return impl_->skipped; }

std::size_t Renderer::drawnCount() const { return impl_->drawn; }
std::size_t Renderer::culledCount() const { return impl_->culled; }
std::size_t Renderer::assembledCount() const { return impl_->baked.size(); }

// Leaves out the entries kept for glyphs that gave no bitmap.
std::size_t Renderer::glyphTextureCount() const {
  return static_cast<std::size_t>(std::count_if(impl_->glyphs.begin(), impl_->glyphs.end(),
                                                [](const auto& g) { return g.second.texture != nullptr; }));
}

void Renderer::Present() {
  if (impl_->window && impl_->renderer && !impl_->skipped) SDL_RenderPresent(impl_->renderer);
}

// Returns a copy of the current frame, or null when there is nothing to read. An offscreen
// renderer is read as it stands, so Draw has to come first; a window is drawn again here,
// regardless of whether the last frame was skipped.
std::shared_ptr<media::Texture2D> Renderer::ReadFrame() const {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return nullptr;
  // A window's buffer is undefined after it was presented: draw the same frame again first.
  if (impl_->window) impl_->Frame(clearColor);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) return nullptr;
  return std::make_shared<media::Texture2D>(w, h, std::move(px));
}

// Reads one pixel counted from the top left, without redrawing. Positions outside the output give
// a default Color32.
media::Color32 Renderer::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
  SDL_Rect r{x, y, 1, 1};
  std::uint8_t px[4] = {0, 0, 0, 0};
  SDL_RenderReadPixels(impl_->renderer, &r, SDL_PIXELFORMAT_RGBA32, px, 4);
  return {px[0], px[1], px[2], px[3]};
}

bool Renderer::SavePNG(const std::string& path, std::string* error) const {
  auto frame = ReadFrame();
  if (!frame) {
    if (error) *error = std::string("cannot read the frame: ") + SDL_GetError();
    return false;
  }
  std::string why;
  if (media::SavePng(*frame, path, &why)) return true;
  if (error) *error = why;
  return false;
}

}  // namespace render
