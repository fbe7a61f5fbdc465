#pragma once

namespace gw {

struct Door;

enum class FrameStyle : int { Single = 1, DoubleTop = 2, DoubleSide = 3, Double = 4 };

void DrawFrame(Door& door, int left, int top, int right, int bottom, int style, bool shadow);

}  // namespace gw
