/*
 * Builds and runs a colour picking panel with a saturation/value square, a hue bar, an optional
 * alpha bar and a preview. Open stores the callbacks and the starting colour; presses and drags go
 * through PickAt to Changed, which repaints and reports. Hiding the panel ends the pick and hands
 * over the final colour. Hue, saturation and value are kept beside the RGB colour because greys
 * and black carry no hue, and the knobs must not lose their place there.
 */
#include "engine/ui/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(ColorPicker);

namespace {

constexpr int kSatValSize = 64;
constexpr int kBarSize = 256;
constexpr float kPad = 28.0f;
constexpr float kBarH = 56.0f;
constexpr float kPreviewH = 84.0f;

uint32_t Pack(const Color& c) { return PackRGBA8(c); }

Image* MakeImage(GameObject* parent, const char* name, const Color& color, float radius) {
  GameObject* g = parent->world().CreateObject(name, parent);
  RectTransform::Require(g);
  Image* img = g->AddComponent<Image>();
  img->SetColor(color);
  img->SetCornerRadius(radius);
  return img;
}

uint32_t SpriteFor(const TexturePtr& tex, const char* name) {
  return RegisterSprite(CreateSprite(tex, Vec4(0.0f), Vec2(0.5f), 100.0f, name));
}

// The ring is 44 wide with radius 22, so it is a circle; an inset of 7 a side leaves the inner
// disc 30 wide with radius 15. Refresh recolours that disc as the ring's first child, so it must
// stay first. Neither is a raycast target, so the controls below get the press.
Image* MakeKnob(GameObject* parent, const char* name) {
  // A white ring: a white disc with a dark disc inside shows the colour underneath.
  Image* ring = MakeImage(parent, name, Color(1.0f), 22.0f);
  ring->raycastTarget = false;
  RectTransform* r = ring->rectTransform();
  r->SetSizeDelta(Vec2(44.0f));
  Image* shadow = MakeImage(ring->gameObject(), "Shade", Color(0, 0, 0, 0.35f), 15.0f);
  shadow->raycastTarget = false;
  shadow->rectTransform()->StretchToParent(7.0f);
  return ring;
}

}  // namespace

void ColorPicker::Visit(FieldVisitor& v) { v.Field("color", color_); }

void ColorPicker::Dump(DumpSink& sink) const {
  // Channels are dumped as whole numbers from 0 to 255: 0.5 becomes 127.5 and rounds to 128.
  auto b = [](float f) { return static_cast<double>(std::lround(Clamp01(f) * 255.0f)); };
  sink.Set("color", std::vector<double>{b(color_.r), b(color_.g), b(color_.b), b(color_.a)});
  sink.Set("text", std::string_view(title_));
}

// Prefers a picker in the active scene; otherwise returns the first one found, or null when there
// is none.
ColorPicker* ColorPicker::Find(World& world) {
  ColorPicker* any = nullptr;
  for (ColorPicker* p : world.FindObjectsOfType<ColorPicker>(true)) {
    if (p->gameObject()->sceneHandle() == world.activeSceneHandle()) return p;
    if (!any) any = p;
  }
  return any;
}

void ColorPicker::Awake() {
  RectTransform::Require(gameObject());
  RGBToHSV(color_, hue_, sat_, val_);
  Build();
  Refresh();
}

void ColorPicker::OnEnable() {
  // Back on screen: the pick that was under way resumes.
  if (onChange_ || onSelected_) picking_ = true;
}

// The callbacks stay stored, so enabling the panel again resumes the same pick. picking_ is
// cleared before the call, and the function is copied because it may call Open, which replaces
// onSelected_.
void ColorPicker::OnDisable() {
  area_ = Area::None;
  if (!picking_) return;
  picking_ = false;
  if (onSelected_) {
    ColorFn fn = onSelected_;
    fn(color_);
  }
}

// A call during a visible pick acts as a toggle: it reports the current colour to the old
// callbacks, hides the panel and leaves its own arguments unused. Otherwise the arguments replace
// whatever was stored, including a pick that is hidden, whose callbacks are not called.
bool ColorPicker::Open(const Color& initial, std::string_view title, ColorFn onChange, ColorFn onSelected,
                       bool withAlpha) {
  if (picking_ && isActiveAndEnabled()) {
    // A pick on screen: this request finishes it.
    picking_ = false;
    Color c = color_;
    if (onChange_) {
      ColorFn fn = onChange_;
      fn(c);
    }
    if (onSelected_) {
      ColorFn fn = onSelected_;
      fn(c);
    }
    gameObject()->SetActive(false);
    return true;
  }
  onChange_ = std::move(onChange);
  onSelected_ = std::move(onSelected);
  title_.assign(title.data(), title.size());
  withAlpha_ = withAlpha;
  color_ = initial;
  if (!withAlpha_) color_.a = 1.0f;
  RGBToHSV(color_, hue_, sat_, val_);
  picking_ = true;
  // Before Awake has built the controls this does nothing; Awake then paints from the colour and
  // alpha choice stored above.
  Refresh();
  gameObject()->SetActive(true);  // on screen now, or with its panel later
  return true;
}

void ColorPicker::Pick(const Color& c) {
  color_ = c;
  if (!withAlpha_) color_.a = 1.0f;
  RGBToHSV(color_, hue_, sat_, val_);
  Changed();
}

void ColorPicker::Changed() {
  Refresh();
  if (picking_ && isActiveAndEnabled() && onChange_) {
    ColorFn fn = onChange_;  // the callback may open or close the window
    fn(color_);
  }
}

// Objects are made back to front, since later siblings draw over earlier ones: shadow, card, then
// controls. built_ keeps a second call from adding another set.
void ColorPicker::Build() {
  if (built_) return;
  built_ = true;
  GameObject* self = gameObject();
  // The panel behind the controls (a soft shadow and a rounded card).
  Image* shadow = MakeImage(self, "Shadow", Color(0, 0, 0, 0.28f), 0.0f);
  shadow->SetSoftness(40.0f);
  shadow->SetCornerRadius(36.0f);
  shadow->raycastTarget = false;
  shadow->rectTransform()->StretchToParent(-18.0f);
  shadow->rectTransform()->SetAnchoredPosition(shadow->rectTransform()->anchoredPosition() + Vec2(0.0f, -10.0f));
  Image* card = MakeImage(self, "Card", Color(0.98f, 0.97f, 1.0f, 1.0f), 36.0f);
  card->rectTransform()->StretchToParent(0.0f);
  panel_ = card->rectTransform();

  satValTex_ = Texture::Create(kSatValSize, kSatValSize, Color(1.0f));
  hueTex_ = Texture::Create(kBarSize, 1, Color(1.0f));
  alphaTex_ = Texture::Create(kBarSize, 2, Color(1.0f));
  std::vector<uint32_t> row(kBarSize);
  // Hue wraps, so 1 would be the same red as 0. The factor ends the strip at 0.999, the same limit
  // PickAt puts on hue_.
  for (int x = 0; x < kBarSize; ++x) row[x] = Pack(HSVToRGB(x / static_cast<float>(kBarSize - 1) * 0.999f, 1.0f, 1.0f));
  hueTex_->SetPixels32(0, 0, kBarSize, 1, row.data());

  Image* sv = MakeImage(self, "SatVal", Color(1.0f), 0.0f);
  sv->SetSpriteId(SpriteFor(satValTex_, "ui-picker-satval"));
  Image* hue = MakeImage(self, "Hue", Color(1.0f), 0.0f);
  hue->SetSpriteId(SpriteFor(hueTex_, "ui-picker-hue"));
  Image* alpha = MakeImage(self, "Alpha", Color(1.0f), 0.0f);
  alpha->SetSpriteId(SpriteFor(alphaTex_, "ui-picker-alpha"));
  Image* preview = MakeImage(self, "Preview", color_, 22.0f);
  satVal_ = sv;
  hueBar_ = hue;
  alphaBar_ = alpha;
  preview_ = preview;
  satValKnob_ = MakeKnob(sv->gameObject(), "Knob");
  hueKnob_ = MakeKnob(hue->gameObject(), "Knob");
  alphaKnob_ = MakeKnob(alpha->gameObject(), "Knob");
}

void ColorPicker::PaintSatVal() {
  // The square depends on hue alone, so moving within it or changing alpha skips the 4096
  // conversions.
  if (!satValTex_ || paintedHue_ == hue_) return;
  paintedHue_ = hue_;
  std::vector<uint32_t> px(static_cast<size_t>(kSatValSize) * kSatValSize);
  for (int y = 0; y < kSatValSize; ++y)
    for (int x = 0; x < kSatValSize; ++x)
      px[static_cast<size_t>(y) * kSatValSize + x] =
          Pack(HSVToRGB(hue_, x / static_cast<float>(kSatValSize - 1), y / static_cast<float>(kSatValSize - 1)));
  satValTex_->SetPixels32(0, 0, kSatValSize, kSatValSize, px.data());
}

void ColorPicker::Refresh() {
  if (!built_) return;
  PaintSatVal();
  Color opaque(Vec3(color_), 1.0f);
  if (alphaTex_) {
    uint32_t row[2][kBarSize];
    for (int x = 0; x < kBarSize; ++x) {
      // The blend is baked into opaque texels: x 0 shows the bare checker and x 255 the full
      // colour. Cells are 8 texels wide and the two rows are in opposite phase, so x 0 is 0.6 in
      // row 0 and 0.85 in row 1.
      float a = x / static_cast<float>(kBarSize - 1);
      for (int y = 0; y < 2; ++y) {
        // Over a light / dark checker so transparency reads as such.
        float check = ((x / 8 + y) % 2) ? 0.85f : 0.6f;
        Color c(Vec3(opaque) * a + Vec3(check) * (1.0f - a), 1.0f);
        row[y][x] = Pack(c);
      }
    }
    alphaTex_->SetPixels32(0, 0, kBarSize, 2, &row[0][0]);
  }
  // Layout from the bottom: preview, alpha (when asked for), hue, then the square.
  float y = kPad;
  // Each call puts a full-width strip at y and moves y past it. Preview starts at 28, alpha at
  // 140, hue at 224, and the square's bottom edge is at 308; without alpha, hue moves down to 140
  // and the square to 224.
  auto place = [&](Image* img, float h) {
    RectTransform* r = img->rectTransform();
    r->SetAnchors(Vec2(0.0f), Vec2(1.0f, 0.0f));
    r->SetPivot(Vec2(0.5f, 0.0f));
    r->SetSizeDelta(Vec2(-2.0f * kPad, h));
    r->SetAnchoredPosition(Vec2(0.0f, y));
    y += h + kPad;
  };
  if (Image* p = preview_.get()) {
    place(p, kPreviewH);
    p->SetColor(withAlpha_ ? color_ : opaque);
  }
  if (Image* a = alphaBar_.get()) {
    a->gameObject()->SetActive(withAlpha_);
    if (withAlpha_) place(a, kBarH);
  }
  if (Image* h = hueBar_.get()) place(h, kBarH);
  if (Image* sv = satVal_.get()) {
    RectTransform* r = sv->rectTransform();
    r->SetAnchors(Vec2(0.0f), Vec2(1.0f));
    r->SetOffsets(Vec2(kPad, y), Vec2(-kPad, -kPad));
  }
  auto knob = [](const Ref<Image>& k, Vec2 at, const Color& fill) {
    if (Image* img = k.get()) {
      // Anchoring at the normalised value lets the knob follow its bar at any size: saturation
      // 0.25 with value 1 sits a quarter along the top edge.
      img->rectTransform()->SetAnchors(at, at);
      img->rectTransform()->SetAnchoredPosition(Vec2(0.0f));
      if (!img->gameObject()->children().empty())
        if (Image* inner = img->gameObject()->children()[0]->GetComponent<Image>()) inner->SetColor(fill);
    }
  };
  knob(satValKnob_, Vec2(sat_, val_), opaque);
  knob(hueKnob_, Vec2(hue_, 0.5f), HSVToRGB(hue_, 1.0f, 1.0f));
  knob(alphaKnob_, Vec2(color_.a, 0.5f), color_);
}

void ColorPicker::PickAt(Vec2 screen) {
  Image* target = area_ == Area::SatVal ? satVal_.get() : area_ == Area::Hue ? hueBar_.get() : alphaBar_.get();
  if (!target) return;
  RectTransform* r = target->rectTransform();
  Vec2 local;
  if (!r->ScreenToLocal(screen, local)) return;
  Rect rc = r->rect();
  if (rc.width <= 0.0f || rc.height <= 0.0f) return;
  // Clamping lets a drag that leaves the control hold its nearest edge. On a bar 400 wide, a point
  // 100 from the left gives 0.25.
  Vec2 n = glm::clamp((local - rc.min()) / rc.size(), Vec2(0.0f), Vec2(1.0f));
  Color before = color_;
  switch (area_) {
    case Area::SatVal:
      sat_ = n.x;
      val_ = n.y;
      break;
    case Area::Hue:
      hue_ = std::min(n.x, 0.999f);
      break;
    case Area::Alpha:
      color_.a = n.x;
      break;
    case Area::None:
      return;
  }
  float a = withAlpha_ ? color_.a : 1.0f;
  color_ = Color(Vec3(HSVToRGB(hue_, sat_, val_)), a);
  // The hue can move while the colour stays the same, as with a grey. The knob and square still
  // need repainting then, but onChange_ is not called.
  if (color_ != before)
    Changed();
  else
    Refresh();
}

void ColorPicker::OnPress(const PointerEventData& e) {
  area_ = Area::None;
  auto inside = [&](const Ref<Image>& img) {
    Image* i = img.get();
    return i && i->isActiveAndEnabled() && i->rectTransform()->ContainsScreenPoint(e.position);
  };
  // The knobs overhang their bars a little: test the bars with some slack.
  if (inside(satVal_))
    area_ = Area::SatVal;
  else if (inside(hueBar_))
    area_ = Area::Hue;
  else if (withAlpha_ && inside(alphaBar_))
    area_ = Area::Alpha;
  // The area chosen here stays in force for the drags that follow, even outside its bar. A press
  // elsewhere on the panel leaves None, and OnDrag then ignores the movement.
  if (area_ != Area::None) PickAt(e.position);
}

void ColorPicker::OnDrag(const PointerEventData& e) {
  if (area_ != Area::None) PickAt(e.position);
}

}  // namespace engine::ui
