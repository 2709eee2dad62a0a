// MandalaCreator: the mandala's stroke engine. The plane is cut into MarkCount sections
// round the world origin, marked by faint rays; every stroke becomes MarkCount lines,
// copy i turned by (i + 1) * 360 / n degrees, so the last copy follows the finger.
//
// A press that is free (not over UI, palette closed) starts a line group and the drawing
// sound; each held frame whose pointer moved appends the world point to every line of
// the last group; a free release drops the lines with fewer than two points. Reset and
// the section button (ButtonClickManager) call ResetButton and SectionIncreaser.
//
// Scene hierarchy made at run time: "Lines" at the origin -> child 0 "Marks" -> n "Mark";
// then one "Line" per stroke line, in creation order.
//
// Scene fields: lineProperties, MarkCount, orderInLayer, MainCamera (orthographic),
// audSrc (the drawing sound).
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "toys/mandala/Line.h"
#include "toys/mandala/LineProperties.h"
#include "toys/mandala/Mark.h"

namespace engine {
class AudioSource;
class Camera;
}  // namespace engine

class MandalaCreator : public engine::Component {
  ENGINE_COMPONENT(MandalaCreator)

 public:
  static engine::Ref<MandalaCreator> instance;

  Mandala::LineProperties lineProperties;
  int MarkCount = 18;
  int orderInLayer = 0;
  engine::Ref<engine::Camera> MainCamera;
  engine::Ref<engine::AudioSource> audSrc;
  engine::Color myColor{0.0f, 0.0f, 0.0f, 0.0f};

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void CreateLines();
  void ResetButton();
  void SectionIncreaser();

  // Exposed for the tools and tests.
  const std::vector<Mandala::Line>& lines() const { return _lines; }
  const std::vector<Mandala::Mark>& marks() const { return _marks; }
  engine::GameObject* collector() const { return _linesCollectorObject.get(); }
  engine::Vec3 lastMousePos() const { return _lastMousePos; }
  static engine::Vec3 RotatePointAroundPivot(engine::Vec3 point, engine::Vec3 pivot, engine::Vec3 angles);
  // The stroke colour a background starts with: white at alpha 125 on black, black on white.
  static engine::Color BackgroundDefault(bool isBlack);

 private:
  void CreateLineCollectorObject();
  void CreateNewLineMandalaLineGroup();
  void AddPointToLastMandalaLineGroup(engine::Vec3 point);
  void RemoveNullMandalaLineGroups();
  bool Free() const;
  std::shared_ptr<engine::Material> LineMaterial() const;

  static constexpr engine::Vec3 kIdle{0.0f, 0.0f, -2.0f};
  static constexpr int kStrokePoints = 2048;
  engine::Vec3 _lastMousePos = kIdle;
  engine::Ref<engine::GameObject> _linesCollectorObject;
  std::vector<Mandala::Line> _lines;
  std::vector<Mandala::Mark> _marks;
};
