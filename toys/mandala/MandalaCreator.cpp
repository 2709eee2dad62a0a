/*
 * Turns pointer input into strokes repeated round the origin. Start builds the collector and its
 * section lines; then Update handles press, drag and release in that order, creating MarkCount
 * lines, feeding them each moved point and clearing up. The current stroke has no variable of its
 * own: it is the last MarkCount entries of _lines, so MarkCount may change only together with
 * emptying _lines, as SectionIncreaser does. Destroying scene objects and dropping their handles
 * are separate steps.
 */
#include "toys/mandala/MandalaCreator.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "toys/mandala/ButtonClickManager.h"

ENGINE_REGISTER_COMPONENT(MandalaCreator);

engine::Ref<MandalaCreator> MandalaCreator::instance;

using engine::Vec3;

void MandalaCreator::Visit(engine::FieldVisitor& v) {
  v.Field("lineProperties", lineProperties);
  v.Field("MarkCount", MarkCount);
  v.Field("orderInLayer", orderInLayer);
  v.Field("MainCamera", MainCamera);
  v.Field("audSrc", audSrc);
}

void MandalaCreator::Awake() {
  // A second creator destroys its object here. Start and Update test instance again in case they
  // still run before it is gone, and OnDestroy leaves the first one registered.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
}

void MandalaCreator::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void MandalaCreator::Start() {
  if (instance.get() != this) return;
  if (!MainCamera)
    engine::LogError("MandalaCreator '", gameObject()->Path(),
                     "': field 'MainCamera' is missing; strokes are not drawn");
  if (!lineProperties.material)
    engine::LogError("MandalaCreator '", gameObject()->Path(),
                     "': field 'lineProperties.material' is missing; lines are drawn without a material");
  // Set before the collector is made, because CreateLines draws the section lines in myColor,
  // which is fully transparent by default.
  myColor = lineProperties.color;
  // The renderer keeps the strokes between frames: room for a stroke of kStrokePoints in
  // each of at most 18 sections (two vertices a point, twice that for the slots' room to
  // grow), so drawing does not grow the renderer's buffers as it goes.
  if (engine::RenderSystem* rs = engine::RenderSystem::Of(world())) rs->ReserveLines(size_t(kStrokePoints) * 4 * 18);
  CreateLineCollectorObject();
}

engine::Color MandalaCreator::BackgroundDefault(bool isBlack) {
  return isBlack ? engine::ColorRGBA8(255, 255, 255, 125) : engine::ColorRGBA8(0, 0, 0, 255);
}

std::shared_ptr<engine::Material> MandalaCreator::LineMaterial() const {
  return engine::MaterialById(lineProperties.material.id);
}

void MandalaCreator::CreateLineCollectorObject() {
  engine::GameObject* lines = world().CreateObject("Lines");
  lines->transform().SetPosition(Vec3(0.0f));
  _linesCollectorObject = lines;
  CreateLines();
}

void MandalaCreator::CreateLines() {
  // MarkParent is static and may still refer to the previous collector's marks, so it is cleared
  // before new ones are made.
  Mandala::Mark::MarkParent.Reset();
  engine::GameObject* collector = _linesCollectorObject.get();
  if (MarkCount <= 0 || !collector) return;
  const std::shared_ptr<engine::Material> mat = LineMaterial();
  // In radians: 18 sections give about 0.349, or 20 degrees, and each ray runs from the origin to
  // 20 units out.
  const float step = 2.0f * engine::kPi / static_cast<float>(MarkCount);
  float angle = 0.0f;
  for (int k = 0; k < MarkCount; ++k) {
    _marks.emplace_back(collector, lineProperties.width, myColor, lineProperties.cornerVertices,
                        lineProperties.endCapVertices, lineProperties.useWorldSpace, mat);
    _marks.back().AddPoint(Vec3(0.0f));
    _marks.back().AddPoint(Vec3(20.0f * std::cos(angle), 20.0f * std::sin(angle), 0.0f));
    engine::LogDebug("Positioning section lines");
    angle += step;
  }
}

bool MandalaCreator::Free() const {
  if (world().input().IsPointerOverUI()) return false;
  ButtonClickManager* tools = ButtonClickManager::instance.get();
  return !(tools && tools->UIOpen);
}

void MandalaCreator::Update() {
  if (instance.get() != this) return;
  engine::Input& in = world().input();
  const engine::Vec2 pointer = in.mousePosition();
  const Vec3 screen(pointer.x, pointer.y, 0.0f);
  if (in.GetMouseButtonDown() && Free()) {
    // Noting the position here makes the drag test below fail in the same frame, so a press
    // without movement adds no point and its lines are dropped on release.
    _lastMousePos = screen;
    CreateNewLineMandalaLineGroup();
    if (engine::AudioSource* s = audSrc.get()) s->Play();
  }
  if (in.GetMouseButton() && screen != _lastMousePos && Free()) {
    _lastMousePos = screen;
    if (engine::Camera* cam = MainCamera.get()) {
      // The depth is the distance from the camera to the plane z = 0: a camera at z = -10 gives
      // 10.
      Vec3 p = cam->ScreenToWorldPoint(Vec3(pointer.x, pointer.y, -cam->transform().position().z));
      AddPointToLastMandalaLineGroup(p);
    }
  }
  if (in.GetMouseButtonUp() && Free()) {
    RemoveNullMandalaLineGroups();
    _lastMousePos = kIdle;
    if (engine::AudioSource* s = audSrc.get()) s->Stop();
  }
}

void MandalaCreator::CreateNewLineMandalaLineGroup() {
  engine::GameObject* collector = _linesCollectorObject.get();
  if (!collector) return;
  const std::shared_ptr<engine::Material> mat = LineMaterial();
  for (int i = 0; i < MarkCount; ++i) {
    _lines.emplace_back(collector, lineProperties.width, lineProperties.color, lineProperties.cornerVertices,
                        lineProperties.endCapVertices, lineProperties.useWorldSpace, mat, orderInLayer);
    // A stroke gains a point a frame while the finger moves: room for half a minute of
    // it up front, so drawing does not reallocate; the rest goes back on release.
    _lines.back().Reserve(kStrokePoints);
  }
}

Vec3 MandalaCreator::RotatePointAroundPivot(Vec3 point, Vec3 pivot, Vec3 angles) {
  return engine::Euler(angles) * (point - pivot) + pivot;
}

void MandalaCreator::AddPointToLastMandalaLineGroup(Vec3 point) {
  const int n = MarkCount;
  // Keeps the subtraction below from wrapping round, for instance when a reset in mid-stroke has
  // emptied _lines.
  if (n <= 0 || _lines.size() < static_cast<size_t>(n)) return;
  // With 6 sections and 18 lines the current group is 12 to 17, and theta runs 60, 120 and so on
  // up to 360.
  const size_t first = _lines.size() - static_cast<size_t>(n);
  const float sector = 360.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float theta = sector * static_cast<float>(i + 1);
    _lines[first + static_cast<size_t>(i)].AddPoint(RotatePointAroundPivot(point, Vec3(0.0f), Vec3(0, 0, theta)));
  }
}

void MandalaCreator::RemoveNullMandalaLineGroups() {
  if (_lines.empty()) return;
  for (Mandala::Line& l : _lines) {
    if (l.GetPointsCount() < 2) {
      if (engine::GameObject* obj = l.GetParent()) world().Destroy(obj);
    }
  }
  const size_t group = static_cast<size_t>(std::max(MarkCount, 0));
  // Trimming comes before the erase, while the last group still sits at the tail; afterwards these
  // indices could point at older strokes.
  for (size_t k = _lines.size() > group ? _lines.size() - group : 0; k < _lines.size(); ++k) _lines[k].Trim();
  std::erase_if(_lines, [](const Mandala::Line& l) {
    // Catches both a line whose object is already gone and one just marked for destruction.
    engine::GameObject* obj = l.GetParent();
    return !obj || obj->isPendingDestroy();
  });
}

void MandalaCreator::ResetButton() {
  _lastMousePos = kIdle;
  // Clearing _lines drops only handles, so the objects are destroyed first, while they can still
  // be reached. The section lines stay.
  for (Mandala::Line& l : _lines)
    if (engine::GameObject* obj = l.GetParent()) world().Destroy(obj);
  _lines.clear();
  ButtonClickManager* tools = ButtonClickManager::instance.get();
  const engine::Color c = BackgroundDefault(tools && tools->isBlack);
  lineProperties.color = c;
  myColor = c;
}

void MandalaCreator::SectionIncreaser() {
  ButtonClickManager* tools = ButtonClickManager::instance.get();
  // The new section lines take this colour; lineProperties.color is left alone, so strokes keep
  // the one in use.
  myColor = BackgroundDefault(tools && tools->isBlack);
  _marks.clear();
  if (engine::GameObject* collector = _linesCollectorObject.get()) world().Destroy(collector);
  // Every line and section line lived under the collector.
  _lines.clear();
  // A count of 12 or more goes to 6; an odd 11 passes through 13 first.
  MarkCount = MarkCount < 12 ? MarkCount + 2 : 6;
  CreateLineCollectorObject();
}
