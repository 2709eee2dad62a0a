/*
 * Binds the canvas's texture to this renderer's material once. Awake tries first and each OnEnable
 * tries again, until canvas, texture, renderer and material are all present.
 */
#include "toys/tile_drawing/TilePattern.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "toys/tile_drawing/Drawable.h"

ENGINE_REGISTER_COMPONENT(TilePattern);

void TilePattern::Visit(engine::FieldVisitor& v) { v.Field("repeats", repeats); }

void TilePattern::Awake() { Bind(); }
void TilePattern::OnEnable() { Bind(); }

void TilePattern::Bind() {
  if (bound_) return;
  Drawable* canvas = Drawable::instance.get();
  auto* mr = gameObject()->GetComponent<engine::MeshRenderer>();
  if (!canvas || !canvas->drawable_texture() || !mr) return;  // the canvas may wake after this object
  engine::MaterialPtr m = mr->material();
  if (!m) {
    engine::LogError("TilePattern '", gameObject()->Path(), "': no material; the pattern is not shown");
    return;
  }
  // A count of 0 or less is treated as 1; 3 gives scale (3, 3) with no offset, so nine copies.
  const float k = static_cast<float>(std::max(repeats, 1));
  m->SetMainTexture(canvas->drawable_texture());
  m->SetVector("_BaseMap_ST", engine::Vec4(k, k, 0.0f, 0.0f));
  bound_ = true;
}
