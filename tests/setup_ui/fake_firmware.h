// A minimal firmware around the drawing code for tests and benches: pool memory with
// accounting and failure injection, and LocateProtocol that finds the font installed here.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "uefi/hii_package.h"
#include "velk/bitmap_font.h"

namespace drawtest {

// Builds glyph records and a font header by hand.
class TestFont {
 public:
  TestFont(UINT8 defaultAdvance, UINT8 lineHeight, INT8 margin = 0, INT8 baselineAdjust = 0);
  // Rows are strings of '#' (set) and '.' (clear), all of the glyph's width.
  TestFont& Glyph(CHAR16 code, UINT8 advance, INT8 offsetX, INT8 offsetY, std::initializer_list<std::string> rows);
  // Appends a ready record: Bitmap holds Rows x ceil(Width / 8) bytes.
  TestFont& Record(const BITMAP_FONT_GLYPH& glyph, const std::vector<UINT8>& bitmap);
  // Installs a copy of the font as BITMAP_FONT_PROTOCOL (the record list closed by code 0).
  void Install() const;

 private:
  BITMAP_FONT_HEADER header_;
  std::vector<UINT8> records_;
};

// Installs the fake boot services as the library's tables; no font, no failures.
void InstallFakeFirmware();
// The (n+1)-th pool allocation from now fails.
void FailAllocationAfter(size_t n);
// Pool allocations not yet freed, the blend table not counted.
size_t LeakedAllocations();
// Sets string Id of the one HII package list the fake string protocol serves (an empty
// string removes it); the list's handle is FakeHiiHandle().
void SetHiiString(EFI_STRING_ID id, const std::u16string& text);
EFI_HII_HANDLE FakeHiiHandle();
// Installs a packed font (header, then glyph records) kept by the caller.
void InstallPackedFont(const UINT8* font);
// Uninstalls the font and drops the loaded one.
void RemoveFont();

}  // namespace drawtest
