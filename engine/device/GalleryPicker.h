// The gallery picker: lets the user choose a picture. PickImage returns the permission
// result at once; the chosen file's path (or "" when the user cancelled or nothing could
// be offered) reaches the callback later, always on the main thread, from Poll() (the
// device system calls it once a frame). Loading the file as a texture is the drawing
// module's job (engine/render/GalleryImage.h).
//
// Desktop answers, first match wins:
//   1. a queued scripted answer (QueueAnswer: the script line `gallery FILE|cancel`);
//   2. a folder of pictures (`--gallery DIR`, else DATA_DIR/gallery when it holds any):
//      each pick offers the next .png there, in name order, round and round;
//   3. a file chooser (zenity or kdialog found on PATH) in a windowed run: started
//      without a shell, with fixed arguments only, read on a worker thread;
//   4. otherwise "" with a log line saying why.
// A phone build puts its own picker behind this interface (Device::SetGallery).
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

class GalleryPicker {
 public:
  using Callback = std::function<void(const std::string& path)>;
  virtual ~GalleryPicker() = default;
  // Starts a choice; returns the permission result ("Granted" or "Denied").
  virtual std::string PickImage(Callback done, const std::string& title, const std::string& mimeType) = 0;
  // Main thread, once a frame: hands finished choices to their callbacks.
  virtual void Poll() {}
  // The next pick answers this path ("" = the user cancels) without asking anyone.
  virtual void QueueAnswer(std::string path) = 0;
};

struct DesktopGalleryOptions {
  std::string folder;          // --gallery DIR; empty: none given
  std::string fallbackFolder;  // DATA_DIR/gallery
  bool allowChooser = false;   // a windowed run may start a file chooser
};

std::unique_ptr<GalleryPicker> MakeDesktopGalleryPicker(DesktopGalleryOptions options);

}  // namespace engine
