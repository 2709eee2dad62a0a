// Internal: GPU objects whose CPU owner died are queued here and freed by the backend
// at its next frame (on the GL thread). Handles are backend ids; 0 is never queued.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

void ReleaseGpuTexture(uint32_t handle);
void ReleaseGpuMesh(uint32_t handle);
// The backend takes the queued handles (and empties the queues).
void TakeGpuReleases(std::vector<uint32_t>& textures, std::vector<uint32_t>& meshes);

}  // namespace engine
