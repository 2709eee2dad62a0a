/*
 * Moves one piece of glitter by gravity and settles its state: Step handles the fall and the
 * landing, and Shake sends a marked rim piece back into Step's fall.
 */
#include "toys/colouring/Glitter.h"

bool Glitter::Step(float dt, Surface landing) {
  if (state != State::Falling || !(dt > 0.0f)) return false;
  speed += kGravity * dt;
  const float before = height;
  height -= speed * dt;
  // The heights before and after the move are compared, so a fast piece cannot skip the landing.
  if (overTray && before >= 0.0f && height <= 0.0f) {
    if (landing == Surface::Paper) {
      height = 0.0f, speed = 0.0f, state = State::Stuck;
      return true;
    }
    if (landing == Surface::Rim) {
      height = 0.0f, speed = 0.0f, state = State::Loose, destroySparkel = true;
      return true;
    }
    overTray = false;
  }
  if (height <= kRespawnHeight) {
    state = State::Gone;
    return true;
  }
  return false;
}

void Glitter::Shake(int shakeCount) {
  if (state != State::Loose) return;
  if (destroySparkel && shakeCount == 3) {
    // Off the rim and down past the tray.
    state = State::Falling;
    overTray = false;
    speed = 0.5f;
    height = -0.01f;
  }
}
