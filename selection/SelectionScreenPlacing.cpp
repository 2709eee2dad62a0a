/*
 * Builds a two-column grid of buttons under this object from the catalogue lists and plays the
 * opening. Awake claims the static instance; Start or an outside call then enters
 * startSelectionAnimation, which runs setLevelScreen, parks the container off screen and schedules
 * StartingDelay. That step marks the game manager as opened, moves the header and the list, and
 * starts VerticalScroll for longer lists. The grid has to exist before the container is parked,
 * because btnSize, rows and the container's height come from setLevelScreen.
 */
#include "selection/SelectionScreenPlacing.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "selection/ReadXml.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "shell/UiAccess.h"

ENGINE_REGISTER_COMPONENT(SelectionScreenPlacing);

engine::Ref<SelectionScreenPlacing> SelectionScreenPlacing::instance;

using engine::ui::RectTransform;

void SelectionScreenPlacing::Visit(engine::FieldVisitor& v) {
  v.Field("canvasParent", canvasParent);
  v.Field("colliderScrolling", colliderScrolling);
  v.Field("isOpened", isOpened);
  v.Field("BtnPrefab", BtnPrefab);
  v.Field("moreGames", moreGames);
  v.Field("comingSoon", comingSoon);
  v.Field("Title", Title);
  v.Field("HeadPhoneImage", HeadPhoneImage);
  v.Field("settingBtn", settingBtn);
  v.Field("rateUsBtn", rateUsBtn);
  v.Field("Title_TargetPos", Title_TargetPos);
  v.Field("HeadPhones_TargetPos", HeadPhones_TargetPos);
  v.Field("settingBtn_TargetPos", settingBtn_TargetPos);
  v.Field("rateUs_TargetPos", rateUs_TargetPos);
  v.Field("viewport", viewport);
}

RectTransform* SelectionScreenPlacing::Container() const { return RectTransform::Require(gameObject()); }

void SelectionScreenPlacing::Awake() {
  if (!instance) {
    instance = this;
    live = this;
  } else {
    // A reload of the first scene: the live screen stays; this copy's canvas goes.
    if (engine::GameObject* c = canvasParent.get()) world().Destroy(c);
  }
}

// A duplicate that goes away must leave the surviving screen registered, so each reference is
// reset only if it points here.
void SelectionScreenPlacing::OnDestroy() {
  if (instance.get() == this) instance.Reset();
  if (live.get() == this) live.Reset();
}

void SelectionScreenPlacing::Start() {
  if (instance.get() != this) return;
  GameManager* gm = GameManager::instance.get();
  // Without a GameManager nothing starts here, whereas a direct call to startSelectionAnimation
  // goes ahead without one.
  if (gm && !gm->isOpened && GameContsants::GetAgreed() == "Agreed") startSelectionAnimation();
}

void SelectionScreenPlacing::startSelectionAnimation() {
  GameManager* gm = GameManager::instance.get();
  // The manager's isOpened stops a replay once the opening has run; placed_ blocks a second call
  // in the half second before StartingDelay sets that flag.
  if (!isOpened && GameContsants::GetAgreed() == "Agreed" && !(gm && gm->isOpened) && placed_.empty()) {
    RectTransform* c = Container();
    setLevelScreen(0, 2);
    // Off to the right by a screen width, scrolled to the bottom of the list (as far as
    // the scroll view lets the list go).
    float scale = 1.0f;
    // The screen width is in pixels but positions are in canvas units: 1080 pixels at scale 1.2
    // give 900. The lower bound prevents a division by zero.
    if (engine::ui::Canvas* canvas = c->canvas()) scale = std::max(canvas->scaleFactor(), 1e-3f);
    float offRight = static_cast<float>(world().screen().width) / scale;
    float bottom = btnSize * static_cast<float>(rows);
    if (RectTransform* vp = viewport.get()) {
      vp->EnsureLayout();
      // Limits the start offset to the distance the list can travel. For a width of 900 and 17
      // entries, 300 * 9 = 2700 is cut to 3450 - 1600 = 1850 in a viewport 1600 high; a list
      // shorter than the viewport gives 0.
      bottom = std::clamp(bottom, 0.0f, std::max(0.0f, c->size().y - vp->size().y));
    }
    c->SetAnchoredPosition(engine::Vec2(offRight, bottom));
    engine::Ref<SelectionScreenPlacing> self(this);
    Invoke(
        "StartingDelay",
        [self] {
          if (SelectionScreenPlacing* s = self.get()) s->StartingDelay();
        },
        0.5f);
  }
  if (engine::GameObject* cp = canvasParent.get()) world().DontDestroyOnLoad(cp);
}

// Two margins m = 0.35 b, plus a step of b + m for each row after the first. For w = 900 and 17
// entries, b = 300, m = 105 and r = 9, so the height is 210 + 405 * 8 = 3450.
float SelectionScreenPlacing::ContainerHeight(int entries, float w) {
  float b = w / 3.0f;
  float m = b * 0.7f * 0.5f;
  int r = (entries + 1) / 2;
  return 2.0f * m + (b + m) * static_cast<float>(r - 1);
}

// Even indices go left, odd ones right. For w = 900 the centres lie at x = 281.25 and 633.75, with
// y about -196.2 in row 0 and -557.0 in row 1, then 352.5 lower per row. Row 0 has its own
// formula, so the first gap is slightly larger.
SelectionScreenPlacing::Slot SelectionScreenPlacing::SlotFor(int i, float w, bool centred) {
  float b = w / 3.0f;
  float m = b * 0.7f * 0.5f;
  int r = i / 2, j = i % 2;
  Slot s;
  s.x = j == 0 ? 1.25f * m + 0.5f * b : 1.75f * m + 1.5f * b;
  float rf = static_cast<float>(r);
  s.y = r == 0 ? -0.5f * b - b / 6.5f : -0.5f * b - (b / 5.5f + 0.5f * m * rf + b * rf);
  if (centred) s.x = w / 2.0f;
  return s;
}

// Both arguments are ignored. A direct call would append a second set of copies, since placed_ is
// checked only in startSelectionAnimation.
void SelectionScreenPlacing::setLevelScreen(int, int) {
  CatalogueLists& cat = ReadXml::lists();
  const int n = static_cast<int>(cat.size());
  RectTransform* c = Container();
  c->EnsureLayout();
  const float w = c->size().x;
  totalGames = n;
  rows = (n + 1) / 2;
  btnSize = w / 3.0f;
  const float b = btnSize;
  c->SetInsetAndSizeFromParentEdge(engine::ui::Edge::Top, 0.0f, ContainerHeight(n, w));

  auto place = [&](engine::GameObject* obj, Slot s) {
    RectTransform* rt = RectTransform::Require(obj);
    // Children sit relative to the container's top-left corner.
    rt->SetAnchors(engine::Vec2(0.0f, 1.0f), engine::Vec2(0.0f, 1.0f));
    rt->SetAnchoredPosition(engine::Vec2(s.x, s.y));
  };
  // A template 200 wide with b = 300 is scaled by 1.5 + 0.15 = 1.65; one without a width gets 1.15
  // instead of a division by zero.
  auto scaleToButton = [&](engine::GameObject* obj) {
    RectTransform* rt = RectTransform::Require(obj);
    float own = rt->sizeDelta().x;
    float s = (own > 0.0f ? b / own : 1.0f) + 0.15f;
    obj->transform().SetLocalScale(engine::Vec3(s, s, 1.0f));
  };

  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < 2; ++j) {
      const int i = 2 * r + j;
      if (i >= n) break;
      const std::string& scene = cat.SceneNameList[static_cast<size_t>(i)];
      engine::GameObject* made = nullptr;
      bool soon = false;
      if (scene == "Adv") {
        if (moreGamesPlaced < static_cast<int>(moreGames.size()) && moreGames[static_cast<size_t>(moreGamesPlaced)]) {
          made = world().Instantiate(moreGames[static_cast<size_t>(moreGamesPlaced)].get(), gameObject());
          scaleToButton(made);
          made->SetActive(true);
        } else {
          engine::LogWarning("selection screen: no more-apps template left for entry ", i);
        }
        // Counts the Adv entries met, not the copies made, so it advances even when no template
        // was left.
        ++moreGamesPlaced;
      } else if (scene == "comingSoon") {
        soon = true;
        if (engine::GameObject* t = comingSoon.get()) {
          made = world().Instantiate(t, gameObject());
          made->SetActive(true);
        }
      } else if (engine::GameObject* t = BtnPrefab.get()) {
        made = world().Instantiate(t, gameObject());
        scaleToButton(made);
        made->SetName(scene);
        made->SetActive(true);
        if (auto* img = made->GetComponent<engine::ui::Image>())
          img->SetSprite(kButtonSpriteFolder + cat.SpriteNameList[static_cast<size_t>(i)]);
        if (auto* h = made->GetComponent<ButtonClickScript>()) {
          h->setResetBtn = cat.ResetOnList[static_cast<size_t>(i)];
          h->setAbstBtn = cat.AbstBtnList[static_cast<size_t>(i)];
          h->setVibrateBtn = cat.VibrateBtnList[static_cast<size_t>(i)];
          h->abstBtnName = cat.AbstBtnNameList[static_cast<size_t>(i)];
        }
      }
      // With no template the entry's slot stays empty and nothing enters placed_, so an index into
      // placed_ can fall behind the catalogue index.
      if (!made) continue;
      // A placeholder is centred across its row when it stands alone there (the last
      // entry of an odd list); beside another entry it keeps its column, so the two
      // never cover each other.
      const bool aloneInRow = j == 0 && i + 1 >= n;
      place(made, SlotFor(i, w, soon && aloneInRow));
      if (n % 2 == 1 && r == 9 && j == 1 && !soon) made->SetActive(false);
      placed_.emplace_back(made);
    }
  }
}

void SelectionScreenPlacing::StartingDelay() {
  if (GameManager* gm = GameManager::instance.get()) gm->isOpened = true;
  // Adds the difference in local y to the anchored y, so item and target may have different
  // anchors but need the same parent. Anchored 50, local 100 and target -300 end at -350.
  auto toTargetY = [](const engine::Ref<RectTransform>& item, const engine::Ref<RectTransform>& target, float dur) {
    RectTransform* it = item.get();
    RectTransform* tg = target.get();
    if (!it || !tg) return;
    float y = it->anchoredPosition().y + (tg->localPosition().y - it->localPosition().y);
    shellui::TweenAnchoredY(it, y, dur);
  };
  if (RectTransform* t = Title.get()) shellui::TweenScale(t, 0.5f, 1.0f);
  toTargetY(Title, Title_TargetPos, 2.0f);
  toTargetY(HeadPhoneImage, HeadPhones_TargetPos, 2.0f);
  toTargetY(settingBtn, settingBtn_TargetPos, 2.0f);
  toTargetY(rateUsBtn, rateUs_TargetPos, 2.0f);
  shellui::TweenAnchoredX(Container(), 0.0f, 2.0f);
  if (totalGames < 9) {
    if (engine::GameObject* g = colliderScrolling.get()) g->SetActive(false);
    return;
  }
  if (engine::GameObject* t = comingSoon.get()) {
    engine::Vec3 p = t->transform().position();
    t->transform().SetPosition(engine::Vec3(0.0f, p.y, 0.0f));
  }
  StartRoutine(VerticalScroll());
}

engine::Routine SelectionScreenPlacing::VerticalScroll() {
  // Outlasts the 2 second slide begun in StartingDelay, so the sideways and vertical moves do not
  // overlap.
  co_await engine::WaitForSeconds{2.15f};
  shellui::TweenAnchoredY(Container(), 0.0f, 2.0f);
  co_await engine::WaitForSeconds{2.0f};
  if (engine::GameObject* g = colliderScrolling.get()) g->SetActive(false);
  co_await engine::WaitForSeconds{0.1f};
}
