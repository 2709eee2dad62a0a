/*
 * Paints a region of one RGBA8 texture into another on the CPU. The region's four corners, scaled
 * and rotated about the pivot, bound the target rectangle to visit; each pixel centre in it is
 * then mapped back into the region, where four neighbouring texels are mixed and blended over what
 * the target holds. Mixing is done on premultiplied colour, while both textures store straight
 * alpha, so the result is divided by its alpha before it is written. Every early return comes
 * before the first pixel is written.
 */
#include "engine/render/TexturePaint.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Colour already multiplied by alpha, so averaging weighs each texel by its opacity. Halfway
// between opaque red and transparent white the mix is r 0.5, g 0, a 0.5, which is still pure red
// once divided by alpha.
struct Premul {
  float r = 0, g = 0, b = 0, a = 0;
};

// One source pixel of the region, premultiplied; transparent outside it.
inline Premul Fetch(const uint8_t* px, int stride, int x0, int y0, int w, int h, int x, int y) {
  if (x < 0 || y < 0 || x >= w || y >= h) return {};
  // x and y count from the region's corner, and stride is in pixels, not bytes; the final * 4
  // turns the pixel index into bytes.
  const uint8_t* p = px + (size_t(y0 + y) * size_t(stride) + size_t(x0 + x)) * 4;
  const float a = p[3] * (1.0f / 255.0f);
  const float k = a * (1.0f / 255.0f);
  return {p[0] * k, p[1] * k, p[2] * k, a};
}

}  // namespace

PixelRect StampTexture(Texture& target, const Texture& source, Vec4 sourceRect, Vec2 pivot, const StampDef& def) {
  // Each pixel is read and written in one pass, so a shared texture would feed already stamped
  // pixels back in as source.
  if (&target == &source) return {};
  if (target.format() != TextureFormat::RGBA8 || source.format() != TextureFormat::RGBA8) return {};  // colour only
  if (sourceRect.z <= 0.0f || sourceRect.w <= 0.0f)
    sourceRect = Vec4(0.0f, 0.0f, float(source.width()), float(source.height()));
  // The region in whole pixels, inside the source picture.
  const int rx = std::clamp(int(std::floor(sourceRect.x)), 0, source.width());
  const int ry = std::clamp(int(std::floor(sourceRect.y)), 0, source.height());
  // The size is clamped after the origin, so a region running over the edge is cut: width 64 with
  // rx 40 and a requested 32 leaves rw 24. The pivot is then a fraction of the cut region.
  const int rw = std::clamp(int(std::lround(sourceRect.z)), 0, source.width() - rx);
  const int rh = std::clamp(int(std::lround(sourceRect.w)), 0, source.height() - ry);
  if (rw <= 0 || rh <= 0) return {};
  const float sx = def.scale.x, sy = def.scale.y;
  // Both scales become divisors below. Negative ones pass and mirror the picture.
  if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) < 1e-6f || std::fabs(sy) < 1e-6f) return {};
  if (!std::isfinite(def.center.x) || !std::isfinite(def.center.y) || !std::isfinite(def.rotation)) return {};

  const float c = std::cos(def.rotation * kDeg2Rad), s = std::sin(def.rotation * kDeg2Rad);
  const Vec2 pivotPx(pivot.x * float(rw), pivot.y * float(rh));
  // The region's corners in the target give the rectangle to visit.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (int corner = 0; corner < 4; ++corner) {
    const Vec2 local((corner & 1 ? float(rw) : 0.0f) - pivotPx.x, (corner & 2 ? float(rh) : 0.0f) - pivotPx.y);
    const Vec2 scaled(local.x * sx, local.y * sy);
    const Vec2 d(def.center.x + c * scaled.x - s * scaled.y, def.center.y + s * scaled.x + c * scaled.y);
    minX = std::min(minX, d.x);
    minY = std::min(minY, d.y);
    maxX = std::max(maxX, d.x);
    maxY = std::max(maxY, d.y);
  }
  const int x0 = std::max(0, int(std::floor(minX))), y0 = std::max(0, int(std::floor(minY)));
  const int x1 = std::min(target.width() - 1, int(std::ceil(maxX))),
            y1 = std::min(target.height() - 1, int(std::ceil(maxY)));
  if (x0 > x1 || y0 > y1) return {};
  uint8_t* dst = target.EditRect(x0, y0, x1, y1);
  if (!dst) return {};

  const uint8_t* src = source.pixels();
  const int stride = source.width();
  const float tr = def.tint.r, tg = def.tint.g, tb = def.tint.b, ta = Clamp01(def.tint.a);
  // Source coordinates (pixel centres at +0.5) of a target pixel centre: the inverse of
  // rotate-then-scale, stepped along each row.
  const float dux = c / sx, dvx = -s / sy;
  for (int y = y0; y <= y1; ++y) {
    const float py = float(y) + 0.5f - def.center.y;
    float px = float(x0) + 0.5f - def.center.x;
    // The -0.5 puts whole u on texel centres. With no rotation, scale 1, rw 4, pivot 0.5 and
    // centre 10, pixel x 8 gives px -1.5 and u 0.
    float u = (c * px + s * py) / sx + pivotPx.x - 0.5f;
    float v = (-s * px + c * py) / sy + pivotPx.y - 0.5f;
    uint8_t* row = dst + (size_t(y) * size_t(target.width()) + size_t(x0)) * 4;
    for (int x = x0; x <= x1; ++x, u += dux, v += dvx, row += 4) {
      // Between -1 and 0, and between rw - 1 and rw, some neighbours still lie inside the region,
      // so its border fades out; beyond that all four are transparent.
      if (u <= -1.0f || v <= -1.0f || u >= float(rw) || v >= float(rh)) continue;
      const float fu = std::floor(u), fv = std::floor(v);
      const int iu = int(fu), iv = int(fv);
      const float au = u - fu, av = v - fv;
      const Premul p00 = Fetch(src, stride, rx, ry, rw, rh, iu, iv);
      const Premul p10 = Fetch(src, stride, rx, ry, rw, rh, iu + 1, iv);
      const Premul p01 = Fetch(src, stride, rx, ry, rw, rh, iu, iv + 1);
      const Premul p11 = Fetch(src, stride, rx, ry, rw, rh, iu + 1, iv + 1);
      const float w00 = (1 - au) * (1 - av), w10 = au * (1 - av), w01 = (1 - au) * av, w11 = au * av;
      const float sa = (p00.a * w00 + p10.a * w10 + p01.a * w01 + p11.a * w11) * ta;
      // Below half of one 8-bit alpha step there is nothing worth writing; this also keeps oa
      // above zero.
      if (sa <= 1.0f / 512.0f) continue;
      const float sr = (p00.r * w00 + p10.r * w10 + p01.r * w01 + p11.r * w11) * tr * ta;
      const float sg = (p00.g * w00 + p10.g * w10 + p01.g * w01 + p11.g * w11) * tg * ta;
      const float sb = (p00.b * w00 + p10.b * w10 + p01.b * w01 + p11.b * w11) * tb * ta;
      // Straight-alpha source-over.
      const float da = row[3] * (1.0f / 255.0f), keep = da * (1.0f - sa);
      const float oa = sa + keep;
      const float inv = oa > 0.0f ? 1.0f / oa : 0.0f;
      const float k = keep * (1.0f / 255.0f);
      // Half-opaque red over opaque blue gives oa 1 and red and blue 128 each. Over a transparent
      // pixel keep is 0 and inv 2, so red returns to 255.
      auto out = [&](float premul, uint8_t d) {
        return uint8_t(std::clamp((premul + d * k) * inv * 255.0f + 0.5f, 0.0f, 255.0f));
      };
      row[0] = out(sr, row[0]);
      row[1] = out(sg, row[1]);
      row[2] = out(sb, row[2]);
      row[3] = uint8_t(std::clamp(oa * 255.0f + 0.5f, 0.0f, 255.0f));
    }
  }
  // The clipped bounding box, which for a rotated stamp also holds pixels that were left as they
  // were.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

PixelRect StampSprite(Texture& target, const Sprite& sprite, const StampDef& def) {
  if (!sprite.texture) return {};
  return StampTexture(target, *sprite.texture, sprite.rect, sprite.pivot, def);
}

}  // namespace engine
