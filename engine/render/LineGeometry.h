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

}  // namespace engine
