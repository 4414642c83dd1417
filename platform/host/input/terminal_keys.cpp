#include "platform/host/input/terminal_keys.h"

#include <algorithm>

#include "platform/host/core/device_path_util.h"

namespace host {
namespace {

struct Sequence {
  const char* bytes;  // after the ESC
  UINT16 scanCode;
};

constexpr Sequence kSequences[] = {
    {"[A", SCAN_UP},        {"[B", SCAN_DOWN},      {"[C", SCAN_RIGHT},     {"[D", SCAN_LEFT},
    {"[H", SCAN_HOME},      {"[F", SCAN_END},       {"OH", SCAN_HOME},      {"OF", SCAN_END},
    {"[1~", SCAN_HOME},     {"[4~", SCAN_END},      {"[2~", SCAN_INSERT},   {"[3~", SCAN_DELETE},
    {"[5~", SCAN_PAGE_UP},  {"[6~", SCAN_PAGE_DOWN}, {"OP", SCAN_F1},       {"OQ", SCAN_F2},
    {"OR", SCAN_F3},        {"OS", SCAN_F4},        {"[15~", SCAN_F5},      {"[17~", SCAN_F6},
    {"[18~", SCAN_F7},      {"[19~", SCAN_F8},      {"[20~", SCAN_F9},      {"[21~", SCAN_F10},
    {"[23~", SCAN_F11},     {"[24~", SCAN_F12},
};

// Length of a UTF-8 sequence from its lead byte; 0 for a continuation byte.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::vector<EFI_INPUT_KEY> TerminalKeyDecoder::Feed(std::string_view bytes) {
  pending_ += bytes;
  std::vector<EFI_INPUT_KEY> keys;
  size_t i = 0;
  while (i < pending_.size()) {
    const auto c = static_cast<unsigned char>(pending_[i]);
    if (c == 0x1B) {
      const std::string_view rest = std::string_view(pending_).substr(i + 1);
      if (rest.empty()) {  // nothing follows in this read: the Esc key itself
        keys.push_back({SCAN_ESC, 0});
        ++i;
        continue;
      }
      size_t matched = 0;
      UINT16 scan = SCAN_NULL;
      bool prefix = false;
      for (const Sequence& s : kSequences) {
        const std::string_view seq = s.bytes;
        if (rest.starts_with(seq)) {
          matched = seq.size();
          scan = s.scanCode;
          break;
        }
        if (seq.starts_with(rest)) prefix = true;
      }
      if (matched) {
        keys.push_back({scan, 0});
        i += 1 + matched;
      } else if (prefix) {
        break;  // the rest of the sequence comes with the next read
      } else if (rest[0] == '[' || rest[0] == 'O') {
        // An unknown sequence: skip it up to its final byte.
        size_t end = 1;
        while (end < rest.size() && !(rest[end] >= 0x40 && rest[end] <= 0x7E)) ++end;
        i += 1 + std::min(end + 1, rest.size());
      } else {
        keys.push_back({SCAN_ESC, 0});  // Esc, then whatever follows on its own
        ++i;
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      keys.push_back({SCAN_NULL, CHAR_CARRIAGE_RETURN});
    } else if (c == 0x7F || c == 0x08) {
      keys.push_back({SCAN_NULL, CHAR_BACKSPACE});
    } else if (c == '\t') {
      keys.push_back({SCAN_NULL, CHAR_TAB});
    } else if (c >= 0x20) {
      const size_t length = Utf8Length(c);
      if (length == 0) {
        ++i;
        continue;
      }
      if (i + length > pending_.size()) break;  // the rest of the character comes later
      for (char16_t ch : ToUtf16(pending_.substr(i, length)))
        if (ch < 0xD800 || ch >= 0xE000) keys.push_back({SCAN_NULL, ch});
      i += length;
      continue;
    }
    ++i;  // other control characters are no keys
  }
  pending_.erase(0, i);
  return keys;
}

}  // namespace host
