#include "toys/tile_drawing/tilecontrol.h"

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "toys/tile_drawing/TileBtnHandler.h"

ENGINE_REGISTER_COMPONENT(tilecontrol);

namespace {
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

void tilecontrol::Start() {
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
