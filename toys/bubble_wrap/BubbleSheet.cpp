#include "toys/bubble_wrap/BubbleSheet.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "toys/bubble_wrap/BubbleManager.h"
#include "shell/ToyKit.h"

ENGINE_REGISTER_COMPONENT(BubbleSheet);

namespace {
constexpr float kRowStep = 0.8660254f;  // rows of a staggered sheet sit sqrt(3)/2 pitches apart
// Limits on what a scene may ask for: a few rings of margin, a view of about 4,000
// bubbles at the most.
constexpr int kMaxMargin = 4;
constexpr float kMaxViewArea = 4000.0f;
}  // namespace

void BubbleSheet::Visit(engine::FieldVisitor& v) {
  v.Field("bubble", bubble);
  v.Field("manager", manager);
  v.Field("pitch", pitch);
  v.Field("margin", margin);
}

void BubbleSheet::GridFor(float viewWidth, float viewHeight, float pitch, int margin, int& columns, int& rows) {
  columns = static_cast<int>(std::ceil(viewWidth / pitch)) + 2 * margin;
  rows = static_cast<int>(std::ceil(viewHeight / (pitch * kRowStep))) + 2 * margin;
  // An odd count centres a bubble on the middle of the view.
  columns |= 1;
  rows |= 1;
}

void BubbleSheet::Awake() {
  engine::GameObject* proto = bubble.get();
  BubbleManager* m = manager.get();
  if (!toykit::RequireRef(*this, proto, "bubble", "no sheet is built") ||
      !toykit::RequireRef(*this, m, "manager", "no sheet is built"))
    return;
  if (!toykit::CheckField(*this, pitch > 0.05f, "pitch", "must be above 0.05", "using 1")) pitch = 1.0f;
  float viewHeight = 10.0f, viewWidth = 10.0f * world().screen().width / std::max(1, world().screen().height);
  if (engine::Camera* cam = engine::Camera::main(world()); cam && cam->orthographic) {
    viewHeight = 2.0f * cam->orthographicSize;
    viewWidth = viewHeight * cam->aspect();
  }
  if (margin < 0 || margin > kMaxMargin) {
    toykit::Report(*this, toykit::Severity::Error, "field 'margin' ", margin, " is outside 0 to ", kMaxMargin,
                   "; using ", std::clamp(margin, 0, kMaxMargin));
    margin = std::clamp(margin, 0, kMaxMargin);
  }
  if (!(viewWidth > 0.0f && viewHeight > 0.0f && viewWidth * viewHeight <= kMaxViewArea * pitch * pitch)) {
    toykit::Report(*this, toykit::Severity::Error, "a view of ", viewWidth, " x ", viewHeight,
                   " units would need too many bubbles; no sheet is built");
    return;
  }
  int columns = 0, rows = 0;
  GridFor(viewWidth, viewHeight, pitch, margin, columns, rows);

  const float rowStep = pitch * kRowStep;
  // Odd rows sit half a pitch to the right: the whole sheet moves a quarter pitch left,
  // so it is as wide on both sides of the view's centre.
  const engine::Vec3 origin(-0.5f * (columns - 1) * pitch - 0.25f * pitch, -0.5f * (rows - 1) * rowStep, 0.0f);
  m->bubbleGameObjs.reserve(m->bubbleGameObjs.size() + static_cast<size_t>(columns * rows));
  for (int r = 0; r < rows; ++r) {
    const float shift = (r & 1) ? 0.5f * pitch : 0.0f;
    for (int c = 0; c < columns; ++c) {
      const engine::Vec3 local = origin + engine::Vec3(c * pitch + shift, r * rowStep, 0.0f);
      engine::GameObject* b =
          world().Instantiate(proto, transform().TransformPoint(local), transform().rotation(), gameObject());
      b->SetName(engine::Str("Bubble_", r * columns + c));
      m->bubbleGameObjs.emplace_back(b);
    }
  }
}
