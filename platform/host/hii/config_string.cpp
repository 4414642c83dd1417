/*
 * Converts between configuration strings and the bytes of a buffer. BlockToConfig and
 * ConfigToBlock both parse the header first, then walk the rest with a PairReader from
 * header.length on, reading elements through ReadBlockElement and checking their range with
 * FitsIn. The reader stays on the '&' of the next unread pair, and that position is what failures
 * report. SplitMultiConfig only cuts a string into parts and checks no syntax.
 */
#include "platform/host/hii/config_string.h"

#include <algorithm>

namespace host::hii {
namespace {

std::optional<unsigned> HexValue(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return std::nullopt;
}

// True for an empty string, so callers that need digits test for emptiness themselves.
bool AllHex(std::u16string_view digits) {
  return std::all_of(digits.begin(), digits.end(), [](CHAR16 c) { return HexValue(c).has_value(); });
}

constexpr char16_t kHexDigits[] = u"0123456789abcdef";

void AppendHexByte(std::u16string& out, UINT8 byte) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

// Bytes from pairs of hex digits, in the order written.
Bytes HexBytes(std::u16string_view digits) {
  Bytes bytes;
  // Dereferences HexValue unchecked, so the digits must have passed AllHex. A last digit without a
  // partner would be left out, and callers check the length beforehand.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(static_cast<UINT8>(*HexValue(digits[i]) << 4 | *HexValue(digits[i + 1])));
  return bytes;
}

std::optional<UINT64> HexNumber(std::u16string_view digits) {
  if (digits.empty()) return std::nullopt;
  UINT64 value = 0;
  for (CHAR16 c : digits) {
    auto digit = HexValue(c);
    // Tested before the shift: a value above 0x0fffffffffffffff would lose its top digit. Leading
    // zeros do no harm, so the number of digits is not limited.
    if (!digit || value > (~UINT64{0} >> 4)) return std::nullopt;
    value = value << 4 | *digit;
  }
  return value;
}

// Walks the name/value pairs of a configuration string, remembering where each pair
// starts so that a failure can be reported there.
class PairReader {
 public:
  PairReader(std::u16string_view text, size_t position) : text_(text), position_(position) {}
  size_t Position() const { return position_; }
  bool AtEnd() const { return position_ >= text_.size(); }
  bool AtPair(std::u16string_view name) const {
    // The second substr runs only after an '&' was found at position_, so its start cannot lie
    // past the end, where substr would throw.
    return text_.substr(position_).starts_with(u"&") && text_.substr(position_ + 1).starts_with(name);
  }
  // Reads "&<name><value>" where `name` includes the '='; the value runs to the next '&'.
  std::optional<std::u16string_view> Pair(std::u16string_view name) {
    if (!AtPair(name)) return std::nullopt;
    const size_t valueStart = position_ + 1 + name.size();
    const size_t valueEnd = std::min(text_.find(u'&', valueStart), text_.size());
    // Moved only on success. After a failed read the reader still stands at the pair that failed,
    // which the callers rely on for progress.
    position_ = valueEnd;
    return text_.substr(valueStart, valueEnd - valueStart);
  }

 private:
  std::u16string_view text_;
  size_t position_;
};

ConfigStatus Invalid(size_t progress) { return {EFI_INVALID_PARAMETER, progress}; }

struct BlockElement {
  size_t start;  // the '&' before OFFSET
  UINT64 offset;
  UINT64 width;
  // The digits as written, so that BlockToConfig can repeat them with the request's own case and
  // leading zeros.
  std::u16string_view offsetText;
  std::u16string_view widthText;
};

// "&OFFSET=<hex>&WIDTH=<hex>" with a width of at least one byte.
std::optional<BlockElement> ReadBlockElement(PairReader& reader, size_t& failure) {
  BlockElement element{};
  element.start = reader.Position();
  failure = element.start;
  const auto offset = reader.Pair(u"OFFSET=");
  const auto offsetValue = offset ? HexNumber(*offset) : std::nullopt;
  if (!offsetValue) return std::nullopt;
  element.offset = *offsetValue;
  // OFFSET is good, so a failure from here on belongs to the WIDTH pair.
  failure = reader.Position();
  if (reader.AtEnd()) {
    // With nothing after OFFSET there is no '&' of a WIDTH pair to point at, so the element's own
    // start is reported.
    failure = element.start;
    return std::nullopt;
  }
  const auto width = reader.Pair(u"WIDTH=");
  const auto widthValue = width ? HexNumber(*width) : std::nullopt;
  if (!widthValue || *widthValue == 0) return std::nullopt;
  element.width = *widthValue;
  element.offsetText = *offset;
  element.widthText = *width;
  return element;
}

bool FitsIn(const BlockElement& element, UINT64 size) {
  // Subtracts instead of adding, because offset + width could wrap around. With size 8 and offset
  // 6, a width of 2 fits and 3 does not.
  return element.offset <= size && element.width <= size - element.offset;
}

}  // namespace

// Accepts the pairs only in the order GUID, NAME, PATH. On failure the header may already be
// partly filled, so its contents count only on success.
ConfigStatus ParseConfigHeader(std::u16string_view text, ConfigHeader& header) {
  if (!text.starts_with(u"GUID=")) return Invalid(0);
  const size_t guidEnd = std::min(text.find(u'&'), text.size());
  const std::u16string_view guidDigits = text.substr(5, guidEnd - 5);
  if (guidDigits.size() != 32 || !AllHex(guidDigits)) return Invalid(0);
  const Bytes guidBytes = HexBytes(guidDigits);
  // The digits are the GUID's 16 bytes in memory order, not the grouped order of a GUID in its
  // usual text form.
  std::memcpy(&header.guid, guidBytes.data(), sizeof(EFI_GUID));

  PairReader reader(text, guidEnd);
  size_t pairStart = reader.Position();
  const auto name = reader.Pair(u"NAME=");
  // The name may be empty. Otherwise four digits make one character: "0041" is 'A'.
  if (!name || name->size() % 4 != 0 || !AllHex(*name)) return Invalid(pairStart);
  header.name.clear();
  for (size_t i = 0; i < name->size(); i += 4)
    header.name.push_back(static_cast<CHAR16>(*HexNumber(name->substr(i, 4))));

  pairStart = reader.Position();
  const auto path = reader.Pair(u"PATH=");
  if (!path || path->empty() || path->size() % 2 != 0 || !AllHex(*path)) return Invalid(pairStart);
  header.path = HexBytes(*path);
  header.length = reader.Position();
  return {EFI_SUCCESS, header.length};
}

std::u16string FormatConfigHeader(const EFI_GUID& guid, std::u16string_view name, std::span<const UINT8> path) {
  std::u16string out = u"GUID=";
  const auto* guidBytes = reinterpret_cast<const UINT8*>(&guid);
  for (size_t i = 0; i < sizeof(EFI_GUID); ++i) AppendHexByte(out, guidBytes[i]);
  out += u"&NAME=";
  for (CHAR16 c : name) {
    // High byte first, to match the four-digit groups that ParseConfigHeader reads.
    AppendHexByte(out, static_cast<UINT8>(c >> 8));
    AppendHexByte(out, static_cast<UINT8>(c & 0xFF));
  }
  out += u"&PATH=";
  for (UINT8 byte : path) AppendHexByte(out, byte);
  return out;
}

bool SameTarget(const ConfigHeader& a, const ConfigHeader& b) {
  return a.guid == b.guid && a.name == b.name && a.path == b.path;
}

// "GUID=a&GUID=b" gives {0, 6} and {7, 6}. Even an empty text gives one part, of length 0, which
// then fails in ParseConfigHeader.
std::vector<ConfigPart> SplitMultiConfig(std::u16string_view text) {
  std::vector<ConfigPart> parts;
  size_t start = 0;
  while (true) {
    const size_t next = text.find(u"&GUID=", start);
    if (next == std::u16string_view::npos) {
      parts.push_back({start, text.size() - start});
      return parts;
    }
    parts.push_back({start, next - start});
    start = next + 1;
  }
}

BlockToConfigResult BlockToConfig(std::u16string_view request, std::span<const UINT8> block) {
  ConfigHeader header;
  const ConfigStatus parsed = ParseConfigHeader(request, header);
  if (EFI_ERROR(parsed.status)) return {parsed, {}};
  // The header is copied as the caller wrote it, not formatted anew.
  std::u16string config(request.substr(0, header.length));
  PairReader reader(request, header.length);
  while (!reader.AtEnd()) {
    size_t failure = 0;
    const auto element = ReadBlockElement(reader, failure);
    if (!element) return {Invalid(failure), {}};
    if (!FitsIn(*element, block.size())) return {{EFI_DEVICE_ERROR, element->start}, {}};
    config += u"&OFFSET=";
    config += element->offsetText;
    config += u"&WIDTH=";
    config += element->widthText;
    // For a width of 2, the bytes 34 12 give the value "1234".
    config += u"&VALUE=";
    // The value is the number the little-endian bytes hold, most significant digit first.
    for (UINT64 i = element->width; i > 0; --i) AppendHexByte(config, block[element->offset + i - 1]);
  }
  return {{EFI_SUCCESS, request.size()}, std::move(config)};
}

ConfigToBlockResult ConfigToBlock(std::u16string_view response, std::span<UINT8> block) {
  ConfigHeader header;
  const ConfigStatus parsed = ParseConfigHeader(response, header);
  if (EFI_ERROR(parsed.status)) return {parsed, 0};
  PairReader reader(response, header.length);
  UINT64 needed = 0;
  // A following "&GUID=" starts another part, so the walk ends there with success.
  while (!reader.AtEnd() && !reader.AtPair(u"GUID=")) {
    size_t failure = 0;
    const auto element = ReadBlockElement(reader, failure);
    if (!element) return {Invalid(failure), 0};
    const size_t valueStart = reader.Position();
    const auto value = reader.Pair(u"VALUE=");
    // A value may be shorter than its width but not longer: a width of 2 takes one to four digits.
    // If the string ends before VALUE, the failure is reported at OFFSET, otherwise at the pair in
    // VALUE's place.
    if (!value || value->empty() || value->size() > 2 * element->width || !AllHex(*value))
      return {Invalid(reader.AtEnd() && !value ? element->start : valueStart), 0};
    // Makes sure that the sum on the next line cannot overflow.
    if (!FitsIn(*element, ~UINT64{0})) return {Invalid(element->start), 0};
    needed = std::max(needed, element->offset + element->width);
    // needed is already raised, so a block that does not fit is counted without being written.
    // Later blocks that fit are still written.
    if (!FitsIn(*element, block.size())) continue;
    // Digits from the right fill the bytes from the lowest address; missing digits are zero.
    for (UINT64 i = 0; i < element->width; ++i) {
      // For "123" and a width of 2, the first byte takes '3' and '2' and becomes 0x23. The second
      // takes '1' and a missing digit and becomes 0x01.
      unsigned byte = 0;
      for (unsigned nibble = 0; nibble < 2; ++nibble) {
        const UINT64 fromRight = 2 * i + nibble;
        if (fromRight < value->size()) byte |= *HexValue((*value)[value->size() - 1 - fromRight]) << (4 * nibble);
      }
      block[element->offset + i] = static_cast<UINT8>(byte);
    }
  }
  if (needed > block.size()) return {{EFI_BUFFER_TOO_SMALL, reader.Position()}, static_cast<UINTN>(needed), true};
  // Widths are at least 1, so zero means that no block was read.
  if (needed == 0) return {{EFI_SUCCESS, reader.Position()}, 0, false};
  // The index of the last byte, not a count: blocks that end after 8 bytes give 7.
  return {{EFI_SUCCESS, reader.Position()}, static_cast<UINTN>(needed - 1), true};
}

}  // namespace host::hii
