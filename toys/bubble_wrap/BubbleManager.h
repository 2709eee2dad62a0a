// BubbleManager: the bubble-wrap sheet's one manager. It owns the list of bubbles, the
// burst counter and its text, and the refill: once every bubble a finger can reach is
// burst (its centre on the screen, no overlay button, panel or banner above it), the
// sheet refills itself 1.5 s later and the counter keeps counting; the shell's reset
// button refills at once and sets the counter back to 0. The sheet runs past the
// screen's edges and under the overlay; those bubbles burst when hit but are not waited for.
//
// While the finger is held (and the app lets the toy play), the bubble under it pops:
// one bubble a frame, the nearest hit by the main camera's ray whose collider is tagged
// "Player". The counter panel (the parent of `bubbleBurstText`) appears once the app
// lets the toy play.
//
// Scene fields: bubbleSprites (0 whole, 1 burst), bubbleGameObjs (filled by a
// BubbleSheet builder or listed), popSound, bubbleBurstText.
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine::ui {
class Text;
}

class BubbleManager : public engine::Component {
  ENGINE_COMPONENT(BubbleManager)

 public:
  static engine::Ref<BubbleManager> instance;

  std::vector<engine::SpriteAsset> bubbleSprites;
  std::vector<engine::Ref<engine::GameObject>> bubbleGameObjs;
  std::vector<engine::ClipAsset> popSound;
  int Counter = 0;         // bubbles burst since the last press of reset
  int resetCounter = 0;    // bubbles burst on the current sheet
  bool resetDone = false;  // an automatic refill is scheduled and has not yet run
  engine::Ref<engine::ui::Text> bubbleBurstText;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Refills the sheet. An automatic refill (resetDone) keeps the counter; otherwise the
  // counter goes back to 0.
  void Reset();
  // Counts one burst bubble and shows the counter (called by BubblePop::Pop).
  void CountBurst();

  // The orthographic size for a screen height in pixels; `current` for heights the
  // table does not list.
  static float OrthographicSizeFor(float screenHeight, float current);
  // Whether a finger can reach this bubble now: its centre is on the screen and not under the UI.
  bool InReach(const engine::GameObject& bubble) const;

 private:
  void ShowCounter();
  void FitCamera();
  bool AllInReachBurst() const;
  bool burstThisFrame_ = false;  // the refill check runs only on frames with a burst
};
