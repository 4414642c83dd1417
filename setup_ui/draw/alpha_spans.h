// A picture that never changes blended by spans found once: each row is split into runs of
// clear, opaque and translucent pixels when the picture is loaded, so that a blend skips the
// clear runs without reading them, copies the colours of the opaque ones and weighs only
// the rest. The result is UiBlendBitmap's, pixel for pixel.
#pragma once
#include "setup_ui/draw/bitmap.h"

struct UI_ALPHA_SPANS {
  UINT32 Height;     // rows of the picture classified
  UINT32 Width;      // its width
  UINT32* RowStart;  // Height + 1 indexes into Runs: row r's runs are [RowStart[r], RowStart[r + 1])
  UINT32* Runs;      // (length << 2) | kind, kind one of UI_ALPHA_RUN_*; short plain runs count as translucent
};

constexpr UINT32 UI_ALPHA_RUN_CLEAR = 0;
constexpr UINT32 UI_ALPHA_RUN_OPAQUE = 1;
constexpr UINT32 UI_ALPHA_RUN_TRANSLUCENT = 2;

// Classifies Picture's rows into *Spans (freed first by the caller, or zeroed).
// EFI_INVALID_PARAMETER without a picture, EFI_OUT_OF_RESOURCES (empty spans) when the tables
// cannot be allocated.
EFI_STATUS UiClassifyAlpha(const UI_BITMAP* Picture, UI_ALPHA_SPANS* Spans);
VOID UiFreeAlphaSpans(UI_ALPHA_SPANS* Spans);
// UiBlendBitmap(Destination, Source, Row, Column) by Source's spans; a Spans that does not
// describe a picture of Source's size (or none) blends pixel by pixel as UiBlendBitmap does.
VOID UiBlendBitmapBySpans(UI_BITMAP* Destination, const UI_BITMAP* Source, const UI_ALPHA_SPANS* Spans, UINT32 Row,
                          UINT32 Column);
