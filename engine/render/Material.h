// Material: a shader and its named properties (colours, floats, vectors, textures).
//
//   auto mat = engine::Material::Create(engine::ShaderKind::Lit);
//   mat->SetColor("_BaseColor", engine::Color(1, 0, 0, 1));
//   mat->SetTexture("_BaseMap", texture);
//   renderer->sharedMaterial();   // the shared material: editing it changes every user
//   renderer->material();         // this renderer's own copy, made on first use
//
// Shaders and the properties they read (anything else is stored and ignored):
//   Unlit    _BaseColor, _BaseMap (alias _MainTex), _BaseMap_ST (tiling xy, offset zw)
//   Lit      + _Smoothness (0..1 specular), _EmissionColor
//   any mesh shader: _Sway (wind bending, per unit of height squared; 0 = still)
//   Sprite   _BaseColor, the sprite's texture, vertex colour
//   Neon     _BaseColor, _EmissionColor, _GlowStrength: emissive, feeds bloom
//   Water    _BaseColor, _BaseMap, _WavePosition (uv xy), _WaveTime, _WaveLimit, _WaveSpeed,
//            _WaveScale (the surface's size in world units, xy; rings are round in it),
//            _CausticStrength (0 = none: a slowly moving net of light)
//   Line     _BaseColor x vertex colour (_TintOnly 1: _BaseColor alone), _BaseMap stretched along
//            the line, edges feathered
//   Particle _BaseColor x vertex colour, soft round point
// Every mesh shader also reads _BendAmplitude (0 = none), _BendWaves, _BendSpeed (radians a
// second) and _BendPivot (local y, default 0.3): a swimming sway of a mesh whose head is at
// local +y, behind the pivot (see Shaders.h).
// A texture property whose shader reads the main texture under another name (say
// "Texture2D_BEABFA07" for a sheet) is bound through SetMainTextureName.
//
// Scene files refer to materials as "material:NAME": ASSETS/materials/NAME.json, e.g.
//   {"shader": "lit", "_BaseColor": "#FF8040", "_Smoothness": 0.4, "_BaseMap": "sprite:paper",
//    "transparent": false, "renderQueue": 2000}
// loaded once; every scene reference shares that material.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

enum class ShaderKind : uint8_t { Unlit, Lit, Sprite, Neon, Water, Line, Particle };
const char* ShaderKindName(ShaderKind k);
bool ParseShaderKind(std::string_view name, ShaderKind& out);

enum class BlendMode : uint8_t { Opaque, Alpha, Additive };

class Material;
using MaterialPtr = std::shared_ptr<Material>;

class Material {
 public:
  static MaterialPtr Create(ShaderKind shader = ShaderKind::Lit);
  MaterialPtr Clone() const;  // an independent copy (renderer instance materials)

  ShaderKind shader() const { return shader_; }
  void SetShader(ShaderKind s) {
    shader_ = s;
    Touch();
  }

  void SetColor(std::string_view name, const Color& c);
  void SetFloat(std::string_view name, float f);
  void SetVector(std::string_view name, const Vec4& v);
  void SetTexture(std::string_view name, TexturePtr t);  // nullptr clears it
  Color GetColor(std::string_view name) const;           // white when missing
  float GetFloat(std::string_view name) const;           // 0 when missing
  Vec4 GetVector(std::string_view name) const;           // zero when missing
  TexturePtr GetTexture(std::string_view name) const;    // nullptr when missing
  bool HasProperty(std::string_view name) const;

  // The shader's main colour and texture ("_BaseColor", "_BaseMap" unless renamed).
  Color color() const { return GetColor("_BaseColor"); }
  void SetColor(const Color& c) { SetColor("_BaseColor", c); }
  TexturePtr mainTexture() const;
  void SetMainTexture(TexturePtr t);
  void SetMainTextureName(std::string name) {
    mainTextureName_ = std::move(name);
    Touch();
  }

  BlendMode blend = BlendMode::Opaque;
  int renderQueue = 2000;  // < 2500 opaque pass, else transparent pass, ascending
  bool doubleSided = false;
  std::string name;

  uint32_t version() const { return version_; }
  uint32_t assetId = 0;                  // id in the material table (0 = not yet registered)
  uint64_t uid() const { return uid_; }  // unique per material object (batch key)

  struct Property {
    std::string name;
    enum class Type : uint8_t { Color, Float, Vector, Texture } type;
    Vec4 value;
    TexturePtr texture;
  };
  const std::vector<Property>& properties() const { return props_; }

  Material();

 private:
  Property* Find(std::string_view name);
  const Property* Find(std::string_view name) const;
  Property& Upsert(std::string_view name, Property::Type type);
  void Touch() { ++version_; }

  ShaderKind shader_ = ShaderKind::Lit;
  std::vector<Property> props_;
  std::string mainTextureName_ = "_BaseMap";
  uint32_t version_ = 1;
  uint64_t uid_;
};

// Materials known by name (files under ASSETS/materials, or registered at run time).
uint32_t FindMaterial(std::string_view name);  // 0 + log when missing
MaterialPtr MaterialById(uint32_t id);
uint32_t RegisterMaterial(MaterialPtr m);  // named: kept for the run
// The table id of a run-time material (registered weakly on first use) so that scene
// copies of a renderer keep pointing at it; 0 for nullptr.
uint32_t MaterialIdOf(const MaterialPtr& m);

}  // namespace engine
