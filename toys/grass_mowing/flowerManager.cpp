/*
 * Switches the heads listed in the scene field back on, passing over references that give no
 * object.
 */
#include "toys/grass_mowing/flowerManager.h"

#include "engine/assets/Registry.h"

ENGINE_REGISTER_COMPONENT(flowerManager);

void flowerManager::Visit(engine::FieldVisitor& v) { v.Field("flowerChildren", flowerChildren); }

void flowerManager::EnableFlower() {
  for (auto& head : flowerChildren)
    if (engine::GameObject* g = head.get()) g->SetActive(true);
}
