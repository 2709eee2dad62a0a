// UiAtlas: the small pictures the UI overlay draws (icons, buttons, round corners),
// copied into one shared page so a screen of them, with its plain-colour panels, is one
// draw call instead of one per picture.
//
//   engine::UiAtlas atlas;
//   engine::UiAtlas::Placement p;
//   if (atlas.Place(iconTexture, p)) uv = p.offset + uv * p.scale;  // draw with p.page
//   atlas.BeginFrame();  // between frames: the page grows or restarts here
//
// A picture joins the first time it is placed when it is RGBA, at most kMaxEntrySide on
// each side, clamped and linearly filtered, and owned by a TexturePtr (the atlas keeps a
// weak reference and notices when it dies, even if a new picture reuses its address).
// Each entry carries kPadding texels of its own edge around it, so linear sampling at its
// border reads what clamping reads in the picture itself. A plain colour (no texture) is
// placed on a white block of the page once the page exists. A picture that may give up
// its CPU copy after an upload (a generated sprite) does so once it is in the page.
//
// Changes: a picture whose pixels change is copied again (only its rectangle uploads);
// one that keeps changing (a canvas being painted) leaves the atlas after kMaxCopies
// copies and draws on its own. Placements made during a frame stay valid for that frame:
// when the page is full the picture draws on its own, and at the next BeginFrame the page
// doubles (up to kMaxPageSide, keeping every entry where it is) or, when pictures died
// and left holes, restarts empty so the live ones pack again.
//
// Lifecycle of the page: none -> made at the first placement (kFirstPageSide) -> grown
// between frames -> released with the atlas (the backend frees its GPU copy).
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class UiAtlas {
 public:
  static constexpr int kFirstPageSide = 512;
  static constexpr int kMaxPageSide = 2048;
  static constexpr int kMaxEntrySide = 512;
  static constexpr int kPadding = 2;
  static constexpr int kMaxCopies = 3;  // the first copy and two changes

  // uv in the page = offset + uv in the picture * scale.
  struct Placement {
    const Texture* page = nullptr;
    Vec2 offset{0.0f};
    Vec2 scale{1.0f};
  };

  // Where `texture` (nullptr = plain colour) lies in the page; false when it draws on its own.
  bool Place(const Texture* texture, Placement& out);
  // Between frames: grows or restarts the page when this frame asked for it.
  void BeginFrame();

  const Texture* page() const { return page_.get(); }
  size_t entryCount() const;  // pictures living in the page now
  bool Contains(const Texture* texture) const;

 private:
  struct Entry {
    std::weak_ptr<const Texture> source;
    uint32_t version = 0;
    int x = 0, y = 0, w = 0, h = 0;  // the picture's texels in the page (padding outside)
    int copies = 0;
    bool placed = false;  // in the page now
    bool own = false;     // draws on its own for good (not admissible, or kept changing)
  };
  struct Segment {  // a stretch of the packed area's top edge
    int x, y, w;
  };

  bool Admissible(const Texture& t) const;
  bool Allocate(int w, int h, int& x, int& y);
  void Copy(const Texture& source, const Entry& e);
  void MakePage(int width, int height);
  void Restart();       // forgets every entry
  void ClearPacking();  // an empty page but for the white block
  Placement PlacementOf(const Entry& e) const;

  TexturePtr page_;
  int whiteX_ = 0, whiteY_ = 0;   // the white block's corner
  std::vector<Segment> skyline_;  // left to right, covering the page width
  std::unordered_map<const Texture*, Entry> entries_;
  int64_t deadArea_ = 0;  // texels of entries whose picture died or left
  bool full_ = false;     // a placement failed this frame
};

}  // namespace engine
