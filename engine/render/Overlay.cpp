// OverlayBatch: screen-space quads and triangles, ordered into few runs of texture and clip.
#include "engine/render/Overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Hash.h"
#include "engine/render/Sprite.h"
#include "engine/render/UiAtlas.h"

namespace engine {

namespace {

// Touching boxes count as overlapping: an edge pixel may be shared.
bool Overlap(const Vec4& a, const Vec4& b) { return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w; }

// Boxes hold two corners (x0, y0, x1, y1), whereas clips hold x, y, width and height; the two must
// not be mixed.
Vec4 Union(const Vec4& a, const Vec4& b) {
  return Vec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w));
}

}  // namespace

// Empties the arrays but keeps their memory for the next frame. Resetting sealed_ lets submissions
// in again, and the clip stack starts empty even if the last frame left a push unmatched.
void OverlayBatch::Clear(int screenWidth, int screenHeight) {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  pieces_.clear();
  keys_.clear();
  layers_.clear();
  clipStack_.clear();
  sealed_ = false;
  screenW_ = screenWidth;
  screenH_ = screenHeight;
  if (atlas_) atlas_->BeginFrame();
}

// The width of -1 marks "no clip". PushClip never stores a negative size, so an empty clip (width
// 0) stays distinct from it.
Vec4 OverlayBatch::currentClip() const { return clipStack_.empty() ? Vec4(0, 0, -1, -1) : clipStack_.back(); }

void OverlayBatch::PushClip(const Vec4& r) {
  Vec4 c = r;
  if (!clipStack_.empty()) {
    const Vec4& p = clipStack_.back();
    float x0 = std::max(p.x, r.x), y0 = std::max(p.y, r.y);
    float x1 = std::min(p.x + p.z, r.x + r.z), y1 = std::min(p.y + p.w, r.y + r.w);
    // Inside (0, 0, 100, 100), pushing (80, 50, 50, 50) gives (80, 50, 20, 50). Rectangles that do
    // not meet give size 0, and Visible then drops whatever is drawn under that clip.
    c = Vec4(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
  }
  // Needed for the outermost rectangle, which skips the branch above: a negative width would read
  // as unclipped.
  c.z = std::max(c.z, 0.0f);
  c.w = std::max(c.w, 0.0f);
  clipStack_.push_back(c);
}

void OverlayBatch::PopClip() {
  if (!clipStack_.empty()) clipStack_.pop_back();
}

// Besides testing, trims the box to the clip, so hidden parts do not count as overlaps in
// AddPiece. The vertices are not cut.
bool OverlayBatch::Visible(Vec4& box) const {
  if (screenW_ > 0 && screenH_ > 0) {
    if (box.z <= 0.0f || box.w <= 0.0f || box.x >= float(screenW_) || box.y >= float(screenH_)) return false;
  }
  if (!clipStack_.empty()) {
    // The scissor box the backend sets for this clip, in whole pixels.
    const Vec4& c = clipStack_.back();
    const float x0 = std::floor(c.x), y0 = std::floor(c.y);
    // A clip with x = 10.5 and width 20.2 covers pixels 10 to 31: the start rounds down and the
    // size rounds up.
    const float x1 = x0 + std::ceil(c.z), y1 = y0 + std::ceil(c.w);
    if (c.z <= 0.0f || c.w <= 0.0f || box.z <= x0 || box.w <= y0 || box.x >= x1 || box.y >= y1) return false;
    box = Vec4(std::max(box.x, x0), std::max(box.y, y0), std::min(box.z, x1), std::min(box.w, y1));
  }
  return true;
}

// Works in place on vertices already in the batch. If the atlas declines or a uv falls outside
// 0..1, as with tiling, the texture is returned and the uvs stay as they were.
const Texture* OverlayBatch::ThroughAtlas(const Texture* texture, OverlayVertex* v, size_t count) {
  UiAtlas::Placement p;
  if (!atlas_ || !atlas_->Place(texture, p)) return texture;
  if (texture) {
    // Coordinates outside the picture would read its neighbours in the page.
    constexpr float kLo = -1e-4f, kHi = 1.0f + 1e-4f;
    // Tests all vertices before any is changed, so none is left half mapped. Written as a negation
    // so that NaN is refused too.
    for (size_t i = 0; i < count; ++i)
      if (!(v[i].uv.x >= kLo && v[i].uv.x <= kHi && v[i].uv.y >= kLo && v[i].uv.y <= kHi)) return texture;
  }
  for (size_t i = 0; i < count; ++i) v[i].uv = p.offset + v[i].uv * p.scale;
  return p.page;
}

void OverlayBatch::AddPiece(const Texture* texture, const Vec4& box, uint32_t addIndices) {
  const Vec4 clip = currentClip();
  // Keys are numbered in order of first use, and clips must match exactly to share one.
  uint32_t key = 0;
  while (key < keys_.size() && !(keys_[key].texture == texture && keys_[key].clip == clip)) ++key;
  if (key == keys_.size()) keys_.push_back(Key{texture, clip});
  // The piece goes above the highest layer that has a piece under it: into that layer
  // when every such piece there shares its key, else into the next one.
  uint32_t layer = 0;
  // Searches from the top layer down. Two separate panels both land in layer 0 and a label on each
  // in layer 1, so with equal clips and one texture per kind the four submissions become two
  // draws.
  for (size_t l = layers_.size(); l-- > 0;) {
    // The layer's box is a quick test only; it can span gaps, so a hit still needs the walk over
    // its pieces.
    if (!Overlap(layers_[l].box, box)) continue;
    bool same = false, other = false;
    for (int32_t i = layers_[l].last; i >= 0 && !other; i = pieces_[size_t(i)].nextInLayer)
      if (Overlap(pieces_[size_t(i)].box, box)) (pieces_[size_t(i)].key == key ? same : other) = true;
    if (!same && !other) continue;
    layer = uint32_t(other ? l + 1 : l);
    break;
  }
  // Relies on the caller having just appended exactly addIndices indices at the end.
  const uint32_t first = uint32_t(indices_.size()) - addIndices;
  if (!pieces_.empty()) {
    Piece& last = pieces_.back();
    // Extends the previous piece when the new indices follow directly in the same key and layer.
    // The joined box may cover empty space, which at worst lifts a later piece a layer higher than
    // needed.
    if (last.key == key && last.layer == layer && last.firstIndex + last.indexCount == first) {
      last.indexCount += addIndices;
      last.box = Union(last.box, box);
      layers_[layer].box = Union(layers_[layer].box, box);
      return;
    }
  }
  // The layer is at most one past the top, so a single new entry is enough. It must exist before
  // its last is read below.
  if (layer == layers_.size()) layers_.push_back(Layer{box, -1});
  pieces_.push_back(Piece{box, key, layer, first, addIndices, layers_[layer].last});
  layers_[layer].last = int32_t(pieces_.size() - 1);
  layers_[layer].box = Union(layers_[layer].box, box);
}

// Sorts the pieces by layer, then key, and copies their indices in that order; vertices stay where
// they are. Sorting breaks the nextInLayer links and firstIndex refers to the old order, so the
// Add methods refuse work from here on.
void OverlayBatch::Seal() {
  if (sealed_) return;
  sealed_ = true;
  // Every key is unique per piece (firstIndex), so the order is total (and std::sort
  // does not allocate).
  std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.key != b.key) return a.key < b.key;
    return a.firstIndex < b.firstIndex;
  });
  sealedIndices_.clear();
  commands_.clear();
  for (const Piece& p : pieces_) {
    const Key& k = keys_[p.key];
    // Compares with the previous command rather than the layer, so a run can continue from one
    // layer into the next.
    if (commands_.empty() || commands_.back().texture != k.texture || commands_.back().clip != k.clip)
      commands_.push_back(Command{k.texture, k.clip, uint32_t(sealedIndices_.size()), 0});
    sealedIndices_.insert(sealedIndices_.end(), indices_.begin() + p.firstIndex,
                          indices_.begin() + p.firstIndex + p.indexCount);
    commands_.back().indexCount += p.indexCount;
  }
  // Swapping keeps the memory of both buffers for later frames.
  indices_.swap(sealedIndices_);
}

void OverlayBatch::AddQuad(const Texture* texture, Vec2 mn, Vec2 mx, Vec4 uv, const Color& tint) {
  const Vec2 corners[4] = {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}};
  const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
  AddQuad(texture, corners, uvs, tint);
}

void OverlayBatch::AddQuad(const Texture* texture, const Vec2 corners[4], const Vec2 uvs[4], const Color& tint) {
  if (tint.a <= 0.0f || sealed_) return;
  Vec4 box(corners[0], corners[0]);
  for (int i = 1; i < 4; ++i) box = Union(box, Vec4(corners[i], corners[i]));
  if (!Visible(box)) return;
  uint32_t base = uint32_t(vertices_.size());
  uint32_t col = PackRGBA8(tint);
  for (int i = 0; i < 4; ++i) vertices_.push_back(OverlayVertex{corners[i], uvs[i], col});
  // The pointer is taken after the vertices are added, since growing the array can move it. The
  // page must be known before AddPiece, which groups by texture.
  texture = ThroughAtlas(texture, vertices_.data() + base, 4);
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
  AddPiece(texture, box, 6);
}

void OverlayBatch::AddTriangles(const Texture* texture, const OverlayVertex* v, size_t vertexCount, const uint16_t* idx,
                                size_t indexCount) {
  if (!v || !idx || vertexCount == 0 || indexCount < 3 || sealed_) return;
  float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
  for (size_t i = 1; i < vertexCount; ++i) {
    const Vec2 p = v[i].position;
    x0 = p.x < x0 ? p.x : x0;
    x1 = p.x > x1 ? p.x : x1;
    y0 = p.y < y0 ? p.y : y0;
    y1 = p.y > y1 ? p.y : y1;
  }
  Vec4 box(x0, y0, x1, y1);
  if (!Visible(box)) return;
  uint32_t base = uint32_t(vertices_.size());
  vertices_.insert(vertices_.end(), v, v + vertexCount);
  // Drops an incomplete last triangle: 8 indices become 6.
  size_t n = indexCount - indexCount % 3;
  uint32_t added = 0;
  for (size_t i = 0; i < n; i += 3) {
    // Skips a triangle with an index past the given vertices, which would otherwise reach into
    // another submission's.
    if (idx[i] >= vertexCount || idx[i + 1] >= vertexCount || idx[i + 2] >= vertexCount) continue;
    for (size_t k = 0; k < 3; ++k) indices_.push_back(base + idx[i + k]);
    added += 3;
  }
  // With no triangle left, the vertices are taken back so that the batch is as before.
  if (!added) {
    vertices_.resize(base);
    return;
  }
  texture = ThroughAtlas(texture, vertices_.data() + base, vertexCount);
  AddPiece(texture, box, added);
}

void OverlayBatch::AddSprite(const Sprite& s, Vec2 mn, Vec2 mx, const Color& tint, bool sliced, float scale) {
  const Texture* tex = s.texture.get();
  Vec4 uv = s.uvRect();
  if (!sliced || !s.sliced() || !tex) {
    AddQuad(tex, mn, mx, uv, tint);
    return;
  }
  // Nine cells: borders keep their pixel size (shrunk evenly when the rect is too small).
  float w = mx.x - mn.x, h = mx.y - mn.y;
  float l = s.border.x * scale, b = s.border.y * scale, r = s.border.z * scale, t = s.border.w * scale;
  // Both borders shrink by one factor: two of 20 pixels in a width of 30 become 15 each. The
  // second test keeps the divisor above zero.
  if (l + r > w && l + r > 0) {
    float k = w / (l + r);
    l *= k;
    r *= k;
  }
  if (b + t > h && b + t > 0) {
    float k = h / (b + t);
    b *= k;
    t *= k;
  }
  float tw = float(tex->width()), th = float(tex->height());
  const float xs[4] = {mn.x, mn.x + l, mx.x - r, mx.x};
  const float ys[4] = {mn.y, mn.y + b, mx.y - t, mx.y};
  // Uses the border in texture pixels without scale or shrinking, so a squeezed corner still shows
  // its whole picture. A 16 pixel border on a 64 pixel texture takes 0.25 of the uv range.
  const float us[4] = {uv.x, uv.x + s.border.x / tw, uv.z - s.border.z / tw, uv.z};
  const float vs[4] = {uv.y, uv.y + s.border.y / th, uv.w - s.border.w / th, uv.w};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Skips cells without area, such as a missing border or a middle that the borders have used
      // up.
      if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) continue;
      AddQuad(tex, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j], us[i + 1], vs[j + 1]}, tint);
    }
}

// Meaningful after Seal(), because textures and clips enter through the commands. The version is
// mixed in with the pointer so that new content in the same Texture object can change the result.
uint64_t OverlayBatch::Hash() const {
  Hasher h;
  h.Bytes(vertices_.data(), vertices_.size() * sizeof(OverlayVertex));
  h.Bytes(indices_.data(), indices_.size() * sizeof(uint32_t));
  for (const Command& c : commands_) {
    h.Value(c.texture);
    h.Value(c.texture ? c.texture->version() : 0u);
    h.Value(c.clip);
    h.Value(c.indexCount);
  }
  h.Value(screenW_);
  h.Value(screenH_);
  return h.value();
}

}  // namespace engine
