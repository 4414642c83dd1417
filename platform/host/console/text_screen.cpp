#include "platform/host/console/text_screen.h"

#include "lib/text_columns.h"
#include "platform/host/core/device_path_util.h"

namespace host {
namespace {
// Covers both halves of a pair, so a character outside the basic plane appears as two '?'.
bool IsSurrogate(char16_t ch) { return ch >= 0xD800 && ch < 0xE000; }
}  // namespace

TextScreen::TextScreen() { Reset(); }

bool TextScreen::CanShow(std::u16string_view text) {
  for (char16_t ch : text)
    if (IsSurrogate(ch)) return false;
  return true;
}

bool TextScreen::Write(std::u16string_view text) {
  bool allShown = true;
  overflowed_ = false;
  for (char16_t ch : text) {
    switch (ch) {
      case CHAR_CARRIAGE_RETURN:
        column_ = 0;
        wrapped_ = false;
        break;
      case CHAR_LINEFEED:
        LineFeed();
        wrapped_ = false;
        break;
      case CHAR_BACKSPACE:
        if (column_ > 0) --column_;
        break;
      default:
        if (ch < 0x20) break;  // other control characters print nothing
        if (IsSurrogate(ch)) {
          allShown = false;
          ch = u'?';
        }
        Put(ch);
    }
  }
  if (overflowed_) overflows_.push_back(ToUtf8(std::u16string(text)));
  ++generation_;
  return allShown;
}

void TextScreen::Unpair(int column) {
  Cell& cell = cells_[row_ * kColumns + column];
  if (cell.wideTail && column > 0) {
    cells_[row_ * kColumns + column - 1] = Cell{u' ', cell.attribute};
  } else if (column + 1 < kColumns && cells_[row_ * kColumns + column + 1].wideTail) {
    cells_[row_ * kColumns + column + 1] = Cell{u' ', cell.attribute};
  }
}

void TextScreen::Put(char16_t ch) {
  if (wrapped_) overflowed_ = true;
  wrapped_ = false;
  const int width = static_cast<int>(TextCharColumns(ch));
  if (column_ + width > kColumns) {
    Put(u' ');  // the last column stays blank; the wide glyph starts the next row
  }
  Unpair(column_);
  if (width == 2) Unpair(column_ + 1);
  cells_[row_ * kColumns + column_] = Cell{ch, attribute_};
  if (width == 2) cells_[row_ * kColumns + column_ + 1] = Cell{u' ', attribute_, true};
  column_ += width;
  if (column_ == kColumns) {
    column_ = 0;
    LineFeed();
    wrapped_ = true;
  }
}

void TextScreen::LineFeed() {
  if (row_ + 1 < kRows)
    ++row_;
  else
    ScrollUp();
}

void TextScreen::ScrollUp() {
  // Copies upwards in ascending order, so each source cell is read before it is overwritten.
  for (int i = 0; i < (kRows - 1) * kColumns; ++i) cells_[i] = cells_[i + kColumns];
  for (int i = (kRows - 1) * kColumns; i < kRows * kColumns; ++i) cells_[i] = Cell{u' ', attribute_};
}

void TextScreen::Clear() {
  cells_.fill(Cell{u' ', attribute_});
  column_ = row_ = 0;
  wrapped_ = false;
  ++generation_;
}

void TextScreen::Reset() {
  attribute_ = kDefaultAttribute;
  cursorVisible_ = true;
  Clear();
}

bool TextScreen::SetCursor(int column, int row) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return false;
  column_ = column;
  row_ = row;
  wrapped_ = false;
  ++generation_;
  return true;
}

std::vector<std::string> TextScreen::Lines() const {
  std::vector<std::string> lines;
  for (int row = 0; row < kRows; ++row) {
    std::u16string text;
    for (int column = 0; column < kColumns; ++column)
      if (!At(column, row).wideTail) text.push_back(At(column, row).ch);
    text.erase(text.find_last_not_of(u' ') + 1);
    lines.push_back(ToUtf8(text));
  }
  return lines;
}

}  // namespace host
