// Glitter: one piece of glitter, simulated by the colouring toy in bulk (a sprinkle is
// 2745 pieces, so a piece is a plain record, not a scene object with its own body).
// A piece falls from the sprinkle height under gravity onto the tray below it:
//   - on the paper (the "Finish" trigger volume) it sticks: it stays where it landed,
//     flat, and never moves again;
//   - on the tray's rim (a "Finish" object it touches in a contact) it stays loose and is
//     marked `destroySparkel`; such a piece is shaken off when it next settles while
//     `shakeCount` is 3;
//   - past the tray it keeps falling until it reaches the catch plane ("Respawn") and is
//     removed.
#pragma once
#include "engine/math/Math.h"

struct Glitter {
  enum class State { Falling, Stuck, Loose, Gone };

  engine::Vec2 position{0.0f};  // world x, y over the tray
  float height = 0.0f;          // above the paper; the catch plane is at kRespawnHeight
  float speed = 0.0f;           // downwards, units a second
  float angle = 0.0f;           // whole degrees about the view axis
  engine::Color colour{1.0f};
  bool destroySparkel = false;
  bool overTray = true;  // false: it missed the tray and falls past it
  State state = State::Falling;

  static constexpr float kGravity = 9.81f;
  static constexpr float kRespawnHeight = -3.0f;

  // Where a piece that reaches the tray comes to rest.
  enum class Surface { Paper, Rim, None };

  // One step of `dt` seconds. `landing` tells what lies under the piece. Returns true
  // when the piece changed state in this step (it stuck, came to rest on the rim or
  // was removed).
  bool Step(float dt, Surface landing);
  // A shake of the tray: a loose piece is lifted and settles again; it is shaken off
  // (falls past the tray) when it is marked and `shakeCount` is 3.
  void Shake(int shakeCount);
};
