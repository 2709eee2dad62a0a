// Line strips for the frame stream; see LineGeometry.h.
#include "engine/render/LineGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderers.h"

namespace engine {

namespace {

constexpr float kMiterLimit = 4.0f;  // a miter longer than this many half-widths is cut back

Vec3 SideOf(const Vec3& view, const Vec3& dir) {
  Vec3 s = glm::cross(view, dir);
  float l = glm::length(s);
  return l > 1e-6f ? s / l : Vec3(0.0f);
}

// Writes strip pairs and fans into a vertex and index list; pairs are joined to the
// previous pair wherever the fans between them went.
struct Writer {
  std::vector<StreamVertex>& v;
  std::vector<uint32_t>& idx;
  uint32_t prevPair = 0;
  bool hasPrev = false;
  uint32_t base = 0;  // the index of v's first vertex in the buffer it goes into

  void Pair(const Vec3& a, const Vec3& b, float u, uint32_t col) {
    const uint32_t n = base + uint32_t(v.size());
    v.push_back(StreamVertex{a, Vec2(u, 0.0f), col});
    v.push_back(StreamVertex{b, Vec2(u, 1.0f), col});
    if (hasPrev)
      for (uint32_t i : {prevPair, n, n + 1, prevPair, n + 1, prevPair + 1}) idx.push_back(i);
    prevPair = n;
    hasPrev = true;
  }
  // Rim points c + (a cos s + b sin s) r for s in [0, sweep]; the centre has v = 0.5.
  void Fan(const Vec3& c, const Vec3& a, const Vec3& b, float r, float u, uint32_t col, int steps, float sweep) {
    const uint32_t first = base + uint32_t(v.size());
    v.push_back(StreamVertex{c, Vec2(u, 0.5f), col});
    for (int s = 0; s <= steps; ++s) {
      float ang = sweep * float(s) / float(steps);
      v.push_back(StreamVertex{c + (a * std::cos(ang) + b * std::sin(ang)) * r, Vec2(u, 0.0f), col});
    }
    for (int s = 0; s < steps; ++s)
      for (uint32_t i : {first, first + 1 + uint32_t(s), first + 2 + uint32_t(s)}) idx.push_back(i);
  }
};

// The walk along a line's distinct points; it can stop and go on later from where it was.
struct Walk {
  Vec3 start{0.0f}, firstDir{0.0f}, prevDir{0.0f}, lastSide{0.0f}, cur{0.0f};
  float run = 0.0f;
  size_t next = 0;  // the raw point to look at next
  bool begun = false;
};

struct Shape {
  const LineRenderer& lr;
  Vec3 view;
  Color tint;
  LineVertexColor mode;
  bool loop, varies;
  float total;

  Vec3 At(size_t i) const {
    return lr.useWorldSpace ? lr.positions()[i] : lr.transform().TransformPoint(lr.positions()[i]);
  }
  float HalfWidth(float k) const { return glm::mix(lr.startWidth, lr.endWidth, k) * 0.5f; }
  float K(float run) const { return total > 0.0f ? std::min(run / total, 1.0f) : 0.0f; }
  uint32_t ColorAt(float k) const {
    if (mode == LineVertexColor::TintOnly) return PackRGBA8(tint);
    return PackRGBA8(tint * (varies ? glm::mix(lr.startColor, lr.endColor, k) : lr.startColor));
  }
  void Point(Writer& w, Walk& s, const Vec3& p, const Vec3& inDir, const Vec3& outDir) const {
    Vec3 s0 = SideOf(view, inDir), s1 = SideOf(view, outDir);
    Vec3 side = s0 + s1;
    float l = glm::length(side);
    float scale = 1.0f;
    if (l < 1e-3f) {
      side = glm::length(s0) > 0.5f ? s0 : s1;  // a hairpin: keep the incoming side
    } else {
      side /= l;
      float c = glm::dot(side, glm::length(s1) > 0.5f ? s1 : s0);
      scale = c > 1.0f / kMiterLimit ? 1.0f / c : kMiterLimit;
    }
    if (glm::length(side) < 0.5f) side = s.lastSide;
    s.lastSide = side;
    const float k = K(s.run);
    const float hw = HalfWidth(k) * scale;
    w.Pair(p - side * hw, p + side * hw, k, ColorAt(k));
  }
  // Walks on from s to the last point, writing every point but the last; false when the
  // line has no two distinct points yet.
  bool Body(Writer& w, Walk& s) const {
    const size_t n = lr.positions().size();
    if (!s.begun) {
      s.start = At(0);
      for (size_t i = 1; i < n; ++i) {
        Vec3 d = At(i) - s.start;
        if (glm::length(d) > 1e-7f) {
          s.firstDir = glm::normalize(d);
          s.cur = At(i);
          s.run = glm::length(d);
          s.next = i + 1;
          s.begun = true;
          break;
        }
      }
      if (!s.begun) return false;
      Vec3 closing = s.firstDir;
      if (loop) {
        Vec3 d = s.start - At(n - 1);
        if (glm::length(d) > 1e-7f) closing = glm::normalize(d);
      }
      float run = s.run;
      s.run = 0.0f;
      Point(w, s, s.start, closing, s.firstDir);
      s.run = run;
      s.prevDir = s.firstDir;
    }
    for (size_t i = s.next; i < n; ++i) {
      const Vec3 p = At(i);
      Vec3 d = p - s.cur;
      const float len = glm::length(d);
      s.next = i + 1;
      if (len <= 1e-7f) continue;
      d /= len;
      Point(w, s, s.cur, s.prevDir, d);
      if (lr.numCornerVertices > 0) {
        const float k = K(s.run);
        const Vec3 side = SideOf(view, d);
        w.Fan(s.cur, side, glm::cross(side, view), HalfWidth(k), k, ColorAt(k),
              std::clamp(lr.numCornerVertices * 4, 8, 32), 2.0f * kPi);
      }
      s.run += len;
      s.prevDir = d;
      s.cur = p;
    }
    return true;
  }
  // The last point and the caps (or the loop's close).
  void Finish(Writer& w, Walk s) const {
    if (loop) {
      const size_t n = lr.positions().size();
      Vec3 closing = s.firstDir;
      Vec3 d = s.start - At(n - 1);
      if (glm::length(d) > 1e-7f) closing = glm::normalize(d);
      Point(w, s, s.cur, s.prevDir, closing);
      s.run = total;
      Point(w, s, s.start, closing, s.firstDir);
      return;
    }
    Point(w, s, s.cur, s.prevDir, s.prevDir);
    if (lr.numCapVertices > 0) {
      const int steps = std::clamp(lr.numCapVertices * 2, 4, 24);
      const Vec3 s0 = SideOf(view, s.firstDir), s1 = SideOf(view, s.prevDir);
      w.Fan(s.start, s0, -s.firstDir, HalfWidth(0.0f), 0.0f, ColorAt(0.0f), steps, kPi);
      w.Fan(s.cur, -s1, s.prevDir, HalfWidth(1.0f), 1.0f, ColorAt(1.0f), steps, kPi);
    }
  }
};

float TotalLength(const LineRenderer& lr, bool loop, const Shape& shape) {
  const size_t n = lr.positions().size();
  float total = 0.0f;
  Vec3 prev = shape.At(0);
  for (size_t i = 1; i <= (loop ? n : n - 1); ++i) {
    Vec3 p = shape.At(i % n);
    total += glm::length(p - prev);
    prev = p;
  }
  return total;
}

}  // namespace

// What a line's body was made from, the body itself, and where its walk stopped.
struct LineStripCache {
  uint64_t uid = NextUid();  // the line, for the line store
  static uint64_t NextUid() {
    static uint64_t next = 0;
    return ++next;
  }
  uint32_t shapeVersion = 0;
  uint32_t transformVersion = 0;
  Vec3 view{0.0f};
  Color tint{0.0f};
  LineVertexColor mode = LineVertexColor::Multiply;
  float startWidth = 0.0f, endWidth = 0.0f;
  Color startColor{0.0f};
  bool useWorldSpace = true;
  int corner = 0;
  bool valid = false;
  std::vector<StreamVertex> body;
  std::vector<uint32_t> bodyIdx;  // into body
  Walk walk;
  uint32_t lastPair = 0;
  bool hasPair = false;
};

void LineStripCacheDelete::operator()(LineStripCache* c) const { delete c; }

void AppendLineGeometry(const LineRenderer& lr, const Vec3& viewDirection, const Color& tint, LineVertexColor mode,
                        std::vector<StreamVertex>& stream, std::vector<uint32_t>& indices) {
  const size_t n = lr.positions().size();
  if (n < 2) return;
  const bool loop = lr.loop && n > 2;
  const bool varies = lr.startWidth != lr.endWidth || lr.startColor != lr.endColor;
  Shape shape{lr, viewDirection, tint, mode, loop, varies, 0.0f};
  if (varies) shape.total = TotalLength(lr, loop, shape);

  // Lines of one width and colour that only grow at their end keep their body from frame
  // to frame and walk on from where they stopped: a long stroke costs a copy, not a
  // tessellation, per frame.
  LineStripCache* cache = nullptr;
  if (!varies && !loop) {
    if (!lr.renderCache_) lr.renderCache_.reset(new LineStripCache());
    cache = lr.renderCache_.get();
    const uint32_t tv = lr.useWorldSpace ? 0u : lr.transform().version();
    const bool same = cache->valid && cache->shapeVersion == lr.shapeVersion() && cache->transformVersion == tv &&
                      cache->view == viewDirection && cache->tint == tint && cache->mode == mode &&
                      cache->startWidth == lr.startWidth && cache->endWidth == lr.endWidth &&
                      cache->startColor == lr.startColor && cache->useWorldSpace == lr.useWorldSpace &&
                      cache->corner == lr.numCornerVertices && cache->walk.next <= n;
    if (!same) {
      cache->body.clear();
      cache->bodyIdx.clear();
      cache->walk = Walk{};
      cache->hasPair = false;
      cache->shapeVersion = lr.shapeVersion();
      cache->transformVersion = tv;
      cache->view = viewDirection;
      cache->tint = tint;
      cache->mode = mode;
      cache->startWidth = lr.startWidth;
      cache->endWidth = lr.endWidth;
      cache->startColor = lr.startColor;
      cache->useWorldSpace = lr.useWorldSpace;
      cache->corner = lr.numCornerVertices;
      cache->valid = true;
    }
    Writer body{cache->body, cache->bodyIdx, cache->lastPair, cache->hasPair};
    if (!shape.Body(body, cache->walk)) return;
    cache->lastPair = body.prevPair;
    cache->hasPair = body.hasPrev;
    // Into the frame: the body, then the last point and the caps.
    const uint32_t base = uint32_t(stream.size());
    stream.insert(stream.end(), cache->body.begin(), cache->body.end());
    const size_t i0 = indices.size();
    indices.resize(i0 + cache->bodyIdx.size());
    for (size_t i = 0; i < cache->bodyIdx.size(); ++i) indices[i0 + i] = cache->bodyIdx[i] + base;
    Writer tail{stream, indices, base + cache->lastPair, cache->hasPair};
    shape.Finish(tail, cache->walk);
    return;
  }
  Writer w{stream, indices};
  Walk walk;
  if (!shape.Body(w, walk)) return;
  shape.Finish(w, walk);
}

// --- the line store ---

namespace {
// What a slot's triangles were made from; a line drawn differently is laid out again.
struct SlotKey {
  uint64_t uid = 0;
  uint32_t shapeVersion = 0, transformVersion = 0;
  Vec3 view{0.0f};
  Color tint{0.0f}, color{0.0f};
  LineVertexColor mode = LineVertexColor::Multiply;
  float width = 0.0f;
  bool useWorldSpace = true;
  int corner = 0;
  bool operator==(const SlotKey&) const = default;
};
constexpr uint32_t kMinSlotVertices = 64, kMinSlotIndices = 192;
constexpr size_t kFirstVertices = 4096;  // room a store takes on its first line
constexpr size_t kMaxDirtyRanges = 64;

void Mark(std::vector<RetainedStream::Range>& ranges, uint32_t first, uint32_t count) {
  if (count == 0) return;
  if (!ranges.empty()) {
    RetainedStream::Range& last = ranges.back();
    const uint32_t end = last.first + last.count;
    if ((first >= last.first && first <= end) || ranges.size() >= kMaxDirtyRanges) {
      // Touching the last range (or out of room): one range covers both.
      const uint32_t lo = std::min(last.first, first), hi = std::max(end, first + count);
      last = RetainedStream::Range{lo, hi - lo};
      return;
    }
  }
  ranges.push_back(RetainedStream::Range{first, count});
}
}  // namespace

struct LineStore::Slot {
  SlotKey key;
  Walk walk;
  uint32_t lastPair = 0;
  bool hasPair = false;
  uint32_t v0 = 0, vcap = 0, vbody = 0;  // first vertex, room, vertices before the last pair
  uint32_t i0 = 0, icap = 0, ibody = 0;
};

LineStore::LineStore() = default;
LineStore::~LineStore() = default;
size_t LineStore::slotCount() const { return slots_.size(); }

bool LineStore::Keeps(const LineRenderer& lr) {
  const bool loop = lr.loop && lr.positions().size() > 2;
  return !loop && lr.numCapVertices <= 0 && lr.startWidth == lr.endWidth && lr.startColor == lr.endColor;
}

void LineStore::MarkVertices(uint32_t first, uint32_t count) {
  Mark(stream_.dirtyVertices, first, count);
  ++stream_.version;
}
void LineStore::MarkIndices(uint32_t first, uint32_t count) {
  Mark(stream_.dirtyIndices, first, count);
  ++stream_.version;
}

void LineStore::DropFrom(size_t slot) {
  if (slot >= slots_.size()) return;
  stream_.vertices.resize(slots_[slot].v0);
  stream_.indices.resize(slots_[slot].i0);
  slots_.resize(slot);
  ++stream_.version;
}

bool LineStore::Emit(const LineRenderer& lr, const Vec3& viewDirection, const Color& tint, LineVertexColor mode,
                     uint32_t& first, uint32_t& count) {
  const size_t n = lr.positions().size();
  if (n < 2) return false;
  if (!lr.renderCache_) lr.renderCache_.reset(new LineStripCache());
  SlotKey key;
  key.uid = lr.renderCache_->uid;
  key.shapeVersion = lr.shapeVersion();
  key.transformVersion = lr.useWorldSpace ? 0u : lr.transform().version();
  key.view = viewDirection;
  key.tint = tint;
  key.color = lr.startColor;
  key.mode = mode;
  key.width = lr.startWidth;
  key.useWorldSpace = lr.useWorldSpace;
  key.corner = lr.numCornerVertices;
  const Shape shape{lr, viewDirection, tint, mode, false, false, 0.0f};

  if (cursor_ < slots_.size() && slots_[cursor_].key == key && slots_[cursor_].walk.next <= n) {
    Slot& s = slots_[cursor_];
    if (s.walk.next < n) {
      // New points: their triangles and the new last pair go after the body.
      scratch_.clear();
      scratchIdx_.clear();
      Walk walk = s.walk;
      Writer w{scratch_, scratchIdx_, s.lastPair, s.hasPair, s.v0 + s.vbody};
      shape.Body(w, walk);
      const uint32_t bodyV = uint32_t(scratch_.size()), bodyI = uint32_t(scratchIdx_.size());
      const uint32_t lastPair = w.prevPair;
      const bool hasPair = w.hasPrev;
      shape.Finish(w, walk);
      if (s.vbody + scratch_.size() <= s.vcap && s.ibody + scratchIdx_.size() <= s.icap) {
        std::copy(scratch_.begin(), scratch_.end(), stream_.vertices.begin() + (s.v0 + s.vbody));
        std::copy(scratchIdx_.begin(), scratchIdx_.end(), stream_.indices.begin() + (s.i0 + s.ibody));
        MarkVertices(s.v0 + s.vbody, uint32_t(scratch_.size()));
        MarkIndices(s.i0 + s.ibody, uint32_t(scratchIdx_.size()));
        s.vbody += bodyV;
        s.ibody += bodyI;
        s.walk = walk;
        s.lastPair = lastPair;
        s.hasPair = hasPair;
      } else {
        DropFrom(cursor_);  // out of room: this slot and the ones after it are laid out again
      }
    }
    if (cursor_ < slots_.size()) {
      first = slots_[cursor_].i0;
      count = slots_[cursor_].icap;
      ++cursor_;
      return true;
    }
  }

  // A new slot at the end, after dropping what no longer matches (a line without two
  // distinct points draws nothing and leaves the slots alone).
  bool distinct = false;
  for (size_t i = 1; i < n && !distinct; ++i) distinct = glm::length(shape.At(i) - shape.At(0)) > 1e-7f;
  if (!distinct) return false;
  DropFrom(cursor_);
  if (stream_.vertices.capacity() < kFirstVertices) Reserve(kFirstVertices);
  Slot s;
  s.key = key;
  s.v0 = uint32_t(stream_.vertices.size());
  s.i0 = uint32_t(stream_.indices.size());
  Writer w{stream_.vertices, stream_.indices};
  if (!shape.Body(w, s.walk)) return false;  // nothing was written
  s.lastPair = w.prevPair;
  s.hasPair = w.hasPrev;
  s.vbody = uint32_t(stream_.vertices.size()) - s.v0;
  s.ibody = uint32_t(stream_.indices.size()) - s.i0;
  shape.Finish(w, s.walk);
  const uint32_t usedV = uint32_t(stream_.vertices.size()) - s.v0, usedI = uint32_t(stream_.indices.size()) - s.i0;
  s.vcap = std::max(kMinSlotVertices, usedV * 2);
  s.icap = std::max(kMinSlotIndices, usedI * 2);
  stream_.vertices.resize(size_t(s.v0) + s.vcap);
  stream_.indices.resize(size_t(s.i0) + s.icap, s.v0);  // room: empty triangles
  MarkVertices(s.v0, s.vcap);
  MarkIndices(s.i0, s.icap);
  slots_.push_back(s);
  kept_ = true;
  first = s.i0;
  count = s.icap;
  ++cursor_;
  return true;
}

void LineStore::EndFrame() {
  DropFrom(cursor_);
  if (slots_.empty() && kept_) {
    // No kept line any more: the memory goes back (the backend drops its copy with it).
    kept_ = false;
    std::vector<StreamVertex>().swap(stream_.vertices);
    std::vector<uint32_t>().swap(stream_.indices);
    std::vector<Slot>().swap(slots_);
    ++stream_.version;
  }
}

void LineStore::Reserve(size_t vertices) {
  slots_.reserve(256);
  stream_.vertices.reserve(vertices);
  stream_.indices.reserve(vertices * 2);
  stream_.dirtyVertices.reserve(kMaxDirtyRanges);
  stream_.dirtyIndices.reserve(kMaxDirtyRanges);
}

void LineStore::Uploaded() {
  stream_.dirtyVertices.clear();
  stream_.dirtyIndices.clear();
}

}  // namespace engine
