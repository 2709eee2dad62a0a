#include "engine/device/GalleryPicker.h"

#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

namespace {
class DesktopGalleryPicker final : public GalleryPicker {
 public:
  explicit DesktopGalleryPicker(std::string folder) : folder_(std::move(folder)) {}
  void PickImage(int /*maxSize*/, Callback done) override {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path best;
    fs::file_time_type bestTime{};
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string ext = it->path().extension().string();
      if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") continue;
      fs::file_time_type t = it->last_write_time(ec);
      if (best.empty() || t > bestTime) {
        best = it->path();
        bestTime = t;
      }
    }
    if (best.empty()) LogInfo("gallery: no picture in ", folder_);
    if (done) done(best.string());
  }

 private:
  std::string folder_;
};
}  // namespace

std::unique_ptr<GalleryPicker> MakeDesktopGalleryPicker(std::string folder) {
  return std::make_unique<DesktopGalleryPicker>(std::move(folder));
}

}  // namespace engine
