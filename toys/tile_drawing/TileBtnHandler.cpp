/*
 * Connects the tile toy's buttons and colour palette to the canvas held in Drawable::instance.
 * gridIndex is the shared state: the size handlers change it, the label is written from it, and
 * Drawable reads it to choose the pattern a stroke reveals. Awake resets it, registers the shell's
 * two click handlers and fits the camera, and Start connects the size buttons. The callbacks hold
 * a Ref to the handler and test it, so a click that arrives after the handler is gone does
 * nothing.
 */
#include "toys/tile_drawing/TileBtnHandler.h"

#include <cmath>
#include <string>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "toys/tile_drawing/Drawable.h"

ENGINE_REGISTER_COMPONENT(TileBtnHandler);

int TileBtnHandler::gridIndex = 0;

namespace {
constexpr const char* kPaletteTitle = "Choose the cube's color!";

// Ignores null, so the scene's lists may contain empty slots.
void Show(engine::GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

// The pattern objects live on the canvas.
std::vector<engine::Ref<engine::GameObject>>* Patterns() {
  // The result points into the canvas's own list, so callers fetch it afresh for each click and do
  // not keep it.
  Drawable* d = Drawable::instance.get();
  return d ? &d->tilesParent : nullptr;
}
}  // namespace

void TileBtnHandler::Visit(engine::FieldVisitor& v) {
  v.Field("colorPalette", colorPalette);
  v.Field("tileNumSelection", tileNumSelection);
  v.Field("tileNumText", tileNumText);
  v.Field("grids", grids);
  v.Field("nextSizeBtn", nextSizeBtn);
  v.Field("sizeBtns", sizeBtns);
}

bool TileBtnHandler::CameraFit(int width, int height, float& y, float& size) {
  if (width <= 0 || height <= 0) return false;
  // The aspect to three places, halves to the even neighbour.
  const double a = std::nearbyint(double(width) / double(height) * 1000.0) / 1000.0;
  struct Row {
    double aspect;
    int w, h;  // 0: any screen of that aspect
    float y, size;
  };
  static const Row rows[] = {
      {0.6, 0, 0, 0.05f, 4.22f},    {0.307, 0, 0, -1.0f, 5.65f},  {0.462, 0, 0, -0.5f, 5.12f},
      {0.461, 0, 0, -1.0f, 5.65f},  {0.473, 0, 0, -0.9f, 5.45f},  {0.562, 0, 0, 0.0f, 4.55f},
      {0.5, 0, 0, -0.55f, 5.15f},   {0.563, 0, 0, -0.02f, 4.65f}, {0.75, 0, 0, -0.5f, 3.45f},
      {0.486, 0, 0, -0.69f, 5.29f},
  };
  // 1242 x 2688 shares 0.462 with 1080 x 2340 but has a row of its own.
  if (width == 1242 && height == 2688) {
    y = -1.0f, size = 5.65f;
    return true;
  }
  // Exact comparison works because a whole number divided by 1000 gives the same double as the
  // literal in the row. On no match, y and size are left unchanged.
  for (const Row& r : rows)
    if (a == r.aspect) {
      if (r.aspect == 0.562) engine::LogDebug("Change resolution");
      y = r.y, size = r.size;
      return true;
    }
  return false;
}

void TileBtnHandler::Awake() {
  // A static outlives the scene, so each new handler starts again from the first size.
  gridIndex = 0;
  engine::Ref<TileBtnHandler> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (TileBtnHandler* h = self.get()) h->OnResetClicked();
  });
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (TileBtnHandler* h = self.get()) h->OnPaletteClicked();
  });
  engine::Camera* cam = engine::Camera::main(world());
  float y = 0, size = 0;
  if (cam && CameraFit(world().screen().width, world().screen().height, y, size)) {
    engine::Vec3 p = cam->transform().position();
    cam->transform().SetPosition(engine::Vec3(p.x, y, p.z));
    cam->orthographicSize = size;
  }
}

void TileBtnHandler::Start() {
  engine::Ref<TileBtnHandler> self(this);
  if (engine::ui::Button* b = nextSizeBtn ? nextSizeBtn->GetComponentInChildren<engine::ui::Button>(true) : nullptr)
    b->onClick.AddListener([self] {
      if (TileBtnHandler* h = self.get()) h->OnTileSelectionClicked();
    });
  for (size_t i = 0; i < sizeBtns.size(); ++i) {
    engine::GameObject* obj = sizeBtns[i].get();
    engine::ui::Button* b = obj ? obj->GetComponentInChildren<engine::ui::Button>(true) : nullptr;
    // An entry without a button is skipped, and the others keep their own index.
    if (!b) continue;
    const int index = static_cast<int>(i);
    // The index is captured by value, so each button keeps its own number after the loop moves on.
    b->onClick.AddListener([self, index] {
      if (TileBtnHandler* h = self.get()) h->SelectTiles(index);
    });
  }
  if (grids.empty())
    engine::LogError("TileBtnHandler '", gameObject()->Path(), "': field 'grids' is empty; there is no grid size");
  if (!Drawable::instance)
    engine::LogError("TileBtnHandler '", gameObject()->Path(), "': the scene has no Drawable canvas");
  ShowNumber();
}

void TileBtnHandler::Update() {
  engine::GameObject* panel = tileNumSelection.get();
  GameManager* gm = GameManager::instance.get();
  // Checked each frame, so the panel appears once play starts and comes back if something hides it
  // while startPlaying stays true.
  if (panel && !panel->activeSelf() && gm && gm->startPlaying) panel->SetActive(true);
}

void TileBtnHandler::ShowNumber() {
  if (engine::ui::Text* t = tileNumText.get()) t->SetText(std::to_string(gridIndex + 2));
}

void TileBtnHandler::OnTileSelectionClicked() {
  const int n = static_cast<int>(grids.size());
  ++gridIndex;
  // Wraps to the first size: with three grids the index runs 0, 1, 2, 0. With no grids n - 1 is
  // -1, so it returns to 0.
  if (gridIndex > n - 1) gridIndex = 0;
  engine::LogDebug("Change tiles");
  // Switches the pattern at once and keeps the painting, unlike SelectTiles. The grid overlays are
  // not touched here.
  if (auto* patterns = Patterns())
    for (int i = 0; i < n && static_cast<size_t>(i) < patterns->size(); ++i)
      Show((*patterns)[static_cast<size_t>(i)].get(), i == gridIndex);
  ShowNumber();
}

void TileBtnHandler::SelectTiles(int index) {
  const int n = static_cast<int>(grids.size());
  // Refused before anything changes, so a bad index leaves the size, the overlays and the painting
  // as they were.
  if (index < 0 || index >= n) {
    engine::LogWarning("TileBtnHandler: grid size index ", index, " is out of range (", n, " sizes); ignored");
    return;
  }
  gridIndex = index;
  engine::LogDebug("Change tiles");
  auto* patterns = Patterns();
  // Shows the chosen overlay and hides the patterns, because the canvas is about to be blanked.
  // Drawable::Update shows the matching pattern again when the next stroke lands.
  for (int i = 0; i < n; ++i) {
    Show(grids[static_cast<size_t>(i)].get(), i == index);
    if (patterns && static_cast<size_t>(i) < patterns->size()) Show((*patterns)[static_cast<size_t>(i)].get(), false);
  }
  ShowNumber();
  if (Drawable* d = Drawable::instance.get()) d->ResetCanvas();
}

void TileBtnHandler::OnPaletteClicked() {
  engine::GameObject* palette = colorPalette.get();
  if (!palette) return;
  Drawable* canvas = Drawable::instance.get();
  // The palette's own active state decides between opening and closing, so no separate flag has to
  // be kept in step.
  if (!palette->activeSelf()) {
    engine::ui::ColorPicker* picker = palette->GetComponentInChildren<engine::ui::ColorPicker>(true);
    // Falls back to a picker elsewhere in the world when the palette has none among its children.
    if (!picker) picker = engine::ui::ColorPicker::Find(world());
    engine::Ref<TileBtnHandler> self(this);
    auto onChange = [self](engine::Color c) {
      if (TileBtnHandler* h = self.get()) h->SetColor(c);
    };
    auto onDone = [self](engine::Color c) {
      if (TileBtnHandler* h = self.get()) h->ColorFinished(c);
    };
    if (picker) {
      if (!colorInit) {
        picker->Open(Drawable::Pen_Colour, kPaletteTitle, onChange, onDone, false);
        colorInit = true;
      }
      picker->Open(Drawable::Pen_Colour, kPaletteTitle, onChange, onDone, false);
    }
    palette->SetActive(true);
    // Drawable::Update tests this flag, so dragging in the palette leaves no paint and starts no
    // drawing sound. The other branch must clear it, or the canvas would stay blocked.
    if (canvas) canvas->UIOpen = true;
  } else {
    palette->SetActive(false);
    if (canvas) canvas->UIOpen = false;
  }
}

void TileBtnHandler::SetColor(engine::Color colour) {
  // Each channel is limited to 0 to 1, so 1.2 is stored as 1. The pen is shared, so the next stamp
  // already uses the new colour.
  Drawable::Pen_Colour = glm::clamp(colour, engine::Color(0.0f), engine::Color(1.0f));
}

// The final colour is ignored; the pen keeps what SetColor last stored.
void TileBtnHandler::ColorFinished(engine::Color colour) { (void)colour; }

void TileBtnHandler::OnResetClicked() {
  const int n = static_cast<int>(grids.size());
  // Brings the overlays in line with gridIndex, which OnTileSelectionClicked may have moved
  // without touching them. The size itself is kept, and the patterns stay as they are.
  for (int i = 0; i < n; ++i) Show(grids[static_cast<size_t>(i)].get(), i == gridIndex);
  if (Drawable* d = Drawable::instance.get()) d->ResetCanvas();
}
