#include "setup_ui/draw/alpha_spans.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/draw/blend.h"

namespace {

typedef UINT32 Pixels4 __attribute__((vector_size(16)));

inline UINT32 KindOf(UINT32 Pixel) {
  const UINT32 alpha = Pixel >> 24;
  return alpha == 0 ? UI_ALPHA_RUN_CLEAR : alpha == 255 ? UI_ALPHA_RUN_OPAQUE : UI_ALPHA_RUN_TRANSLUCENT;
}

// Clear or opaque runs shorter than this are blended with their neighbours: skipping or
// copying them would cost more than weighing them in the general blend.
constexpr UINT32 kShortestPlainRun = 8;

// Calls Run(kind, length) for each run of Row's Count pixels; returns how many.
template <typename F> UINT32 ForEachRun(const UI_PIXEL_WORD* Row, UINT32 Count, F Run) {
  UINT32 runs = 0;
  UINT32 pendingKind = UI_ALPHA_RUN_CLEAR, pendingLength = 0;
  const auto emit = [&](UINT32 kind, UINT32 length) {
    if (pendingLength != 0 && kind == pendingKind && kind == UI_ALPHA_RUN_TRANSLUCENT) {
      pendingLength += length;
      return;
    }
    if (pendingLength != 0) {
      Run(pendingKind, pendingLength);
      ++runs;
    }
    pendingKind = kind;
    pendingLength = length;
  };
  for (UINT32 c = 0; c < Count;) {
    UINT32 kind = KindOf(Row[c]);
    UINT32 end = c + 1;
    while (end < Count && KindOf(Row[end]) == kind) ++end;
    if (kind != UI_ALPHA_RUN_TRANSLUCENT && end - c < kShortestPlainRun) kind = UI_ALPHA_RUN_TRANSLUCENT;
    emit(kind, end - c);
    c = end;
  }
  if (pendingLength != 0) {
    Run(pendingKind, pendingLength);
    ++runs;
  }
  return runs;
}

// Source colours into Destination, whose alpha bytes stay.
inline VOID CopyColours(UI_PIXEL_WORD* Destination, const UI_PIXEL_WORD* Source, UINT32 Count) {
  UINT32 i = 0;
  for (; i + 8 <= Count; i += 8) {
    Pixels4 s0, s1, d0, d1;
    __builtin_memcpy(&s0, Source + i, sizeof(s0));
    __builtin_memcpy(&s1, Source + i + 4, sizeof(s1));
    __builtin_memcpy(&d0, Destination + i, sizeof(d0));
    __builtin_memcpy(&d1, Destination + i + 4, sizeof(d1));
    d0 = (d0 & 0xFF000000) | (s0 & 0x00FFFFFF);
    d1 = (d1 & 0xFF000000) | (s1 & 0x00FFFFFF);
    __builtin_memcpy(Destination + i, &d0, sizeof(d0));
    __builtin_memcpy(Destination + i + 4, &d1, sizeof(d1));
  }
  for (; i + 4 <= Count; i += 4) {
    Pixels4 s;
    Pixels4 d;
    __builtin_memcpy(&s, Source + i, sizeof(s));
    __builtin_memcpy(&d, Destination + i, sizeof(d));
    d = (d & 0xFF000000) | (s & 0x00FFFFFF);
    __builtin_memcpy(Destination + i, &d, sizeof(d));
  }
  for (; i < Count; ++i) Destination[i] = (Destination[i] & 0xFF000000) | (Source[i] & 0x00FFFFFF);
}

}  // namespace

EFI_STATUS UiClassifyAlpha(const UI_BITMAP* Picture, UI_ALPHA_SPANS* Spans) {
  if (Spans == nullptr) return EFI_INVALID_PARAMETER;
  *Spans = {};
  if (Picture == nullptr || Picture->Pixels == nullptr) return EFI_INVALID_PARAMETER;
  const UI_PIXEL_WORD* pixels = UiPixelWords(Picture);
  UINTN total = 0;
  for (UINT32 r = 0; r < Picture->Height; ++r)
    total += ForEachRun(pixels + static_cast<UINTN>(r) * Picture->Width, Picture->Width, [](UINT32, UINT32) {});
  auto* rowStart = static_cast<UINT32*>(AllocatePool((static_cast<UINTN>(Picture->Height) + 1) * sizeof(UINT32)));
  auto* runs = static_cast<UINT32*>(AllocatePool((total != 0 ? total : 1) * sizeof(UINT32)));
  if (rowStart == nullptr || runs == nullptr || total > 0xFFFFFFFFu) {
    if (rowStart != nullptr) FreePool(rowStart);
    if (runs != nullptr) FreePool(runs);
    return EFI_OUT_OF_RESOURCES;
  }
  UINT32 at = 0;
  for (UINT32 r = 0; r < Picture->Height; ++r) {
    rowStart[r] = at;
    ForEachRun(pixels + static_cast<UINTN>(r) * Picture->Width, Picture->Width,
               [&](UINT32 kind, UINT32 length) { runs[at++] = (length << 2) | kind; });
  }
  rowStart[Picture->Height] = at;
  *Spans = {Picture->Height, Picture->Width, rowStart, runs};
  return EFI_SUCCESS;
}

VOID UiFreeAlphaSpans(UI_ALPHA_SPANS* Spans) {
  if (Spans == nullptr) return;
  if (Spans->RowStart != nullptr) FreePool(Spans->RowStart);
  if (Spans->Runs != nullptr) FreePool(Spans->Runs);
  *Spans = {};
}

VOID UiBlendBitmapBySpans(UI_BITMAP* Destination, const UI_BITMAP* Source, const UI_ALPHA_SPANS* Spans, UINT32 Row,
                          UINT32 Column) {
  if (Spans == nullptr || Spans->RowStart == nullptr || Source == nullptr || Spans->Height != Source->Height ||
      Spans->Width != Source->Width) {
    UiBlendBitmap(Destination, Source, Row, Column);
    return;
  }
  if (Destination == nullptr || Destination->Pixels == nullptr || Source->Pixels == nullptr) return;
  if (Row >= Destination->Height || Column >= Destination->Width) return;
  const UINT32 rows = velk::min(Source->Height, Destination->Height - Row);
  const UINT32 columns = velk::min(Source->Width, Destination->Width - Column);
  for (UINT32 r = 0; r < rows; ++r) {
    UI_PIXEL_WORD* target = UiPixelWords(Destination) + static_cast<UINTN>(Row + r) * Destination->Width + Column;
    const UI_PIXEL_WORD* source = UiPixelWords(Source) + static_cast<UINTN>(r) * Source->Width;
    UINT32 c = 0;
    for (UINT32 i = Spans->RowStart[r]; i < Spans->RowStart[r + 1] && c < columns; ++i) {
      const UINT32 kind = Spans->Runs[i] & 3;
      UINT32 length = Spans->Runs[i] >> 2;
      if (length > columns - c) length = columns - c;  // clipped at the destination's right edge
      if (kind == UI_ALPHA_RUN_OPAQUE) CopyColours(target + c, source + c, length);
      else if (kind == UI_ALPHA_RUN_TRANSLUCENT) UiBlendRow(target + c, source + c, length);
      c += length;
    }
  }
}
