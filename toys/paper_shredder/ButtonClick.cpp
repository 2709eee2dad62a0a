/*
 * Links the shell's reset and context buttons to the paper shredder and keeps one gallery picture
 * on two materials. The callbacks are registered on enabling, before Start blanks both materials.
 * A context click runs PickImage, whose answer comes back through OnImagePicked and ends on the
 * materials; a reset clears them and hides the shreds through the ShreddedPieceHandler instance.
 */
#include "toys/paper_shredder/ButtonClick.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/render/GalleryImage.h"
#include "engine/render/Material.h"
#include "shell/ButtonClickScript.h"
#include "toys/paper_shredder/DragPaper.h"
#include "toys/paper_shredder/ShreddedPieceHandler.h"

ENGINE_REGISTER_COMPONENT(ButtonClick);

namespace {
// An id of 0 means the field was not set and gives null, so callers test the result before using
// it.
engine::MaterialPtr MaterialOf(const engine::MaterialAsset& a) { return a.id ? engine::MaterialById(a.id) : nullptr; }
}  // namespace

void ButtonClick::Visit(engine::FieldVisitor& v) {
  v.Field("paperMat", paperMat);
  v.Field("paperStackMat", paperStackMat);
  v.Field("papers", papers);
}

void ButtonClick::OnEnable() {
  // Registers on the first enabling and not on later ones, because hasStarted() is true by then.
  if (!hasStarted()) RegisterCallbacks();
}

void ButtonClick::Start() {
  if (!MaterialOf(paperMat))
    engine::LogError("ButtonClick '", gameObject()->Path(), "': field 'paperMat' is missing; no picture on the sheet");
  if (!MaterialOf(paperStackMat))
    engine::LogWarning("ButtonClick '", gameObject()->Path(),
                       "': field 'paperStackMat' is missing; no picture on the stack");
  // Materials live for the run; a new visit starts with blank paper.
  if (engine::MaterialPtr m = MaterialOf(paperMat)) m->SetTexture(kSheetTexture, nullptr);
  if (engine::MaterialPtr m = MaterialOf(paperStackMat)) m->SetMainTexture(nullptr);
}

void ButtonClick::RegisterCallbacks() {
  // The shell keeps these callbacks and may call them after this component is gone. The reference
  // then yields null and the click does nothing, where a captured this would dangle.
  engine::Ref<ButtonClick> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (ButtonClick* b = self.get()) b->Reset();
  });
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (ButtonClick* b = self.get()) b->PickImage();
  });
}

void ButtonClick::PickImage() {
  // Clears shredd on the sheets before the gallery opens, so DragPaper::Update stops releasing
  // shreds.
  for (auto& ref : papers)
    if (engine::GameObject* paper = ref.get())
      if (auto* drag = paper->GetComponent<Shredder::DragPaper>(); drag && drag->shredd) drag->shredd = false;
  engine::Ref<ButtonClick> self(this);
  const std::string permission = engine::Device::Gallery().PickImage(
      [self](const std::string& path) {
        if (ButtonClick* b = self.get()) b->OnImagePicked(path);
      },
      "Select a PNG image", "image/png");
  engine::LogDebug("Permission result: ", permission);
}

void ButtonClick::OnImagePicked(const std::string& path) {
  engine::LogDebug("Image path: ", path);
  if (path.empty()) return;
  engine::TexturePtr texture = engine::LoadGalleryImage(path, kMaxPictureSize);
  if (!texture) {
    engine::LogWarning("Couldn't load texture from ", path);
    return;
  }
  texture->name = "gallery picture";
  // Sheet and stack share one texture object, so the file is loaded once.
  if (engine::MaterialPtr m = MaterialOf(paperMat)) m->SetTexture(kSheetTexture, texture);
  if (engine::MaterialPtr m = MaterialOf(paperStackMat)) m->SetMainTexture(texture);
}

void ButtonClick::Reset() {
  if (engine::MaterialPtr m = MaterialOf(paperMat)) m->SetTexture(kSheetTexture, nullptr);
  // The stack's picture is its main texture, so that is what comes off.
  if (engine::MaterialPtr m = MaterialOf(paperStackMat)) m->SetMainTexture(nullptr);
  if (ShreddedPieceHandler* heap = ShreddedPieceHandler::instance.get()) heap->DisablePiece();
}
