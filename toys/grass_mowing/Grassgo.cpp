/*
 * Switches off each "Finish" object the volume enters and raises the mower's shared count, without
 * checking for the last blade.
 */
#include "toys/grass_mowing/Grassgo.h"

#include "engine/assets/Registry.h"
#include "engine/physics/Collider.h"
#include "toys/grass_mowing/harvest.h"

ENGINE_REGISTER_COMPONENT(Grassgo);

void Grassgo::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Finish")) return;
  other.gameObject()->SetActive(false);
  ++harvest::count;
}
