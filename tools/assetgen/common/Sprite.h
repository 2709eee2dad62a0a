// The sprite writer most recipes share: a shade function sampled 2 x 2 times a pixel
// (premultiplied while averaging), written as NAME.webp (tools/assetgen/common/Webp.h) with NAME.json beside it.
//
//   assetgen::WriteSprite(ctx, "dice_felt", 256, 256, 64, [](float x, float y, int w, int h) {
//     return assetgen::Hex(0x2E6B4F);  // x, y in pixels from the bottom-left corner (y up)
//   });
#pragma once
#include <functional>
#include <string>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/common/Draw.h"

namespace assetgen {

// Straight-alpha colour at the sample point (x, y) of a w x h sprite: pixels from the
// bottom-left corner, y up.
using SpriteShade = std::function<Rgba(float x, float y, int w, int h)>;

// The pivot is (0.5, pivotY) in the sprite's 0..1 square; `ppu` is its pixels per unit.
void WriteSprite(const Context& ctx, const std::string& name, int w, int h, float ppu, const SpriteShade& shade,
                 float pivotY = 0.5f);

}  // namespace assetgen
