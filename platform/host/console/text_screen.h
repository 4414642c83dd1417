// The 80 x 25 character buffer behind the text console: cells with attributes, a cursor,
// and the UEFI rules for writing strings (CR, LF, backspace, wrap at the last column,
// scroll at the last row). A wide glyph takes two cells, as on a real console: its
// character in the first and a tail cell after it; one that would start on the last
// column goes to the next row instead.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/uefi.h"

namespace host {

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr UINT8 kDefaultAttribute = EFI_LIGHTGRAY | EFI_BACKGROUND_BLACK;

  struct Cell {
    char16_t ch = u' ';
    UINT8 attribute = kDefaultAttribute;
    bool wideTail = false;  // the second cell of the wide glyph to its left
    bool operator==(const Cell&) const = default;
  };

  TextScreen();

  // Writes at the cursor in the current attribute. Returns false when some character has
  // no glyph (an unpaired surrogate), which is shown as '?'.
  bool Write(std::u16string_view text);
  static bool CanShow(std::u16string_view text);

  void Clear();  // every cell blank in the current attribute, cursor home
  void Reset();  // default attribute, cleared, cursor home and visible
  bool SetCursor(int column, int row);  // false when outside the screen
  void SetAttribute(UINT8 attribute) { attribute_ = attribute; }
  void SetCursorVisible(bool visible) {
    cursorVisible_ = visible;
    ++generation_;
  }

  UINT8 Attribute() const { return attribute_; }
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  bool CursorVisible() const { return cursorVisible_; }
  const Cell& At(int column, int row) const { return cells_[row * kColumns + column]; }

  // The screen as 25 UTF-8 lines without trailing blanks (a wide glyph once).
  std::vector<std::string> Lines() const;
  // Strings that ran past the last column of their row (a row wider than the screen)
  // since the last ClearOverflows, as UTF-8.
  const std::vector<std::string>& Overflows() const { return overflows_; }
  void ClearOverflows() { overflows_.clear(); }
  // Bumped by every change; lets a view redraw only when something happened.
  UINT64 Generation() const { return generation_; }

 private:
  void Put(char16_t ch);
  void Unpair(int column);  // blanks the other half of a wide glyph about to be overwritten
  void LineFeed();
  void ScrollUp();

  std::array<Cell, kColumns * kRows> cells_{};
  UINT8 attribute_ = kDefaultAttribute;
  int column_ = 0;
  int row_ = 0;
  bool cursorVisible_ = true;
  UINT64 generation_ = 0;
  bool wrapped_ = false;  // the last character filled its row's last column
  bool overflowed_ = false;  // the string being written ran past it
  std::vector<std::string> overflows_;
};

}  // namespace host
