// A test pattern drawn with every Blt operation, read back through Blt, and described to
// the runner pixel by pixel so that it can compare a screen capture.
#pragma once
#include "uefi/protocol/graphics_output.h"

constexpr UINT32 GOP_PATTERN_WIDTH = 400;
constexpr UINT32 GOP_PATTERN_HEIGHT = 200;

// Draws the pattern at the top-left corner; true when every Blt succeeds and reading the
// screen back gives what was drawn.
bool DrawAndVerifyGopPattern(EFI_GRAPHICS_OUTPUT_PROTOCOL* Gop);

// Logs "PIXEL x y RRGGBB" for the pattern's sample points.
void LogGopPatternPixels();
