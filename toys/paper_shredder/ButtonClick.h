// ButtonClick: the paper shredder's two shell buttons. The context action (PickImage)
// opens the gallery; the chosen PNG, scaled to at most 512 pixels on its longer side,
// shows on the sheet (texture "Texture2D_BEABFA07" of paperMat) and on the paper stack
// (the main texture of paperStackMat). Reset takes the picture off both and hides the
// shreds. A cancelled or unreadable choice changes nothing and logs why.
//
// Scene fields: paperMat, paperStackMat, papers (the sheets, each with a DragPaper).
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Texture.h"

class ButtonClick : public engine::Component {
  ENGINE_COMPONENT(ButtonClick)

 public:
  static constexpr int kMaxPictureSize = 512;
  static constexpr const char* kSheetTexture = "Texture2D_BEABFA07";

  engine::MaterialAsset paperMat;
  engine::MaterialAsset paperStackMat;
  std::vector<engine::Ref<engine::GameObject>> papers;

  void Visit(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void Start() override;

  void PickImage();
  void Reset();
  // The gallery's answer: a path, or "" when the user cancelled.
  void OnImagePicked(const std::string& path);

 private:
  void RegisterCallbacks();
};
