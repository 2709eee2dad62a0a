// SelectionScreenPlacing: the selection screen. Once per run, when the terms are
// accepted, it builds one button per catalogue entry, two per row (its object is the
// list container; the container's width W sets the button size b = W / 3), copies each
// entry's overlay flags into its button's ButtonClickScript and plays the opening: the
// list slides in from the right, the header items fly to their places and, with nine
// entries or more, the list scrolls from its bottom to its top.
//
// Entries "Adv" use the moreGames templates in turn; "comingSoon" entries are copies of
// the comingSoon template. A placeholder alone in its row (the last of an odd list) is
// centred across the row; one that shares its row with another entry keeps its column
// position, so a list that mixes real toys and placeholders never stacks them.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "shell/ShellServices.h"

namespace engine::ui {
class RectTransform;
}

class SelectionScreenPlacing : public SelectionScreenLink {
  ENGINE_COMPONENT(SelectionScreenPlacing)

 public:
  static engine::Ref<SelectionScreenPlacing> instance;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void startSelectionAnimation() override;
  void setLevelScreen(int totalLevels, int columns);
  void StartingDelay();
  engine::Routine VerticalScroll();

  // Layout of entry i in a container W wide (children anchored at its top left, y
  // growing upwards): the position of its centre; `centred` puts it at W / 2.
  struct Slot {
    float x = 0, y = 0;
  };
  static Slot SlotFor(int index, float containerWidth, bool centred);
  static float ContainerHeight(int entries, float containerWidth);

  engine::Ref<engine::GameObject> colliderScrolling;
  bool isOpened = false;
  engine::Ref<engine::GameObject> BtnPrefab;
  std::vector<engine::Ref<engine::GameObject>> moreGames;
  float btnSize = 0.0f;
  int rows = 0;
  int totalGames = 6;
  int moreGamesPlaced = 0;
  engine::Ref<engine::GameObject> comingSoon;
  engine::Ref<engine::ui::RectTransform> Title, HeadPhoneImage, settingBtn, rateUsBtn;
  engine::Ref<engine::ui::RectTransform> Title_TargetPos, HeadPhones_TargetPos, settingBtn_TargetPos, rateUs_TargetPos;
  // The scroll view around the container, whose viewport bounds the start scroll (optional).
  engine::Ref<engine::ui::RectTransform> viewport;

  // The copies made for the entries, in entry order (inactive ones included).
  const std::vector<engine::Ref<engine::GameObject>>& placed() const { return placed_; }

 private:
  engine::ui::RectTransform* Container() const;
  std::vector<engine::Ref<engine::GameObject>> placed_;
};
