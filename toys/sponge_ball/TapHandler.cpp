/*
 * Update consumes a hit left in raycastHit and flagged by isHitting.
 */
#include "toys/sponge_ball/TapHandler.h"

#include "engine/assets/Registry.h"
#include "toys/sponge_ball/SpongeEffect.h"

namespace SpongeBall {

ENGINE_REGISTER_COMPONENT(TapHandler);

void TapHandler::Visit(engine::FieldVisitor& v) {
  v.Field("pressureForce", pressureForce);
  v.Field("pressureOffset", pressureOffset);
}

void TapHandler::Update() {
  if (!isHitting) return;
  // The flag is cleared before the lookup, so a hit whose object has vanished is dropped rather
  // than retried every frame.
  isHitting = false;
  engine::GameObject* hit = raycastHit.object.get();
  SpongeEffect* sponge = hit ? hit->GetComponent<SpongeEffect>() : nullptr;
  if (sponge) sponge->ApplyPressureToPoint(raycastHit.point + raycastHit.normal * pressureOffset, pressureForce);
}

}  // namespace SpongeBall
