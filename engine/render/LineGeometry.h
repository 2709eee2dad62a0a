// Internal: the triangles of a LineRenderer, written into the frame's vertex stream.
//
//   AppendLineGeometry(line, viewDirection, tint, vertexColorMode, stream, indices);
//
// A line is one continuous strip: every point gets two vertices, pushed out along the
// miter of its two segments so the width stays even through bends (the miter is capped
// at a few widths; a hairpin falls back to the incoming segment's side). The strip's v
// coordinate runs 0 -> 1 across the width so the line shader can feather both edges into
// the background (antialiasing without multisampling). Round caps (numCapVertices > 0)
// and round corners (numCornerVertices > 0) are fans whose rim has v = 0, so they feather
// the same way. The stream and index vectors only grow: steady frames reuse their memory.
//
// Lines of one width and colour that are not loops keep their triangles in the renderer
// (LineRenderer::renderCache_) and, when points were only appended, walk on from where
// they stopped: a long stroke costs a copy per frame, not a new tessellation.
//
// tint is the material's colour, folded into the vertex colours so that lines tinted by
// per-renderer materials still share one draw call. vertexColorMode: Multiply gives
// tint x vertex colour; TintOnly ignores the renderer's colours (the material decides).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/Backend.h"

namespace engine {

class LineRenderer;

enum class LineVertexColor : uint8_t { Multiply, TintOnly };

void AppendLineGeometry(const LineRenderer& line, const Vec3& viewDirection, const Color& tint, LineVertexColor mode,
                        std::vector<StreamVertex>& stream, std::vector<uint32_t>& indices);

// The line store: lines that can be kept (one width and colour, no caps, not a loop) live
// in a vertex and index buffer kept from frame to frame instead of the frame's stream.
// Each line drawn gets a slot with room to grow (twice what it holds when it is laid
// out); the slot's unused indices are empty triangles, so a run of slots is one draw in
// the lines' own order. A line that gained points writes only its new triangles and its
// last pair; the backend takes only the written ranges (RetainedStream). A frame whose
// lines differ from the last frame's from some slot on lays them out again from that
// slot; so does a slot that runs out of room (amortised by the doubling).
//
//   store.BeginFrame();
//   if (LineStore::Keeps(line) && store.Emit(line, view, tint, mode, first, count)) ...
//   store.EndFrame();        // drops the slots of lines no longer drawn
// A store starts small (a few thousand vertices) and doubles; Reserve makes room ahead
// for a scene of long strokes.
//   ... backend draws frame.retained = &store.stream() ...
//   store.Uploaded();        // the backend has every written range
class LineStore {
 public:
  LineStore();
  ~LineStore();
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  static bool Keeps(const LineRenderer& line);
  void BeginFrame() { cursor_ = 0; }
  // Brings the line's slot up to date; first / count are its range in stream().indices.
  // false when the line has nothing to draw.
  bool Emit(const LineRenderer& line, const Vec3& viewDirection, const Color& tint, LineVertexColor mode,
            uint32_t& first, uint32_t& count);
  void EndFrame();  // with no slot left, the memory goes back (down to nothing)
  void Uploaded();
  // Room for `vertices` vertices and twice as many indices, kept while any line is.
  void Reserve(size_t vertices);
  const RetainedStream& stream() const { return stream_; }
  size_t slotCount() const;

  struct Slot;

 private:
  void DropFrom(size_t slot);
  void MarkVertices(uint32_t first, uint32_t count);
  void MarkIndices(uint32_t first, uint32_t count);

  RetainedStream stream_;
  std::vector<Slot> slots_;
  size_t cursor_ = 0;
  bool kept_ = false;  // a slot was made since the memory last went back
  std::vector<StreamVertex> scratch_;
  std::vector<uint32_t> scratchIdx_;
};

}  // namespace engine
