// Internal: GPU objects whose CPU owner died are queued here and freed by the backend
// at its next frame (on the GL thread). Handles are backend ids; 0 is never queued.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

// owner = the id of the backend that made the handle (a later backend ignores them).
void ReleaseGpuTexture(uint32_t owner, uint32_t handle);
void ReleaseGpuMesh(uint32_t owner, uint32_t handle);
// Backend `owner` takes its queued handles; handles of other owners are dropped.
void TakeGpuReleases(uint32_t owner, std::vector<uint32_t>& textures, std::vector<uint32_t>& meshes);

}  // namespace engine
