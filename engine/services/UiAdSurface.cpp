/*
 * Draws the simulated banner and interstitial as UI objects and passes taps on them back to the ad
 * client. Showing an ad stores its callback, builds the objects if they are missing, then
 * activates them; hiding clears the callback and deactivates them. Each button is wired once, when
 * built, and reads the stored callback at the time of the tap, so a later show needs no new
 * listener.
 */
#include "engine/services/UiAdSurface.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::services {

namespace {

// Anchors at the parent's two opposite corners with a zero size delta make the object match its
// parent's size, also after the parent changes.
ui::RectTransform* Stretch(GameObject* obj) {
  ui::RectTransform* r = ui::RectTransform::Require(obj);
  r->SetAnchors(Vec2(0.0f), Vec2(1.0f));
  r->SetPivot(Vec2(0.5f));
  r->SetAnchoredPosition(Vec2(0.0f));
  r->SetSizeDelta(Vec2(0.0f));
  return r;
}

ui::Text* Label(World& world, GameObject* parent, const char* name, const char* text, float size, Color color) {
  GameObject* obj = world.CreateObject(name, parent);
  Stretch(obj);
  auto* t = obj->AddComponent<ui::Text>();
  t->SetText(text);
  t->SetFontSize(size);
  t->SetAlignment(ui::TextAnchor::MiddleCenter);
  t->SetColor(color);
  return t;
}

}  // namespace

GameObject* UiAdSurface::Layer() {
  // The reference is empty before first use and after the object was destroyed; either way a new
  // layer is built below.
  if (GameObject* g = layer_.get()) return g;
  GameObject* root = world_.CreateObject("AdLayer");
  world_.DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<ui::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  // At a constant scale of 1, the sizes and offsets below are screen pixels, which lets
  // ShowBanner() use the ad's height directly.
  canvas->scaleMode = ui::CanvasScaleMode::ConstantPixelSize;
  canvas->constantScaleFactor = 1.0f;
  layer_ = root;
  return root;
}

GameObject* UiAdSurface::Banner() {
  if (GameObject* g = banner_.get()) return g;
  GameObject* obj = world_.CreateObject("AdBanner", Layer());
  ui::RectTransform::Require(obj);
  auto* img = obj->AddComponent<ui::Image>();
  img->SetColor(Color(0.93f, 0.93f, 0.90f, 1.0f));
  auto* button = obj->AddComponent<ui::Button>();
  button->onClick.AddListener([this] {
    if (onBannerTapped_) {
      // Call a copy: if the callback hides the banner or shows another, the member is replaced
      // while the function is still running.
      auto fn = onBannerTapped_;
      fn();
    }
  });
  Label(world_, obj, "AdBannerLabel", "Test Ad", 44.0f, Color(0.25f, 0.25f, 0.25f, 1.0f));
  // Built hidden; ShowBanner() activates it once the callback and layout are set.
  obj->SetActive(false);
  banner_ = obj;
  return obj;
}

GameObject* UiAdSurface::Interstitial() {
  if (GameObject* g = interstitial_.get()) return g;
  GameObject* obj = world_.CreateObject("AdInterstitial", Layer());
  Stretch(obj);
  auto* img = obj->AddComponent<ui::Image>();
  img->SetColor(Color(0.08f, 0.09f, 0.12f, 1.0f));  // opaque raycast target: covers and takes every tap
  Label(world_, obj, "AdInterstitialLabel", "Test Ad\ninterstitial", 72.0f, Color(0.9f, 0.9f, 0.9f, 1.0f));

  GameObject* close = world_.CreateObject("AdClose", obj);
  ui::RectTransform* r = ui::RectTransform::Require(close);
  r->SetAnchors(Vec2(1.0f), Vec2(1.0f));
  r->SetPivot(Vec2(1.0f));
  // Measured from the parent's top right corner with y pointing up. On a 540 by 960 screen the
  // button spans x 360 to 500 and y 740 to 880.
  r->SetAnchoredPosition(Vec2(-40.0f, -80.0f));
  r->SetSizeDelta(Vec2(140.0f, 140.0f));
  auto* closeImg = close->AddComponent<ui::Image>();
  closeImg->SetColor(Color(1.0f, 1.0f, 1.0f, 0.92f));
  // Half of the 140 pixel side, which turns the square into a disc.
  closeImg->SetCornerRadius(70.0f);
  auto* button = close->AddComponent<ui::Button>();
  button->onClick.AddListener([this] {
    if (onCloseTapped_) {
      auto fn = onCloseTapped_;  // closing clears the member while it runs
      fn();
    }
  });
  ui::Text* x = Label(world_, close, "AdCloseLabel", "close", 80.0f, Color(0.1f, 0.1f, 0.1f, 1.0f));
  x->SetFont(ui::FontFace::Icons);
  obj->SetActive(false);
  interstitial_ = obj;
  return obj;
}

void UiAdSurface::ShowBanner(const AdSize& size, AdPosition position, std::string_view,
                             std::function<void()> onTapped) {
  onBannerTapped_ = std::move(onTapped);
  GameObject* obj = Banner();
  ui::RectTransform* r = ui::RectTransform::Require(obj);
  // Any position other than Bottom is placed at the top. The same value serves as anchor and
  // pivot, so the banner grows inward from its edge: at height 60 on a 960 pixel screen it covers
  // y 0 to 60 at the bottom, or 900 to 960 at the top.
  const float edge = position == AdPosition::Bottom ? 0.0f : 1.0f;
  r->SetAnchors(Vec2(0.0f, edge), Vec2(1.0f, edge));
  r->SetPivot(Vec2(0.5f, edge));
  r->SetAnchoredPosition(Vec2(0.0f));
  r->SetSizeDelta(Vec2(0.0f, static_cast<float>(size.height)));
  obj->SetActive(true);
}

void UiAdSurface::HideBanner() {
  onBannerTapped_ = nullptr;
  // Uses the reference and not Banner(), so hiding an ad that was never shown creates no objects.
  if (GameObject* g = banner_.get()) g->SetActive(false);
}

void UiAdSurface::ShowInterstitial(std::string_view, std::function<void()> onCloseTapped) {
  onCloseTapped_ = std::move(onCloseTapped);
  GameObject* obj = Interstitial();
  obj->SetActive(true);
}

void UiAdSurface::HideInterstitial() {
  onCloseTapped_ = nullptr;
  if (GameObject* g = interstitial_.get()) g->SetActive(false);
}

}  // namespace engine::services
