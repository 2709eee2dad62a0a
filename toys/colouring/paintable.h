// paintable: the colouring toy. A finger paints brush strokes on a sheet of paper lying
// in a tray; up to three sprinkles of glitter (in the colour chosen in the colour window)
// rain down on it. Glitter that lands on the paper sticks and sparkles, glitter that
// lands on the tray's rim stays loose until the third shake in a row of four, glitter
// that misses the tray falls away. The shell's reset button clears strokes and glitter;
// a hint asks for the first stroke.
//
// Strokes are stamps of the brush template's sprite into the paper's paint layer
// (a texture over the tray); the positions of successive frames of one drag are joined by
// stamps a quarter of the brush apart, so a fast stroke has no gaps. Each painting frame
// uploads only the rectangle its stamps touched. Stuck glitter is stamped once into a
// second layer; falling and loose pieces are drawn into a third layer only while any of
// them moves.
//
// Scene fields: Brush (templates with a SpriteRenderer: its sprite and colour are the
// stroke), BrushSize, glitter (template whose first child's SpriteRenderer is the flake),
// glitMat ("_BaseColor" is the first glitter colour), uiCanvas, drawText, glitterBtn,
// glitBtn (shows the glitter colour, as does the "Swatch" child of every glitter
// button), colorPalette (holds the ColorPicker), tray (the
// object that shakes), paintLayer / glitterLayer / fallingLayer (SpriteRenderers under
// the tray), sparkles (parent of the twinkle sprites), paintMin / paintMax (the paper,
// tray-local; strict bounds), trayMin / trayMax (the rim's outer edge), fieldMin /
// fieldMax (where a sprinkle starts), layerSize and pixelsPerUnit, brushSound.
#pragma once
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/TexturePaint.h"
#include "toys/colouring/Glitter.h"

namespace engine {
class AudioSource;
class SpriteRenderer;
class Material;
namespace ui {
class Button;
class Image;
}  // namespace ui
}  // namespace engine

class paintable : public engine::Component {
  ENGINE_COMPONENT(paintable)

 public:
  static engine::Ref<paintable> instance;
  static int i;  // the brush template in use

  // Glitter field: 45 rows of 61 pieces.
  static constexpr int kRows = 45, kColumns = 61;
  static constexpr int kMaxSprinkles = 3;
  static constexpr float kSprinkleHeight = 6.5f;

  int shakeCount = 0;
  std::vector<engine::Ref<engine::GameObject>> Brush;
  float BrushSize = 0.4f;
  engine::Ref<engine::GameObject> glitter;
  engine::Ref<engine::GameObject> uiCanvas;
  engine::Ref<engine::GameObject> drawText;
  bool onBoarding = false;
  int glitterCount = 0;
  std::vector<engine::Ref<engine::ui::Button>> glitterBtn;
  engine::Ref<engine::ui::Button> shakeBtn;  // plays the shake (PlayAnimation)
  engine::Ref<engine::GameObject> colorPalette;
  bool colorInit = false;
  bool UIOpen = false;
  engine::MaterialAsset glitMat;
  engine::Ref<engine::ui::Image> glitBtn;
  engine::Ref<engine::GameObject> tray;
  engine::Ref<engine::SpriteRenderer> paintLayer, glitterLayer, fallingLayer;
  engine::Ref<engine::GameObject> sparkles;
  engine::Ref<engine::AudioSource> brushSound;
  engine::Vec2 paintMin{-2.0f, -2.7f}, paintMax{2.0f, 2.7f};
  engine::Vec2 trayMin{-2.4f, -3.1f}, trayMax{2.4f, 3.1f};
  engine::Vec2 fieldMin{-2.43f, -3.32f}, fieldMax{2.43f, 3.32f};
  engine::Vec2 layerSize{5.4f, 7.2f};
  float pixelsPerUnit = 128.0f;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnPaletteClicked();
  void SetColor(engine::Color currentColor);
  void ColorFinished(engine::Color finishedColor);
  void GlitterSprinkle();
  void PlayAnimation();
  void Bluecolour();
  void Reset();

  // Paints at a world point as a held finger does (true when it was on the paper).
  bool PaintAt(engine::Vec2 world);
  // The colour the next sprinkle uses.
  engine::Color glitterColour() const { return glitterColour_; }
  const std::vector<Glitter>& pieces() const { return pieces_; }
  int stuckCount() const { return static_cast<int>(stuck_.size()); }
  int strokeCount() const { return strokes_; }
  const engine::TexturePtr& paintTexture() const { return paintTex_; }
  const engine::TexturePtr& glitterTexture() const { return glitterTex_; }
  // Tray-local world point to layer pixel.
  engine::Vec2 ToPixel(engine::Vec2 local) const;
  bool OnPaper(engine::Vec2 local) const;

 private:
  engine::Vec2 TrayOrigin() const;
  void FitCamera();
  void MakeLayer(engine::SpriteRenderer* r, engine::TexturePtr& tex, const char* name);
  void StampBrush(engine::Vec2 local);
  void StepGlitter(float dt);
  void DrawMoving();
  void StickPiece(const Glitter& g);
  void UpdateSparkles(float dt);
  void UpdateShake(float dt);
  void SetGlitterButtons(bool on);
  void ShowGlitterColour();

  engine::TexturePtr paintTex_, glitterTex_, fallingTex_;
  engine::SpritePtr paintSprite_, glitterSprite_, fallingSprite_;
  std::vector<Glitter> pieces_;      // falling and loose pieces
  std::vector<engine::Vec2> stuck_;  // where stuck pieces lie (for the sparkles)
  std::vector<engine::GameObject*> twinkles_;
  std::vector<float> twinkleAge_;
  std::vector<std::size_t> twinkleAt_;
  engine::Color glitterColour_{1.0f};
  engine::Color brushColour_{0.2f, 0.4f, 0.9f, 1.0f};
  engine::Vec2 lastStroke_{0.0f};
  bool stroking_ = false;
  bool movingDrawn_ = false;  // the falling layer shows something
  int strokes_ = 0;
  float shakeTime_ = -1.0f;
  engine::Vec3 trayRest_{0.0f};
};
