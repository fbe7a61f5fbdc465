#pragma once

namespace gw {

struct Door;

// Line styles; any other number draws single lines.
enum class FrameStyle : int { Single = 1, DoubleTop = 2, DoubleSide = 3, Double = 4 };

// A blank-filled frame from (top, left) to (bottom, right), borders included,
// in the colour current at the call, which is current again afterwards. The
// cursor ends at column 1 of the row below the last row drawn. An ASCII caller
// gets nothing at all.
void DrawFrame(Door& door, int left, int top, int right, int bottom, int style, bool shadow);

}  // namespace gw
