/*
 * Runs the colouring toy: the pointer paints dabs on the paper, and sprinkled glitter falls,
 * sticks or is shaken off. Update drives it once a frame, first painting, then the tray's shake,
 * the glitter and the glints, and last the visibility of the two glitter layers. Paint and stuck
 * glitter are stamped once into textures that persist, while pieces still falling or loose are
 * redrawn into a third. Positions are relative to the tray's centre and pass through ToPixel to
 * reach a texture. Awake must have made the layers before anything can be stamped.
 */
#include "toys/colouring/paintable.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "shell/ButtonClickScript.h"
#include "shell/ToyKit.h"
#include "shell/UI_Btn_Manager.h"

ENGINE_REGISTER_COMPONENT(paintable);

engine::Ref<paintable> paintable::instance;
int paintable::i = 0;

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kPaletteTitle = "Choose the cube's color!";
constexpr int kTwinkles = 28;
constexpr float kTwinkleLife = 0.7f;
constexpr float kShakeSeconds = 0.6f;
constexpr float kFlakeSize = 0.075f;  // world units across a flake lying flat

// Null when the object, its renderer or its sprite is absent; callers then draw a plain shape
// instead.
const engine::Sprite* SpriteOf(const engine::GameObject* obj) {
  const auto* r = obj ? obj->GetComponent<engine::SpriteRenderer>() : nullptr;
  return r ? r->sprite() : nullptr;
}

// The flake's look sits on the first child of the glitter object, not on the object itself.
engine::SpriteRenderer* FlakeRenderer(engine::GameObject* glitter) {
  if (!glitter || glitter->transform().childCount() == 0) return nullptr;
  engine::GameObject* flake = glitter->transform().GetChild(0)->gameObject();
  return flake ? flake->GetComponent<engine::SpriteRenderer>() : nullptr;
}

Color Clamped(Color c) { return glm::clamp(c, Color(0.0f), Color(1.0f)); }

}  // namespace

void paintable::Visit(engine::FieldVisitor& v) {
  v.Field("shakeCount", shakeCount);
  v.Field("Brush", Brush);
  v.Field("BrushSize", BrushSize);
  v.Field("glitter", glitter);
  v.Field("uiCanvas", uiCanvas);
  v.Field("drawText", drawText);
  v.Field("glitterBtn", glitterBtn);
  v.Field("shakeBtn", shakeBtn);
  v.Field("colorPalette", colorPalette);
  v.Field("glitMat", glitMat);
  v.Field("glitBtn", glitBtn);
  v.Field("tray", tray);
  v.Field("paintLayer", paintLayer);
  v.Field("glitterLayer", glitterLayer);
  v.Field("fallingLayer", fallingLayer);
  v.Field("sparkles", sparkles);
  v.Field("brushSound", brushSound);
  v.Field("paintMin", paintMin);
  v.Field("paintMax", paintMax);
  v.Field("trayMin", trayMin);
  v.Field("trayMax", trayMax);
  v.Field("fieldMin", fieldMin);
  v.Field("fieldMax", fieldMax);
  v.Field("layerSize", layerSize);
  v.Field("pixelsPerUnit", pixelsPerUnit);
}

void paintable::Awake() {
  // An instance that fails to claim the slot stops here, so it makes no layers and does not take
  // over the button callbacks.
  if (!toykit::ClaimInstance(instance, this)) return;
  engine::MaterialPtr base = glitMat ? engine::MaterialById(glitMat.id) : nullptr;
  glitterColour_ = base ? Clamped(base->GetColor("_BaseColor")) : Color(0.91f, 0.72f, 0.29f, 1.0f);
  ShowGlitterColour();
  // The callbacks hold a Ref and look it up when clicked, so a click after this component is
  // destroyed does nothing.
  engine::Ref<paintable> self(this);
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (paintable* p = self.get()) p->OnPaletteClicked();
  });
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (paintable* p = self.get()) p->Reset();
  });
  // The brush index is static and outlives the component, so it is set back here. BrushSize is
  // also overwritten, whatever value the field held before.
  i = 0;
  BrushSize = 0.1f;
  FitCamera();
  // Written as !(x > 0) so that NaN is rejected along with zero and negative values. The fallback
  // of 5.4 x 7.2 units at 128 px gives textures of 691 x 922 px.
  if (!(pixelsPerUnit > 0.0f) || !(layerSize.x > 0.0f) || !(layerSize.y > 0.0f) ||
      layerSize.x * pixelsPerUnit > 4096.0f || layerSize.y * pixelsPerUnit > 4096.0f) {
    toykit::CheckField(*this, false, "layerSize", "is not a usable size", "layers of 5.4 x 7.2 at 128 px a unit");
    layerSize = Vec2(5.4f, 7.2f), pixelsPerUnit = 128.0f;
  }
  MakeLayer(paintLayer.get(), paintTex_, "colouring paint");
  MakeLayer(glitterLayer.get(), glitterTex_, "colouring glitter");
  MakeLayer(fallingLayer.get(), fallingTex_, "colouring falling glitter");
  // Room for as many pieces as glitterCount allows before it returns to zero, which happens only
  // in Reset, where both lists are cleared too. Neither list has to grow in the middle of play.
  pieces_.reserve(static_cast<size_t>(kRows * kColumns * kMaxSprinkles));
  stuck_.reserve(static_cast<size_t>(kRows * kColumns * kMaxSprinkles));
  // The resting place is taken before any shake, because UpdateShake adds its offset to it and
  // returns the tray to it.
  if (tray) trayRest_ = tray->transform().localPosition();
}

void paintable::OnDestroy() { toykit::ReleaseInstance(instance, this); }

void paintable::Start() {
  toykit::RequireNotEmpty(*this, Brush, "Brush", "strokes use a plain blue dab");
  toykit::RequireRef(*this, glitter, "glitter", "glitter flakes are plain squares");
  toykit::RequireRef(*this, tray, "tray", "the tray does not shake");
  toykit::RequireRef(*this, paintLayer, "paintLayer", "strokes are not shown");
  toykit::RequireNotEmpty(*this, glitterBtn, "glitterBtn", "glitter cannot be sprinkled from the controls");
  toykit::RequireRef(*this, colorPalette, "colorPalette", "the glitter colour cannot be changed");
  engine::Ref<paintable> self(this);
  for (auto& ref : glitterBtn)
    if (engine::ui::Button* b = ref.get())
      b->onClick.AddListener([self] {
        if (paintable* p = self.get()) p->GlitterSprinkle();
      });
  if (engine::ui::Button* b = shakeBtn.get())
    b->onClick.AddListener([self] {
      if (paintable* p = self.get()) p->PlayAnimation();
    });
  // At most kTwinkles children are used as glints, and they start hidden. Their ages start at
  // zero, so the first update with stuck glitter gives each one a piece at once.
  if (engine::GameObject* parent = sparkles.get())
    for (size_t k = 0; k < parent->transform().childCount() && k < size_t(kTwinkles); ++k) {
      engine::GameObject* t = parent->transform().GetChild(k)->gameObject();
      t->SetActive(false);
      twinkles_.push_back(t);
    }
  twinkleAge_.assign(twinkles_.size(), 0.0f);
  twinkleAt_.assign(twinkles_.size(), 0);
  Bluecolour();
}

void paintable::FitCamera() {
  // The tray fills the width with a small margin and sits between the overlay's band at
  // the top and the toy's controls at the bottom.
  engine::Camera* cam = engine::Camera::main(world());
  const auto& screen = world().screen();
  if (!cam || screen.width <= 0 || screen.height <= 0) return;
  const float aspect = float(screen.width) / float(screen.height);
  const float needW = (trayMax.x - trayMin.x) + 0.5f, needH = (trayMax.y - trayMin.y) + 0.3f;
  const float bandTop = 0.14f, bandBottom = 0.29f;  // fractions of the screen height
  const float size = std::max(needW / 2.0f / aspect, needH / (1.0f - bandTop - bandBottom) / 2.0f);
  cam->orthographicSize = size;
  const float mid = bandBottom + (1.0f - bandTop - bandBottom) / 2.0f;  // the tray's centre, from the bottom
  const Vec3 p = cam->transform().position();
  const Vec2 trayAt = tray ? Vec2(tray->transform().position()) : Vec2(0.0f);
  // The free band's centre is at 0.575 of the screen height, so the camera moves below the tray by
  // 0.075 of the visible height, and the tray appears that much above the middle. At size 5.70
  // this is about 0.86 units.
  cam->transform().SetPosition(Vec3(trayAt.x, trayAt.y - (mid - 0.5f) * 2.0f * size, p.z));
}

// Gives a renderer a fully transparent texture of its own to stamp into. Without a renderer the
// texture stays null, which is why the drawing code tests the texture first.
void paintable::MakeLayer(engine::SpriteRenderer* r, engine::TexturePtr& tex, const char* name) {
  if (!r) return;
  const int w = std::max(1, int(std::lround(layerSize.x * pixelsPerUnit)));
  const int h = std::max(1, int(std::lround(layerSize.y * pixelsPerUnit)));
  tex = engine::Texture::Create(w, h, Color(0.0f));
  tex->name = name;
  engine::SpritePtr s = engine::CreateSprite(tex, engine::Vec4(0.0f), Vec2(0.5f), pixelsPerUnit, name);
  r->SetSprite(s);
  // The renderer is compared with the three layer fields to find which member keeps the new
  // sprite.
  if (r == paintLayer.get()) paintSprite_ = s;
  if (r == glitterLayer.get()) glitterSprite_ = s;
  if (r == fallingLayer.get()) fallingSprite_ = s;
}

Vec2 paintable::TrayOrigin() const { return tray ? Vec2(tray->transform().position()) : Vec2(0.0f); }

// The tray's centre maps to the middle of the texture: with a layer of 5.4 x 7.2 at 128 px a unit,
// (0, 0) becomes (345.6, 460.8).
Vec2 paintable::ToPixel(Vec2 local) const { return (local + layerSize * 0.5f) * pixelsPerUnit; }

bool paintable::OnPaper(Vec2 p) const {
  // Strict bounds: the border itself is not paper.
  return p.x > paintMin.x && p.x < paintMax.x && p.y > paintMin.y && p.y < paintMax.y;
}

// Selects the first brush and takes its renderer's colour as the paint colour. With no brush or no
// renderer, the previous colour stays.
void paintable::Bluecolour() {
  i = 0;
  if (!Brush.empty())
    if (const auto* r = Brush[0] ? Brush[0]->GetComponent<engine::SpriteRenderer>() : nullptr) brushColour_ = r->color;
}

void paintable::Update() {
  const bool playing = toykit::StartPlaying();
  if (engine::GameObject* ui = uiCanvas.get())
    if (!ui->activeSelf() && playing) ui->SetActive(true);
  if (engine::GameObject* hint = drawText.get()) {
    // The hint appears once, on the first frame of play; onBoarding keeps it from returning after
    // PaintAt has hidden it.
    if (!playing)
      hint->SetActive(false);
    else if (!onBoarding) {
      onBoarding = true;
      hint->SetActive(true);
    }
  }
  engine::Input& in = world().input();
  const float dt = world().time().deltaTime;
  bool painted = false;
  if (playing && !UIOpen && in.GetMouseButton()) {
    // A drag that starts on the toy's controls does not paint.
    if (in.GetMouseButtonDown()) stroking_ = !in.IsPointerOverUI();
    engine::Camera* cam = engine::Camera::main(world());
    if (stroking_ && cam) {
      const Vec2 s = in.mousePosition();
      // The depth passed is the distance from the camera to the plane z = 0: a camera at z = -10
      // passes 10.
      const Vec3 w = cam->ScreenToWorldPoint(Vec3(s.x, s.y, -cam->transform().position().z));
      painted = PaintAt(Vec2(w.x, w.y));
    }
  } else {
    stroking_ = false;
  }
  // NaN means there is no earlier point to join. Without this, the next stroke would be linked to
  // the end of the last one by a straight line.
  if (!painted) lastStroke_ = Vec2(std::nanf(""));
  if (engine::AudioSource* a = brushSound.get()) {
    // The sound starts with the first dab and goes on while a held stroke strays off the paper; it
    // stops once the stroke itself has ended.
    if (painted && !a->isPlaying()) a->Play();
    if (!painted && !stroking_ && a->isPlaying()) a->Stop();
  }
  // The shake runs before the glitter, so StepGlitter sees whether it is still going, and the
  // glitter before the glints, so a piece that sticks now can be picked in the same frame. The
  // layer switches below use the values these calls leave behind.
  UpdateShake(dt);
  StepGlitter(dt);
  UpdateSparkles(dt);
  // Empty layers are not drawn (each covers most of the screen).
  if (engine::SpriteRenderer* r = fallingLayer.get())
    if (r->enabled() != movingDrawn_) r->SetEnabled(movingDrawn_);
  // Being enabled while there is no stuck glitter, or disabled while there is some, is the wrong
  // state, so equality here means a switch is due.
  if (engine::SpriteRenderer* r = glitterLayer.get())
    if (r->enabled() == stuck_.empty()) r->SetEnabled(!stuck_.empty());
}

// Stamps a dab at the point and fills the gap from the previous one, so a fast drag leaves a line
// and not separate dots. Returns false off the paper, which also breaks the line, so coming back
// in does not draw across the part that was skipped.
bool paintable::PaintAt(Vec2 worldPoint) {
  const Vec2 p = worldPoint - TrayOrigin();
  if (!OnPaper(p)) {
    lastStroke_ = Vec2(std::nanf(""));
    return false;
  }
  // Dabs are spaced by 0.8 of BrushSize. At 0.1 the step is 0.08, so a move of 0.5 gives n = 6
  // dabs between the ends, 0.071 apart. The floor of 0.01 keeps the division sound for a tiny
  // brush, and the cap of 400 bounds the work of one frame.
  const float step = std::max(0.01f, BrushSize * 0.8f);
  if (std::isfinite(lastStroke_.x)) {
    const float d = glm::distance(lastStroke_, p);
    const int n = std::min(400, int(d / step));
    // Starts at 1 because the previous point is already stamped, and divides by n + 1 because the
    // new point gets its own dab below.
    for (int k = 1; k <= n; ++k) StampBrush(lastStroke_ + (p - lastStroke_) * (float(k) / float(n + 1)));
  }
  StampBrush(p);
  lastStroke_ = p;
  ++strokes_;
  if (engine::GameObject* hint = drawText.get()) hint->SetActive(false);
  return true;
}

void paintable::StampBrush(Vec2 local) {
  if (!paintTex_) return;
  // The index wraps round the list, so it can never point past the last brush.
  const engine::Sprite* dab = Brush.empty() ? nullptr : SpriteOf(Brush[static_cast<size_t>(i) % Brush.size()].get());
  engine::StampDef def;
  def.center = ToPixel(local);
  def.tint = brushColour_;
  // A dab is BrushSize * 3.2 units across.
  if (dab && dab->rect.z > 0) {
    // Scale is the wanted width in pixels over the sprite's own width: 0.1 * 3.2 * 128 = 40.96 px,
    // so a 64 px dab is drawn at 0.64.
    const float k = BrushSize * 3.2f * pixelsPerUnit / dab->rect.z;
    def.scale = Vec2(k);
    // A new random turn for each dab keeps the sprite's streaks from repeating along the stroke.
    def.rotation = float(world().random().Range(0, 360));
    engine::StampSprite(*paintTex_, *dab, def);
  } else {
    // No brush sprite: a plain square dab of the same size.
    const int r = std::max(1, int(BrushSize * 1.6f * pixelsPerUnit));
    const int cx = int(def.center.x), cy = int(def.center.y);
    // The loops are cut to the texture's edges, since a dab near the border can reach beyond them.
    for (int y = std::max(0, cy - r); y <= std::min(paintTex_->height() - 1, cy + r); ++y)
      for (int x = std::max(0, cx - r); x <= std::min(paintTex_->width() - 1, cx + r); ++x)
        paintTex_->SetPixel32(x, y, engine::PackRGBA8(brushColour_));
  }
}

// Opens the palette, or closes it if it is open. UIOpen stops Update from painting in the
// meantime, and the overlay's reset entry is switched off until the palette closes.
void paintable::OnPaletteClicked() {
  engine::GameObject* palette = colorPalette.get();
  UI_Btn_Manager* overlay = UI_Btn_Manager::Instance.get();
  if (palette && palette->activeSelf()) {
    palette->SetActive(false);
    UIOpen = false;
    if (overlay) overlay->TurnOnOff("reset", true);
    return;
  }
  if (!palette) return;
  // The picker is given its title, start colour and callbacks on the first opening only; later
  // openings just show the palette again.
  if (!colorInit) {
    engine::ui::ColorPicker* picker = palette->GetComponentInChildren<engine::ui::ColorPicker>(true);
    if (!picker) picker = engine::ui::ColorPicker::Find(world());
    engine::Ref<paintable> self(this);
    if (picker)
      picker->Open(
          glitterColour_, kPaletteTitle,
          [self](Color c) {
            if (paintable* p = self.get()) p->SetColor(c);
          },
          [self](Color c) {
            if (paintable* p = self.get()) p->ColorFinished(c);
          },
          false);
    colorInit = true;
  }
  palette->SetActive(true);
  UIOpen = true;
  // Ends a stroke in progress, so a button still held cannot go on painting after the palette
  // closes.
  stroking_ = false;
  if (overlay) overlay->TurnOnOff("reset", false);
}

// Sets the colour of the next sprinkles. Pieces already made keep theirs, because GlitterSprinkle
// stores a colour in each piece.
void paintable::SetColor(Color currentColor) {
  glitterColour_ = Clamped(currentColor);
  glitterColour_.a = 1.0f;
  ShowGlitterColour();
  if (engine::SpriteRenderer* flake = FlakeRenderer(glitter.get())) {
    engine::MaterialPtr base = glitMat ? engine::MaterialById(glitMat.id) : nullptr;
    if (base) {
      // The colour goes on a clone, so the base material keeps the colour that Awake reads as the
      // starting one.
      engine::MaterialPtr m = base->Clone();
      m->SetColor("_BaseColor", glitterColour_);
      flake->SetMaterial(m);
    }
  }
}

// Nothing is left to do when the choice ends: the colour in use is the last one passed to
// SetColor.
void paintable::ColorFinished(Color finishedColor) { (void)finishedColor; }

// Callers must update glitterCount first, because the swatches repainted here take their fading
// from it.
void paintable::SetGlitterButtons(bool on) {
  for (auto& ref : glitterBtn)
    if (engine::ui::Button* b = ref.get()) b->SetInteractable(on);
  ShowGlitterColour();
}

void paintable::ShowGlitterColour() {
  // Every glitter button shows the colour of the next sprinkle on its "Swatch", faded
  // once no sprinkle is left.
  Color c = glitterColour_;
  c.a = glitterCount >= kMaxSprinkles ? 0.35f : 1.0f;
  if (engine::ui::Image* img = glitBtn.get()) img->SetColor(c);
  for (auto& ref : glitterBtn)
    if (engine::ui::Button* b = ref.get())
      if (engine::GameObject* swatch = b->gameObject()->FindChild("Swatch"))
        if (auto* img = swatch->GetComponent<engine::ui::Image>()) img->SetColor(c);
}

// Creates a full grid of pieces above the tray; StepGlitter then lets them fall. Once
// kMaxSprinkles is reached, further calls do nothing until Reset returns the count to zero.
void paintable::GlitterSprinkle() {
  if (glitterCount >= kMaxSprinkles) return;
  engine::Random& rnd = world().random();
  // Rows run along x and columns along y. Dividing by one less than the count puts the first and
  // last pieces on the field's edges, so both counts must be above one.
  const Vec2 step((fieldMax.x - fieldMin.x) / float(kRows - 1), (fieldMax.y - fieldMin.y) / float(kColumns - 1));
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col) {
      Glitter g;
      // A little scatter, so the pieces do not land on a visible lattice.
      g.position = fieldMin + Vec2(float(row), float(col)) * step +
                   Vec2(rnd.Range(-0.45f, 0.45f), rnd.Range(-0.45f, 0.45f)) * step;
      // Different heights and starting speeds spread the landings over time instead of dropping
      // the whole grid at once.
      g.height = kSprinkleHeight + rnd.Range(0.0f, 1.2f);
      g.speed = rnd.Range(0.0f, 0.6f);
      g.angle = float(rnd.Range(0, 360));
      // Shades above 1 brighten the colour and can pass the top of the range, hence the clamp:
      // 0.91 * 1.12 = 1.02 becomes 1.
      const float shade = rnd.Range(0.78f, 1.12f);
      g.colour = Clamped(Color(Vec3(glitterColour_) * shade, 1.0f));
      pieces_.push_back(g);
    }
  if (engine::AudioSource* a = gameObject()->GetComponent<engine::AudioSource>()) a->Play();
  if (++glitterCount >= kMaxSprinkles) SetGlitterButtons(false);
}

void paintable::PlayAnimation() {
  shakeTime_ = 0.0f;
  // The count runs 1, 2, 3, 0 and round again. It must change before the loop, as Glitter::Shake
  // releases marked rim pieces only when it is given 3.
  shakeCount = shakeCount + 1 > 3 ? 0 : shakeCount + 1;
  for (Glitter& g : pieces_) g.Shake(shakeCount);
}

// Moves the tray in a fading wiggle. A negative shakeTime_ means no shake is running, and
// PlayAnimation sets it to zero to start one or to restart one midway.
void paintable::UpdateShake(float dt) {
  engine::GameObject* t = tray.get();
  if (!t || shakeTime_ < 0.0f) return;
  shakeTime_ += dt;
  if (shakeTime_ >= kShakeSeconds) {
    shakeTime_ = -1.0f;
    t->transform().SetLocalPosition(trayRest_);
    return;
  }
  const float k = 1.0f - shakeTime_ / kShakeSeconds;
  // Nine swings a second, with a reach that shrinks by the square of the time left: after 0.3 of
  // the 0.6 seconds k is 0.5, and the reach falls from 0.09 to 0.0225.
  const float wiggle = 0.09f * k * k * std::sin(shakeTime_ * 2.0f * engine::kPi * 9.0f);
  // The offset is added to the resting place and not to the current position, so the tray cannot
  // drift.
  t->transform().SetLocalPosition(trayRest_ + Vec3(wiggle, 0.35f * wiggle, 0.0f));
}

// Bakes a landed piece into the glitter texture, after which StepGlitter can drop it from the
// list. The position is kept even without a texture, because the glints use it.
void paintable::StickPiece(const Glitter& g) {
  stuck_.push_back(g.position);
  if (!glitterTex_) return;
  const engine::SpriteRenderer* fr = FlakeRenderer(glitter.get());
  const engine::Sprite* flake = fr ? fr->sprite() : nullptr;
  engine::StampDef def;
  def.center = ToPixel(g.position);
  def.rotation = g.angle;
  def.tint = g.colour;
  if (flake && flake->rect.z > 0) {
    // At 128 px a unit a flake is 0.075 * 128 = 9.6 px across, so a 16 px sprite is drawn at 0.6.
    def.scale = Vec2(kFlakeSize * pixelsPerUnit / flake->rect.z);
    engine::StampSprite(*glitterTex_, *flake, def);
  } else {
    const int x = int(def.center.x), y = int(def.center.y);
    if (x >= 0 && y >= 0 && x < glitterTex_->width() && y < glitterTex_->height())
      glitterTex_->SetPixel32(x, y, engine::PackRGBA8(g.colour));
  }
}

void paintable::StepGlitter(float dt) {
  if (pieces_.empty()) {
    // Wipes the last drawn pieces once; with movingDrawn_ cleared, later frames with no pieces
    // skip the fill.
    if (movingDrawn_ && fallingTex_) fallingTex_->Fill(Color(0.0f));
    movingDrawn_ = false;
    return;
  }
  bool moving = false;
  for (Glitter& g : pieces_) {
    if (g.state != Glitter::State::Falling) continue;
    moving = true;
    Glitter::Surface under = Glitter::Surface::None;
    // The paper lies inside the tray's bounds, so it is tested first; otherwise its pieces would
    // count as being on the rim.
    if (OnPaper(g.position))
      under = Glitter::Surface::Paper;
    else if (g.position.x > trayMin.x && g.position.x < trayMax.x && g.position.y > trayMin.y &&
             g.position.y < trayMax.y)
      under = Glitter::Surface::Rim;
    // Step also returns true for a piece that comes to rest on the rim or is removed, so the state
    // is checked before baking.
    if (g.Step(dt, under) && g.state == Glitter::State::Stuck) StickPiece(g);
  }
  // Loose pieces stay in the list, since a later shake may drop them. Removal comes before
  // drawing, so a piece that has just stuck is not shown in two layers.
  pieces_.erase(std::remove_if(pieces_.begin(), pieces_.end(),
                               [](const Glitter& g) {
                                 return g.state == Glitter::State::Stuck || g.state == Glitter::State::Gone;
                               }),
                pieces_.end());
  // A layer holding only resting loose pieces is left as it is. The frame in which the last piece
  // stops still counts as moving, so its final place is drawn.
  if (moving || shakeTime_ >= 0.0f || !movingDrawn_) DrawMoving();
}

void paintable::DrawMoving() {
  if (!fallingTex_) return;
  fallingTex_->Fill(Color(0.0f));
  // Set before the check for a sprite, so the flag follows the list even when there is nothing to
  // stamp.
  movingDrawn_ = !pieces_.empty();
  engine::SpriteRenderer* fr = FlakeRenderer(glitter.get());
  const engine::Sprite* flake = fr ? fr->sprite() : nullptr;
  if (!flake || flake->rect.z <= 0) return;
  engine::StampDef def;
  for (const Glitter& g : pieces_) {
    // Higher pieces are nearer the eye; below the tray they shrink and fade away.
    const float h = g.height;
    // At height 2 a piece is drawn at 1.22 times its size. At -1 it has size 0.75 and opacity
    // 0.67, and at -3, where Step removes it, the opacity has reached zero.
    const float size = h >= 0.0f ? 1.0f + 0.11f * h : std::max(0.2f, 1.0f + 0.25f * h);
    const float fade = h >= 0.0f ? 1.0f : std::max(0.0f, 1.0f + h / -Glitter::kRespawnHeight);
    def.center = ToPixel(g.position);
    // The spin shrinks with the height and is zero at the paper, so a piece lands at the angle
    // StickPiece stamps and does not jump.
    def.rotation = g.angle + (g.state == Glitter::State::Falling ? h * 40.0f : 0.0f);
    def.scale = Vec2(kFlakeSize * size * pixelsPerUnit / flake->rect.z);
    def.tint = Color(Vec3(g.colour), fade);
    engine::StampSprite(*fallingTex_, *flake, def);
  }
}

// Each glint counts its age down to zero, then moves to another stuck piece. With no stuck glitter
// the glints are hidden and their ages stand still.
void paintable::UpdateSparkles(float dt) {
  if (twinkles_.empty()) return;
  engine::Random& rnd = world().random();
  const Vec2 origin = TrayOrigin();
  for (size_t k = 0; k < twinkles_.size(); ++k) {
    engine::GameObject* t = twinkles_[k];
    if (stuck_.empty()) {
      if (t->activeSelf()) t->SetActive(false);
      continue;
    }
    twinkleAge_[k] -= dt;
    if (twinkleAge_[k] <= 0.0f) {
      // A new glint at a random stuck piece, after a short rest.
      twinkleAge_[k] = kTwinkleLife + rnd.Range(0.0f, 0.6f);
      twinkleAt_[k] = static_cast<size_t>(rnd.Range(0, static_cast<int>(stuck_.size())));
    }
    const float life = std::clamp(twinkleAge_[k] / kTwinkleLife, 0.0f, 1.0f);
    const float glow = std::sin(life * engine::kPi);
    if (!t->activeSelf()) t->SetActive(true);
    // An index picked before a Reset can be too large for the shorter new list, so it is limited
    // to the last piece.
    const Vec2 at = origin + stuck_[std::min(twinkleAt_[k], stuck_.size() - 1)];
    t->transform().SetPosition(Vec3(at, t->transform().position().z));
    t->transform().SetLocalScale(Vec3(0.05f + 0.2f * glow));
    t->transform().SetLocalEulerAngles(Vec3(0.0f, 0.0f, 45.0f * life));
    if (auto* r = t->GetComponent<engine::SpriteRenderer>()) r->color = Color(Vec3(1.0f), glow);
  }
}

// Clears the paint, the glitter and the glints, but keeps the chosen colours and the shake count.
void paintable::Reset() {
  if (paintTex_) paintTex_->Fill(Color(0.0f));
  if (glitterTex_) glitterTex_->Fill(Color(0.0f));
  if (fallingTex_) fallingTex_->Fill(Color(0.0f));
  pieces_.clear();
  stuck_.clear();
  strokes_ = 0;
  // The falling texture is already blank, so this spares StepGlitter a second fill and lets Update
  // hide the layer.
  movingDrawn_ = false;
  lastStroke_ = Vec2(std::nanf(""));
  for (engine::GameObject* t : twinkles_) t->SetActive(false);
  if (glitterCount == kMaxSprinkles) {
    // The count is zeroed before the buttons are switched on, so their swatches come back at full
    // strength.
    glitterCount = 0;
    SetGlitterButtons(true);
  }
}
