// UiAtlas: a skyline-packed page of small UI pictures with their edges extruded.
#include "engine/render/UiAtlas.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr int kWhiteSide = 8;  // the plain-colour block; its centre is sampled

int64_t PaddedArea(int w, int h) { return int64_t(w + 2 * UiAtlas::kPadding) * int64_t(h + 2 * UiAtlas::kPadding); }

}  // namespace

bool UiAtlas::Admissible(const Texture& t) const {
  const int w = t.width(), h = t.height();
  return w > 0 && h > 0 && w <= kMaxEntrySide && h <= kMaxEntrySide && t.format() == TextureFormat::RGBA8 &&
         t.wrap == TextureWrap::Clamp && t.filter == TextureFilter::Linear;
}

void UiAtlas::MakePage(int width, int height) {
  TexturePtr page = Texture::Create(width, height, Color(0, 0, 0, 0));
  if (!page) return;
  page->name = "ui-atlas";
  if (page_) {
    // Entries keep their texels: copy the old page into the corner of the new one; the
    // columns it adds are empty from the bottom.
    skyline_.push_back(Segment{page_->width(), 0, width - page_->width()});
    const int ow = page_->width(), oh = page_->height();
    const uint8_t* src = page_->pixels();
    uint8_t* dst = page->EditRect(0, 0, ow - 1, oh - 1);
    if (src && dst)
      for (int y = 0; y < oh; ++y)
        std::memcpy(dst + size_t(y) * size_t(width) * 4, src + size_t(y) * size_t(ow) * 4, size_t(ow) * 4);
  }
  page_ = std::move(page);
}

void UiAtlas::Restart() {
  entries_.clear();
  deadArea_ = 0;
  ClearPacking();
}

void UiAtlas::ClearPacking() {
  skyline_.clear();
  if (!page_) return;
  skyline_.push_back(Segment{0, 0, page_->width()});
  Allocate(kWhiteSide, kWhiteSide, whiteX_, whiteY_);
  if (uint8_t* px = page_->EditRect(whiteX_, whiteY_, whiteX_ + kWhiteSide - 1, whiteY_ + kWhiteSide - 1))
    for (int y = whiteY_; y < whiteY_ + kWhiteSide; ++y)
      std::memset(px + (size_t(y) * size_t(page_->width()) + size_t(whiteX_)) * 4, 0xff, size_t(kWhiteSide) * 4);
}

bool UiAtlas::Allocate(int w, int h, int& x, int& y) {
  if (!page_) return false;
  const int pw = page_->width(), ph = page_->height();
  // Bottom-left on the skyline: the lowest spot where it fits, then the leftmost.
  size_t best = skyline_.size();
  int bestY = ph + 1;
  for (size_t i = 0; i < skyline_.size(); ++i) {
    const int left = skyline_[i].x;
    if (left + w > pw) break;
    int top = 0;
    for (size_t j = i; j < skyline_.size() && skyline_[j].x < left + w; ++j) top = std::max(top, skyline_[j].y);
    if (top + h <= ph && top < bestY) {
      best = i;
      bestY = top;
    }
  }
  if (best == skyline_.size()) return false;
  x = skyline_[best].x;
  y = bestY;
  // The new segment covers [x, x + w); the ones it shadows shrink or go.
  size_t j = best;
  while (j < skyline_.size() && skyline_[j].x + skyline_[j].w <= x + w) ++j;
  if (j < skyline_.size() && skyline_[j].x < x + w) {
    skyline_[j].w -= x + w - skyline_[j].x;
    skyline_[j].x = x + w;
  }
  skyline_.erase(skyline_.begin() + std::ptrdiff_t(best), skyline_.begin() + std::ptrdiff_t(j));
  skyline_.insert(skyline_.begin() + std::ptrdiff_t(best), Segment{x, y + h, w});
  return true;
}

void UiAtlas::Copy(const Texture& source, const Entry& e) {
  const uint8_t* src = source.pixels();
  const int p = kPadding;
  uint8_t* dst = page_->EditRect(e.x - p, e.y - p, e.x + e.w + p - 1, e.y + e.h + p - 1);
  if (!src || !dst) return;
  const size_t pageRow = size_t(page_->width()) * 4, srcRow = size_t(e.w) * 4;
  for (int ry = -p; ry < e.h + p; ++ry) {
    const uint8_t* s = src + size_t(std::clamp(ry, 0, e.h - 1)) * srcRow;
    uint8_t* d = dst + size_t(e.y + ry) * pageRow + size_t(e.x - p) * 4;
    for (int i = 0; i < p; ++i) std::memcpy(d + size_t(i) * 4, s, 4);
    std::memcpy(d + size_t(p) * 4, s, srcRow);
    for (int i = 0; i < p; ++i) std::memcpy(d + size_t(p + e.w + i) * 4, s + srcRow - 4, 4);
  }
}

UiAtlas::Placement UiAtlas::PlacementOf(const Entry& e) const {
  const Vec2 size(float(page_->width()), float(page_->height()));
  return Placement{page_.get(), Vec2(float(e.x), float(e.y)) / size, Vec2(float(e.w), float(e.h)) / size};
}

bool UiAtlas::Place(const Texture* t, Placement& out) {
  if (!t) {
    if (!page_) return false;
    const Vec2 size(float(page_->width()), float(page_->height()));
    out = Placement{page_.get(), (Vec2(float(whiteX_), float(whiteY_)) + float(kWhiteSide) * 0.5f) / size, Vec2(0.0f)};
    return true;
  }
  auto [it, fresh] = entries_.try_emplace(t);
  Entry& e = it->second;
  if (!fresh && e.source.expired()) {
    // The picture known at this address died; another may live there now.
    if (e.placed) deadArea_ += PaddedArea(e.w, e.h);
    e = Entry{};
    fresh = true;
  }
  if (fresh) {
    e.source = t->weak_from_this();
    e.own = e.source.expired() || !Admissible(*t);
  }
  if (e.own) return false;
  if (!e.placed) {
    if (!page_) {
      MakePage(kFirstPageSide, kFirstPageSide);
      ClearPacking();
    }
    int x = 0, y = 0;
    if (!page_ || !Allocate(t->width() + 2 * kPadding, t->height() + 2 * kPadding, x, y)) {
      full_ = true;
      return false;
    }
    e.x = x + kPadding;
    e.y = y + kPadding;
    e.w = t->width();
    e.h = t->height();
    e.placed = true;
    e.version = t->version();
    e.copies = 1;
    Copy(*t, e);
    if (!t->gpuHandle) {
      // The page holds the picture now, as a GPU copy of its own would: a generated
      // sprite gives up its CPU copy (and reads it back from its file if asked).
      auto* source = const_cast<Texture*>(t);
      source->ClearDirty();
      source->UploadedWhole();
    }
  } else if (e.version != t->version()) {
    if (e.copies >= kMaxCopies || t->width() != e.w || t->height() != e.h) {
      deadArea_ += PaddedArea(e.w, e.h);
      e.placed = false;
      e.own = true;
      return false;
    }
    e.version = t->version();
    ++e.copies;
    Copy(*t, e);
  }
  out = PlacementOf(e);
  return true;
}

void UiAtlas::BeginFrame() {
  if (!full_) return;
  full_ = false;
  if (page_ && page_->width() < kMaxPageSide) {
    MakePage(page_->width() * 2, page_->height() * 2);
    return;
  }
  // The largest page is full: the room of pictures that died or left is won back by
  // packing the live ones again.
  for (const auto& [texture, e] : entries_)
    if (e.placed && e.source.expired()) deadArea_ += PaddedArea(e.w, e.h);
  if (deadArea_ > 0) Restart();
}

size_t UiAtlas::entryCount() const {
  size_t n = 0;
  for (const auto& [texture, e] : entries_) n += e.placed && !e.source.expired() ? 1 : 0;
  return n;
}

bool UiAtlas::Contains(const Texture* t) const {
  auto it = entries_.find(t);
  return it != entries_.end() && it->second.placed && !it->second.source.expired();
}

}  // namespace engine
