#include "platform/host/usb/update_progress_page.h"

#include <algorithm>
#include <vector>

#include "uefi/protocol/graphics_output.h"
#include "uefi/protocol/simple_text.h"
#include "velk/bitmap_font.h"

namespace host {
namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;
constexpr Pixel kBackground = {0x40, 0x20, 0x10, 0};
constexpr Pixel kPanel = {0x60, 0x38, 0x20, 0};
constexpr Pixel kText = {0xFF, 0xFF, 0xFF, 0};
constexpr Pixel kBarEmpty = {0x30, 0x30, 0x30, 0};
constexpr Pixel kBarFilled = {0x30, 0xC0, 0x30, 0};
constexpr UINT32 kPanelWidth = 640;
constexpr UINT32 kPanelHeight = 200;
constexpr UINT32 kMargin = 20;
constexpr UINT32 kBarHeight = 20;
constexpr size_t kTextBarCells = 50;
constexpr INT64 kTextFactor = 4;

UINTN Percent(const UpdateProgressPage& page) { return std::min<UINTN>(page.percent, 100); }

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The page's lines, top to bottom; empty strings of the caller are left out.
std::vector<std::u16string> Lines(const UpdateProgressPage& page) {
  std::vector<std::u16string> lines = {kUpdatePageHeading};
  for (const std::u16string* text : {&page.title, &page.device, &page.line, &page.note})
    if (!text->empty()) lines.push_back(*text);
  lines.push_back(u"Current version: " + page.currentVersion);
  lines.push_back(u"New version: " + page.newVersion);
  lines.push_back(Ascii(std::to_string(Percent(page)) + "%"));
  return lines;
}

template <typename Interface>
Interface* Locate(Platform& platform, const EFI_GUID& guid) {
  VOID* found = nullptr;
  if (EFI_ERROR(platform.BootServices()->LocateProtocol(&guid, nullptr, &found))) return nullptr;
  return static_cast<Interface*>(found);
}

const BITMAP_FONT_GLYPH* FindGlyph(const BITMAP_FONT_PROTOCOL& font, CHAR16 code) {
  for (const BITMAP_FONT_GLYPH* glyph = font.Glyphs; glyph->Code != 0;
       glyph = reinterpret_cast<const BITMAP_FONT_GLYPH*>(reinterpret_cast<const UINT8*>(glyph) +
                                                           BITMAP_FONT_GLYPH_SIZE(*glyph)))
    if (glyph->Code == code) return glyph;
  return nullptr;
}

// A picture of the panel, drawn into and then copied to the screen in one Blt.
struct Canvas {
  UINT32 width, height;
  std::vector<Pixel> pixels;
  void Fill(INT64 x, INT64 y, INT64 w, INT64 h, Pixel colour) {
    for (INT64 row = std::max<INT64>(y, 0); row < std::min<INT64>(y + h, height); ++row)
      for (INT64 col = std::max<INT64>(x, 0); col < std::min<INT64>(x + w, width); ++col)
        pixels[static_cast<size_t>(row) * width + static_cast<size_t>(col)] = colour;
  }
  // The font is drawn at kTextFactor times the size shown: the text is rasterised at full
  // size and each kTextFactor x kTextFactor block becomes one pixel covered in proportion.
  void Text(const BITMAP_FONT_PROTOCOL& font, INT64 x, INT64 lineTop, const std::u16string& text) {
    const BITMAP_FONT_HEADER& header = *font.Header;
    std::vector<const BITMAP_FONT_GLYPH*> glyphs;
    INT64 fullWidth = 0;
    for (CHAR16 code : text) {
      glyphs.push_back(FindGlyph(font, code));
      fullWidth += glyphs.back() ? glyphs.back()->Advance : header.DefaultAdvance;
    }
    const INT64 fullHeight = header.LineHeight;
    std::vector<UINT8> mask(static_cast<size_t>(fullWidth * fullHeight));
    INT64 pen = 0;
    for (const BITMAP_FONT_GLYPH* glyph : glyphs) {
      if (glyph == nullptr) {
        pen += header.DefaultAdvance;
        continue;
      }
      const UINT8* bits = reinterpret_cast<const UINT8*>(glyph) + sizeof(BITMAP_FONT_GLYPH);
      const size_t rowBytes = BITMAP_FONT_GLYPH_ROW_BYTES(*glyph);
      const INT64 top = header.LineHeight + header.BaselineAdjust - glyph->OffsetY - glyph->Rows;
      for (UINT32 r = 0; r < glyph->Rows; ++r)
        for (UINT32 c = 0; c < glyph->Width; ++c) {
          const INT64 mx = pen + glyph->OffsetX + c, my = top + r;
          if (mx >= 0 && mx < fullWidth && my >= 0 && my < fullHeight && (bits[r * rowBytes + c / 8] & (0x80u >> (c % 8))))
            mask[static_cast<size_t>(my * fullWidth + mx)] = 1;
        }
      pen += glyph->Advance;
    }
    for (INT64 oy = 0; oy * kTextFactor < fullHeight; ++oy)
      for (INT64 ox = 0; ox * kTextFactor < fullWidth; ++ox) {
        unsigned covered = 0;
        for (INT64 dy = 0; dy < kTextFactor; ++dy)
          for (INT64 dx = 0; dx < kTextFactor; ++dx) {
            const INT64 mx = ox * kTextFactor + dx, my = oy * kTextFactor + dy;
            if (mx < fullWidth && my < fullHeight) covered += mask[static_cast<size_t>(my * fullWidth + mx)];
          }
        Blend(x + ox, lineTop + oy, covered, kTextFactor * kTextFactor);
      }
  }
  void Blend(INT64 x, INT64 y, unsigned part, unsigned whole) {
    if (part == 0 || x < 0 || y < 0 || x >= width || y >= height) return;
    Pixel& p = pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
    auto mix = [&](UINT8 from, UINT8 to) { return static_cast<UINT8>((from * (whole - part) + to * part) / whole); };
    p = {mix(p.Blue, kText.Blue), mix(p.Green, kText.Green), mix(p.Red, kText.Red), 0};
  }
};

void DrawOnGraphics(Platform& platform, const UpdateProgressPage& page) {
  auto* gop = Locate<EFI_GRAPHICS_OUTPUT_PROTOCOL>(platform, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID);
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return;
  const UINT32 screenWidth = gop->Mode->Info->HorizontalResolution;
  const UINT32 screenHeight = gop->Mode->Info->VerticalResolution;
  const UpdateBarBox bar = UpdateProgressBarBox(screenWidth, screenHeight);
  Canvas panel{std::min(kPanelWidth, screenWidth), std::min(kPanelHeight, screenHeight), {}};
  panel.pixels.assign(static_cast<size_t>(panel.width) * panel.height, kPanel);
  const UINT32 panelX = (screenWidth - panel.width) / 2;
  const UINT32 panelY = (screenHeight - panel.height) / 2;

  if (const auto* font = Locate<BITMAP_FONT_PROTOCOL>(platform, BITMAP_FONT_PROTOCOL_GUID);
      font != nullptr && font->Glyphs != nullptr && font->Header != nullptr) {
    const INT64 step = (font->Header->LineHeight + kTextFactor - 1) / kTextFactor + 6;
    INT64 top = kMargin;
    for (const std::u16string& line : Lines(page)) {
      panel.Text(*font, kMargin, top, line);
      top += step;
    }
  }
  const INT64 barX = static_cast<INT64>(bar.x) - panelX;
  const INT64 barY = static_cast<INT64>(bar.y) - panelY;
  panel.Fill(barX, barY, bar.width, bar.height, kBarEmpty);
  panel.Fill(barX, barY, bar.width * Percent(page) / 100, bar.height, kBarFilled);

  Pixel background = kBackground;
  gop->Blt(gop, &background, EfiBltVideoFill, 0, 0, 0, 0, screenWidth, screenHeight, 0);
  gop->Blt(gop, panel.pixels.data(), EfiBltBufferToVideo, 0, 0, panelX, panelY, panel.width, panel.height, 0);
}

void DrawOnTextConsole(Platform& platform, const UpdateProgressPage& page) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = platform.SystemTable()->ConOut;
  if (out == nullptr) return;
  out->ClearScreen(out);
  std::vector<std::u16string> lines = Lines(page);
  lines.pop_back();  // the percent goes beside the bar
  const size_t filled = kTextBarCells * Percent(page) / 100;
  lines.push_back(u"");
  lines.push_back(u"[" + std::u16string(filled, u'#') + std::u16string(kTextBarCells - filled, u'.') + u"] " +
                  Ascii(std::to_string(Percent(page)) + "%"));
  UINTN row = 1;
  for (const std::u16string& line : lines) {
    out->SetCursorPosition(out, 2, row++);
    out->OutputString(out, line.c_str());
  }
  out->SetCursorPosition(out, 0, row + 1);
}

}  // namespace

UpdateBarBox UpdateProgressBarBox(UINT32 screenWidth, UINT32 screenHeight) {
  const UINT32 panelWidth = std::min(kPanelWidth, screenWidth);
  const UINT32 panelHeight = std::min(kPanelHeight, screenHeight);
  const UINT32 panelX = (screenWidth - panelWidth) / 2;
  const UINT32 panelY = (screenHeight - panelHeight) / 2;
  const UINT32 inset = std::min(kMargin, panelWidth / 4);
  return {panelX + inset, panelY + panelHeight - std::min(panelHeight, kBarHeight + kMargin),
          panelWidth - 2 * inset, std::min(kBarHeight, panelHeight)};
}

void DrawUpdateProgressPage(Platform& platform, const UpdateProgressPage& page) {
  DrawOnGraphics(platform, page);
  DrawOnTextConsole(platform, page);
}

}  // namespace host
