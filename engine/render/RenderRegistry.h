// Internal: the cameras, renderers, volumes and lights enabled in one World, kept by the
// components themselves (OnEnable adds, OnDisable / destruction removes) so the renderer
// never walks the scene tree.
#pragma once
#include <vector>

namespace engine {

class World;
class Camera;
class Renderer;
class PostProcessVolume;
class Light;

struct RenderRegistry {
  std::vector<Camera*> cameras;
  // Renderers know their slot here (Renderer::registrySlot_): adding and removing is O(1),
  // a removal leaves a null that the next frame's build compacts, keeping the order.
  std::vector<Renderer*> renderers;
  bool rendererGaps = false;
  std::vector<PostProcessVolume*> volumes;
  std::vector<Light*> lights;
  static RenderRegistry& Of(const World* world);
  void AddRenderer(Renderer* r);
  void RemoveRenderer(Renderer* r);
  void CompactRenderers();
  static void Forget(const World* world);
};

template <class T>
void RegistryAdd(std::vector<T*>& list, T* item) {
  for (T* t : list)
    if (t == item) return;
  list.push_back(item);
}
template <class T>
void RegistryRemove(std::vector<T*>& list, T* item) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == item) {
      list.erase(list.begin() + std::ptrdiff_t(i));  // keeps order: stable draw order
      return;
    }
}

}  // namespace engine
