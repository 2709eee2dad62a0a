/*
 * Switches between drawing and viewing by turning objects on and off. Awake hides the tiles, then
 * Start places the controls and attaches the listeners through which clicks reach closecanvas,
 * opencanvas or the handler's reset. Closing turns off this component's own object, so the way
 * back is the listener on the separate open button.
 */
#include "toys/tile_drawing/tilecontrol.h"

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "toys/tile_drawing/TileBtnHandler.h"

ENGINE_REGISTER_COMPONENT(tilecontrol);

namespace {
// An empty reference is skipped, so a scene may leave some of these fields unset.
void Show(const engine::Ref<engine::GameObject>& obj, bool on) {
  if (engine::GameObject* g = obj.get()) g->SetActive(on);
}
}  // namespace

void tilecontrol::Visit(engine::FieldVisitor& v) {
  v.Field("tiles", tiles);
  v.Field("closebutton", closebutton);
  v.Field("openbutton", openbutton);
  v.Field("resetbutton", resetbutton);
}

void tilecontrol::Awake() {
  for (auto& t : tiles) Show(t, false);
}

void tilecontrol::FitControls() {
  // On a wide screen (4:3) the board takes most of the height: the size panel comes down
  // to the row of the view and reset buttons, which move out to the screen's edges.
  const auto& screen = world().screen();
  // The size is checked before dividing. 1536 x 2048 gives 0.75 and goes on; 1080 x 1920 gives
  // 0.5625 and keeps the scene's layout.
  if (screen.width <= 0 || screen.height <= 0 || float(screen.width) / float(screen.height) < kWideAspect) return;
  auto rect = [](const engine::Ref<engine::GameObject>& obj) {
    return obj ? obj->GetComponent<engine::ui::RectTransform>() : nullptr;
  };
  float row = 0.0f;
  for (const auto* obj : {&closebutton, &openbutton, &resetbutton})
    if (engine::ui::RectTransform* r = rect(*obj)) {
      const engine::Vec2 p = r->anchoredPosition();
      row = p.y;
      // The sign of x is kept: -200 becomes -75 and 200 becomes 75. The last control found
      // supplies the row's height, and with none found row stays 0 and the panel is not moved.
      r->SetAnchoredPosition(engine::Vec2(p.x < 0.0f ? -kEdgeInset : kEdgeInset, p.y));
    }
  TileBtnHandler* h = world().FindObjectOfType<TileBtnHandler>();
  if (engine::ui::RectTransform* panel = h ? rect(h->tileNumSelection) : nullptr)
    if (row > 0.0f) panel->SetAnchoredPosition(engine::Vec2(panel->anchoredPosition().x, row));
}

void tilecontrol::Start() {
  FitControls();  // once every RectTransform is awake
  // The listeners keep a Ref and look it up on each click, so a click does nothing once it no
  // longer resolves.
  engine::Ref<tilecontrol> self(this);
  auto bind = [&](const engine::Ref<engine::GameObject>& obj, void (tilecontrol::*fn)()) {
    engine::ui::Button* b = obj ? obj->GetComponentInChildren<engine::ui::Button>(true) : nullptr;
    if (b)
      b->onClick.AddListener([self, fn] {
        if (tilecontrol* c = self.get()) (c->*fn)();
      });
  };
  bind(closebutton, &tilecontrol::closecanvas);
  bind(openbutton, &tilecontrol::opencanvas);
  // The scene's own reset button blanks the canvas as the shell's does.
  if (engine::ui::Button* b = resetbutton ? resetbutton->GetComponentInChildren<engine::ui::Button>(true) : nullptr)
    b->onClick.AddListener([self] {
      tilecontrol* c = self.get();
      if (TileBtnHandler* h = c ? c->world().FindObjectOfType<TileBtnHandler>() : nullptr) h->OnResetClicked();
    });
}

void tilecontrol::closecanvas() {
  gameObject()->SetActive(false);
  for (auto& t : tiles) Show(t, true);
  Show(closebutton, false);
  Show(openbutton, true);
  Show(resetbutton, false);
}

void tilecontrol::opencanvas() {
  for (auto& t : tiles) Show(t, false);
  gameObject()->SetActive(true);
  Show(openbutton, false);
  Show(closebutton, true);
  Show(resetbutton, true);
}

void tilecontrol::onclickback() { world().scenes().LoadScene(0); }
