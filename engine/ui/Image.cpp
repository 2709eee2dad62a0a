/*
 * Meshes a rectangle as a plain or aspect-fitted quad, a nine-patch, a cropped strip or a radial
 * fan. BuildGeometry chooses the shape, while texture() separately picks the sprite, then the soft
 * disc, then a round disc, so the UVs of one have to suit the picture returned by the other.
 * Panels without a sprite get their round or soft edges by stretching generated discs, which are
 * shared by all images. Vertices are white because the graphic's colour is multiplied in when it
 * is submitted.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/render/Sprite.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Image);

namespace {

// Must stay in ascending order, since DiscFor takes the first entry that is large enough.
constexpr int kRoundSizes[] = {8, 16, 32, 64, 128};  // disc radii in texels
constexpr int kSoftRadius = 64;

TexturePtr MakeDisc(int radius, bool soft) {
  int n = radius * 2;
  auto tex = Texture::Create(n, n, Color(1, 1, 1, 0));
  tex->name = soft ? "ui-soft-disc" : "ui-disc-" + std::to_string(radius);
  std::vector<uint32_t> px(static_cast<size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distances run from texel centres, which keeps the disc symmetric: at radius 8 the outer
      // columns lie at -7.5 and +7.5.
      float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
      float d = std::sqrt(dx * dx + dy * dy);
      float a;
      if (soft) {
        float t = std::clamp(d / radius, 0.0f, 1.0f);
        // Halfway out, t = 0.5 gives 0.5 here and 0.25 after the squaring below.
        a = 1.0f - t * t * (3.0f - 2.0f * t);  // smooth falloff from the centre to the rim
        a *= a;
      } else {
        a = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);  // one texel of edge coverage
      }
      // Colour stays white even where alpha is 0, so filtering across the edge brings in no dark
      // fringe.
      px[static_cast<size_t>(y) * n + x] = 0x00ffffffu | (static_cast<uint32_t>(std::lround(a * 255.0f)) << 24);
    }
  tex->SetPixels32(0, 0, n, n, px.data());
  return tex;
}

// Picks the smallest disc at least as large as the on-screen radius, so it is normally scaled
// down: 20 takes the 32 disc, and anything above 128 uses the 128 one. The soft disc has one size
// and ignores the radius.
const Texture* DiscFor(float screenRadius, bool soft) {
  // Process-lifetime textures, never destroyed (see FontLibrary::Get).
  static TexturePtr* discs = new TexturePtr[std::size(kRoundSizes)];
  static TexturePtr& softDisc = *new TexturePtr;
  if (soft) {
    if (!softDisc) softDisc = MakeDisc(kSoftRadius, true);
    return softDisc.get();
  }
  size_t pick = std::size(kRoundSizes) - 1;
  for (size_t i = 0; i < std::size(kRoundSizes); ++i)
    if (kRoundSizes[i] >= screenRadius) {
      pick = i;
      break;
    }
  if (!discs[pick]) discs[pick] = MakeDisc(kRoundSizes[pick], false);
  return discs[pick].get();
}

// The point where a ray from the centre at `angle` (radians, 0 = +x, counter-clockwise)
// leaves the rectangle.
Vec2 RectPerimeterPoint(const Rect& r, float angle) {
  Vec2 c = r.center();
  Vec2 d(std::cos(angle), std::sin(angle));
  float hx = r.width * 0.5f, hy = r.height * 0.5f;
  // Distance along the ray to the left or right side; the nearer of the two hits wins. For a 40 by
  // 20 rectangle at angle 0, tx is 20 and ty is 1e30, giving the middle of the right side.
  float tx = std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e30f;
  float ty = std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e30f;
  return c + d * std::min(tx, ty);
}

}  // namespace

const Texture* RoundTexture(bool soft) { return DiscFor(64.0f, soft); }

void Image::Visit(FieldVisitor& v) {
  // Also marks the geometry dirty, which covers the fields below that are written without their
  // setters.
  VisitGraphic(v);
  v.Field("sprite", sprite_);
  int t = static_cast<int>(type_);
  v.EnumField("type", t, {"Simple", "Sliced", "Filled"});
  type_ = static_cast<ImageType>(std::clamp(t, 0, 2));
  int m = static_cast<int>(fillMethod_);
  v.EnumField("fillMethod", m, {"Horizontal", "Vertical", "Radial360"});
  fillMethod_ = static_cast<FillMethod>(std::clamp(m, 0, 2));
  v.Field("fillOrigin", fillOrigin);
  v.Field("fillAmount", fillAmount_);
  fillAmount_ = Clamp01(fillAmount_);
  v.Field("fillClockwise", fillClockwise);
  v.Field("preserveAspect", preserveAspect);
  v.Field("cornerRadius", cornerRadius_);
  v.Field("softness", softness_);
  v.Field("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
}

void Image::Dump(DumpSink& sink) const {
  sink.Set("sprite", std::string_view(sprite_.name));
  DumpColor(sink);
}

void Image::SetSprite(std::string_view name) {
  AssetKind kind;
  std::string_view bare;
  // Only a sprite reference loses its prefix; other text is looked up unchanged.
  if (ParseAssetRef(name, kind, bare) && kind == AssetKind::Sprite) name = bare;
  sprite_.name = std::string(name);
  sprite_.id = name.empty() ? 0 : FindSprite(name);
  SetGeometryDirty();
}

void Image::SetSprite(const SpriteAsset& s) {
  sprite_ = s;
  SetGeometryDirty();
}

void Image::SetSpriteId(uint32_t id) {
  const Sprite* s = SpriteById(id);
  // An unknown id clears the name as well, so the two never describe different sprites.
  sprite_.id = s ? id : 0;
  sprite_.name = s ? s->name : std::string();
  SetGeometryDirty();
}

const Sprite* Image::spriteData() const { return sprite_.id ? SpriteById(sprite_.id) : nullptr; }

void Image::SetFillAmount(float f) {
  // NaN and both infinities become 0, so positive infinity empties the image instead of filling
  // it.
  f = std::isfinite(f) ? Clamp01(f) : 0.0f;
  if (f != fillAmount_) {
    fillAmount_ = f;
    SetGeometryDirty();
  }
}

const Texture* Image::texture() const {
  if (const Sprite* s = spriteData()) return s->texture.get();
  if (softness_ > 0.0f) return DiscFor(0.0f, true);
  // The radius is converted to screen pixels: 12 units at scale 2 need 24 and get the 32 disc. The
  // UVs are fractions of the disc, so a change of size needs no new mesh.
  if (cornerRadius_ > 0.0f) return DiscFor(cornerRadius_ * ScreenScale(), false);
  return nullptr;
}

void Image::BuildGeometry(MeshBuilder& mb) {
  // UpdateGeometry has just run the layout, so the cached rectangle is current.
  Rect r = rectTransform()->cachedRect();
  if (r.width <= 0.0f || r.height <= 0.0f) return;
  const Color white(1.0f);
  const Sprite* s = spriteData();
  if (!s || !s->texture) {
    if (cornerRadius_ > 0.0f || softness_ > 0.0f) {
      float b = std::max(0.0f, cornerRadius_) + std::max(0.0f, softness_);
      // UV borders of one half make each corner a quarter of the disc, while the middle strips
      // stretch its centre lines.
      BuildSliced(mb, r, Vec4(0, 0, 1, 1), Vec4(b), Vec4(0.5f));
    } else {
      mb.Quad(r.min(), r.max(), Vec4(0, 0, 1, 1), white);
    }
    return;
  }
  Vec4 uv = s->uvRect();
  if (type_ == ImageType::Sliced && s->sliced()) {
    // Converts border texels to units: a sprite with 200 pixels per unit gives 0.5, so a 20 texel
    // border is 10 units wide. The lower limits prevent division by zero.
    float unitsPerPixel = (100.0f / std::max(s->pixelsPerUnit, 1e-3f)) / std::max(pixelsPerUnitMultiplier, 1e-3f);
    float tw = static_cast<float>(s->texture->width()), th = static_cast<float>(s->texture->height());
    Vec4 borderUv(s->border.x / tw, s->border.y / th, s->border.z / tw, s->border.w / th);
    BuildSliced(mb, r, uv, s->border * unitsPerPixel, borderUv);
    return;
  }
  if (type_ == ImageType::Filled) {
    BuildFilled(mb, r, uv);
    return;
  }
  if (preserveAspect && s->rect.z > 0 && s->rect.w > 0) {
    float aspect = s->rect.z / s->rect.w;
    Vec2 size = r.size();
    // A square sprite in a 200 by 100 rectangle has its width cut to 100 and is centred.
    if (size.x / size.y > aspect)
      size.x = size.y * aspect;
    else
      size.y = size.x / aspect;
    Vec2 c = r.center();
    mb.Quad(c - size * 0.5f, c + size * 0.5f, uv, white);
    return;
  }
  mb.Quad(r.min(), r.max(), uv, white);
}

void Image::BuildSliced(MeshBuilder& mb, const Rect& r, Vec4 uv, Vec4 b, Vec4 bUv) {
  // Borders larger than the rectangle shrink together so the corners still meet.
  float sx = (b.x + b.z) > r.width ? r.width / (b.x + b.z) : 1.0f;
  float sy = (b.y + b.w) > r.height ? r.height / (b.y + b.w) : 1.0f;
  // Only the positions shrink, not the UV cuts, so a squeezed corner still shows its whole
  // picture. Borders of 30 and 30 in a height of 40 become 20 and 20, and the empty middle row is
  // skipped below.
  b.x *= sx;
  b.z *= sx;
  b.y *= sy;
  b.w *= sy;
  float xs[4] = {r.x, r.x + b.x, r.x + r.width - b.z, r.x + r.width};
  float ys[4] = {r.y, r.y + b.y, r.y + r.height - b.w, r.y + r.height};
  float us[4] = {uv.x, uv.x + bUv.x, uv.z - bUv.z, uv.z};
  float vs[4] = {uv.y, uv.y + bUv.y, uv.w - bUv.w, uv.w};
  const Color white(1.0f);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) continue;
      mb.Quad(Vec2(xs[i], ys[j]), Vec2(xs[i + 1], ys[j + 1]), Vec4(us[i], vs[j], us[i + 1], vs[j + 1]), white);
    }
}

void Image::BuildFilled(MeshBuilder& mb, const Rect& r, Vec4 uv) {
  const Color white(1.0f);
  float f = fillAmount_;
  if (f <= 0.0f) return;
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    // Position and UV are cropped by the same fraction, so the picture is revealed rather than
    // squeezed. At 0.25 a strip from 0 to 200 covers 0 to 50 from the left, or 150 to 200 from the
    // right.
    int axis = fillMethod_ == FillMethod::Horizontal ? 0 : 1;
    Vec2 lo = r.min(), hi = r.max();
    Vec2 ulo(uv.x, uv.y), uhi(uv.z, uv.w);
    if (fillOrigin == 1) {  // from the right / top
      lo[axis] = hi[axis] - (hi[axis] - lo[axis]) * f;
      ulo[axis] = uhi[axis] - (uhi[axis] - ulo[axis]) * f;
    } else {
      hi[axis] = lo[axis] + (hi[axis] - lo[axis]) * f;
      uhi[axis] = ulo[axis] + (uhi[axis] - ulo[axis]) * f;
    }
    mb.Quad(lo, hi, Vec4(ulo.x, ulo.y, uhi.x, uhi.y), white);
    return;
  }
  // Radial: a fan from the centre, starting at the origin side, sweeping f of a turn.
  static constexpr float kStart[4] = {-kPi / 2, 0.0f, kPi / 2, kPi};  // bottom, right, top, left
  float start = kStart[std::clamp(fillOrigin, 0, 3)];
  float sweep = 2.0f * kPi * f * (fillClockwise ? -1.0f : 1.0f);
  auto uvAt = [&](Vec2 p) {
    return Vec2(uv.x + (uv.z - uv.x) * (p.x - r.x) / r.width, uv.y + (uv.w - uv.y) * (p.y - r.y) / r.height);
  };
  Vec2 c = r.center();
  uint16_t centre = mb.Vertex(c, uvAt(c), white);
  // A full turn has 64 steps and a quarter has 16; even a sliver gets two.
  int steps = std::max(2, static_cast<int>(std::ceil(64.0f * f)));
  uint16_t prev = 0;
  for (int k = 0; k <= steps; ++k) {
    float a = start + sweep * static_cast<float>(k) / static_cast<float>(steps);
    Vec2 p = RectPerimeterPoint(r, a);
    uint16_t idx = mb.Vertex(p, uvAt(p), white);
    if (k > 0) {
      // A clockwise sweep visits the rim in reverse, so swapping the last two indices keeps the
      // winding the same.
      if (fillClockwise)
        mb.Triangle(centre, idx, prev);
      else
        mb.Triangle(centre, prev, idx);
    }
    prev = idx;
  }
}

}  // namespace engine::ui
