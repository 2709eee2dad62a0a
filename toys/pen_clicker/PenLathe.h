// PenLathe: the round parts of a pen (barrel, grip, button, cone, nib) as surfaces of
// revolution. On creation it turns `profile` (radius, height) points, bottom to top,
// about the object's y axis and gives the result to the MeshFilter on the object.
// Where the outline bends by more than `creaseAngle` degrees the edge stays sharp
// (a step between barrel and grip); elsewhere the surface is shaded smooth.
//
// Metal parts set `chrome`: their vertex colours carry a painted studio reflection (a
// bright window band and a dimmer fill band around the axis), which reads as polished
// metal under a single light.
//
// Scene fields: profile (at least two points), segments (around the axis), creaseAngle,
// chrome.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

class PenLathe : public engine::Component {
  ENGINE_COMPONENT(PenLathe)

 public:
  std::vector<engine::Vec2> profile;
  int segments = 32;
  float creaseAngle = 35.0f;
  bool chrome = false;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // The lathed mesh of a profile; nullptr when the profile has fewer than two points.
  static engine::MeshPtr Build(const std::vector<engine::Vec2>& profile, int segments, float creaseAngle,
                               bool chrome = false);
};
