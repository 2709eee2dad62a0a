// The gallery picker: lets the user choose an image; the chosen file's path (or "" when
// nothing was chosen) is handed to the callback on the main thread. Loading the file
// as a texture is the drawing module's job.
//
// Desktop: the picker offers the newest .png / .jpg in DATA_DIR/gallery (set with
// SetFolder); with none there it answers "" and logs why.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

class GalleryPicker {
 public:
  using Callback = std::function<void(const std::string& path)>;
  virtual ~GalleryPicker() = default;
  virtual void PickImage(int maxSize, Callback done) = 0;
};

std::unique_ptr<GalleryPicker> MakeDesktopGalleryPicker(std::string folder);

}  // namespace engine
