#include "sim/smbios_description.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "sim/platform_description.h"

namespace sim {
namespace {

using nlohmann::json;

constexpr UINT8 kEndOfTableType = 127;
constexpr UINT16 kLastHandle = 0xFEFF;
constexpr size_t kHeaderSize = 4;

UINT64 Unsigned(const json& value, UINT64 max, const std::string& where) {
  UINT64 n = 0;
  if (value.is_number_unsigned()) {
    n = value.get<UINT64>();
  } else if (value.is_string()) {
    const std::string text = value.get<std::string>();
    size_t used = 0;
    try {
      n = std::stoull(text, &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != text.size() || text[0] == '-') throw DescriptionError(where + "expected a number");
  } else {
    throw DescriptionError(where + "expected a number");
  }
  if (n > max) throw DescriptionError(where + "expected a number from 0 to " + std::to_string(max));
  return n;
}

// The fields of one record, by offset; each byte of the formatted area is set at most once.
class FieldLayout {
 public:
  FieldLayout(size_t length, const std::string& where) : formatted_(length - kHeaderSize), where_(where) {}

  void Number(const std::string& key, UINT64 value, size_t width) {
    const size_t offset = Place(key, width);
    std::memcpy(formatted_.data() + offset - kHeaderSize, &value, width);  // little-endian, as the table is
  }
  void String(const std::string& key, const std::string& text) {
    if (text.empty() || text.find('\0') != std::string::npos)
      throw DescriptionError(where_ + "strings." + key + ": expected a non-empty text without NUL");
    strings_[Place(key, 1)] = text;
  }
  host::SmbiosRecord Build(UINT8 type, UINT16 handle) {
    host::SmbiosRecord record{type, handle, formatted_, {}};
    for (const auto& [offset, text] : strings_) {
      record.strings.push_back(text);
      record.formatted[offset - kHeaderSize] = static_cast<UINT8>(record.strings.size());
    }
    return record;
  }

 private:
  size_t Place(const std::string& key, size_t width) {
    const size_t offset = Unsigned(json(key), 255, where_ + "offset " + key + ": ");
    if (offset < kHeaderSize || offset + width > formatted_.size() + kHeaderSize)
      throw DescriptionError(where_ + "offset " + key + ": outside the formatted area (" + std::to_string(kHeaderSize) +
                             " to " + std::to_string(formatted_.size() + kHeaderSize - width) + ")");
    for (size_t i = offset; i < offset + width; ++i)
      if (!used_.insert(i).second) throw DescriptionError(where_ + "offset " + key + ": overlaps another field");
    return offset;
  }
  std::vector<UINT8> formatted_;
  std::string where_;
  std::set<size_t> used_;
  std::map<size_t, std::string> strings_;
};

host::SmbiosRecord Record(const json& r, std::set<UINT16>& handles, const std::string& where) {
  if (!r.is_object()) throw DescriptionError(where + "expected an object");
  static const std::map<std::string, size_t> kWidths = {{"bytes", 1}, {"words", 2}, {"dwords", 4}, {"qwords", 8}};
  RefuseUnknownKeys(r, {"type", "handle", "length", "strings", "bytes", "words", "dwords", "qwords"}, where);
  for (const char* required : {"type", "handle", "length"})
    if (!r.contains(required)) throw DescriptionError(where + required + ": missing");
  const auto type = static_cast<UINT8>(Unsigned(r["type"], 255, where + "type: "));
  if (type == kEndOfTableType) throw DescriptionError(where + "type: 127 ends the table and is the platform's own");
  const auto handle = static_cast<UINT16>(Unsigned(r["handle"], kLastHandle, where + "handle: "));
  if (!handles.insert(handle).second) throw DescriptionError(where + "handle: " + std::to_string(handle) + " is used twice");
  const size_t length = Unsigned(r["length"], 255, where + "length: ");
  if (length < kHeaderSize) throw DescriptionError(where + "length: at least 4 (the header)");

  FieldLayout layout(length, where);
  for (const auto& [member, width] : kWidths) {
    if (!r.contains(member)) continue;
    if (!r[member].is_object()) throw DescriptionError(where + member + ": expected an object of offsets and values");
    const UINT64 max = width == 8 ? ~0ULL : (1ULL << (8 * width)) - 1;
    for (const auto& [offset, value] : r[member].items())
      layout.Number(offset, Unsigned(value, max, where + member + "." + offset + ": "), width);
  }
  if (r.contains("strings")) {
    if (!r["strings"].is_object()) throw DescriptionError(where + "strings: expected an object of offsets and texts");
    if (r["strings"].size() > 255) throw DescriptionError(where + "strings: at most 255");
    for (const auto& [offset, value] : r["strings"].items()) {
      if (!value.is_string()) throw DescriptionError(where + "strings." + offset + ": expected a string");
      layout.String(offset, value.get<std::string>());
    }
  }
  return layout.Build(type, handle);
}

}  // namespace

std::vector<host::SmbiosRecord> ParseSmbiosDescription(const json& records) {
  if (!records.is_array()) throw DescriptionError("smbios: expected an array of records");
  std::vector<host::SmbiosRecord> table;
  std::set<UINT16> handles;
  for (size_t i = 0; i < records.size(); ++i)
    table.push_back(Record(records[i], handles, "smbios[" + std::to_string(i) + "]: "));
  return table;
}

host::PlatformInfoOptions ParsePlatformInfoDescription(const json& info) {
  if (!info.is_object()) throw DescriptionError("platformInfo: expected an object");
  RefuseUnknownKeys(info, {"record", "fails"}, "platformInfo: ");
  host::PlatformInfoOptions options;
  if (info.contains("record")) {
    if (!info["record"].is_string()) throw DescriptionError("platformInfo.record: expected hex digits");
    const auto bytes = HexBytes(info["record"].get<std::string>());
    if (!bytes || bytes->size() > options.record.size())
      throw DescriptionError("platformInfo.record: expected up to 32 bytes as hex digits");
    std::copy(bytes->begin(), bytes->end(), options.record.begin());
  }
  if (info.contains("fails")) {
    if (!info["fails"].is_boolean()) throw DescriptionError("platformInfo.fails: expected a boolean");
    if (info["fails"].get<bool>()) options.status = EFI_DEVICE_ERROR;
  }
  return options;
}

}  // namespace sim
