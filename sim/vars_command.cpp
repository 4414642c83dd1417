#include "sim/vars_command.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include <cstdlib>

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "platform/host/core/device_path_util.h"
#include "platform/host/core/guid_text.h"
#include "platform/host/variables/variable_store.h"
#include "platform/host/variables/guid_parse.h"
#include "sim/boot_manager.h"
#include "sim/status_text.h"

namespace sim {
namespace {

// The number comes first so that bits without a name here still show: 7 gives "0x00000007
// (NV|BS|RT)", and 0 gives the number alone.
std::string AttributeNames(UINT32 attrs) {
  static const std::pair<UINT32, const char*> kNames[] = {
      {EFI_VARIABLE_NON_VOLATILE, "NV"},
      {EFI_VARIABLE_BOOTSERVICE_ACCESS, "BS"},
      {EFI_VARIABLE_RUNTIME_ACCESS, "RT"},
      {EFI_VARIABLE_HARDWARE_ERROR_RECORD, "HR"},
      {EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS, "AW"},
      {EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, "AT"},
  };
  std::string names;
  for (const auto& [bit, name] : kNames)
    if (attrs & bit) names += (names.empty() ? "" : "|") + std::string(name);
  char hex[16];
  std::snprintf(hex, sizeof(hex), "0x%08X", attrs);
  return std::string(hex) + (names.empty() ? "" : " (" + names + ")");
}

std::string Hex(const std::vector<UINT8>& data) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (UINT8 b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Separators are dropped before the digits are paired, so "a:b" is the single byte 0xAB, and
// "0C:00 1" is refused for its five digits. Text without digits gives an empty vector, which is
// left to the caller to refuse.
std::vector<UINT8> ParseHexBytes(const std::string& text) {
  std::vector<UINT8> out;
  std::string digits;
  for (char c : text)
    if (c != ' ' && c != ':') digits.push_back(c);
  if (digits.size() % 2) throw UsageError("--hex: odd number of hex digits in '" + text + "'");
  for (size_t i = 0; i < digits.size(); i += 2) {
    int value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = digits[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) throw UsageError(std::string("--hex: '") + c + "' is not a hex digit");
      value = value * 16 + d;
    }
    out.push_back(static_cast<UINT8>(value));
  }
  return out;
}

// Dereferences o.value without a check, so the caller must have made sure that a value was given.
std::vector<UINT8> EncodeValue(const SimOptions& o) {
  switch (o.valueFormat) {
    case ValueFormat::Hex: return ParseHexBytes(*o.value);
    case ValueFormat::Ascii: {
      std::vector<UINT8> out(o.value->begin(), o.value->end());
      // The terminator is part of the stored value: "ab" becomes 61 62 00, and an empty text is
      // still one byte long.
      out.push_back(0);
      return out;
    }
    case ValueFormat::Text: {
      std::vector<UINT8> out;
      for (char16_t c : host::ToUtf16(*o.value)) {
        // Low byte first, the order of CHAR16 text in a variable: U+20AC is stored as AC 20.
        out.push_back(static_cast<UINT8>(c));
        out.push_back(static_cast<UINT8>(c >> 8));
      }
      out.insert(out.end(), {0, 0});
      return out;
    }
  }
  return {};
}

// Undoes EncodeValue for display. Just one trailing terminator is taken off, so further zeros at
// the end of a value stay in the text.
std::string DecodeValue(const std::vector<UINT8>& data, ValueFormat format) {
  if (format == ValueFormat::Hex) return Hex(data);
  if (format == ValueFormat::Ascii) {
    std::string text(data.begin(), data.end());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  std::u16string text;
  // The bound i + 1 < size leaves out an unpaired last byte: five bytes give two characters.
  for (size_t i = 0; i + 1 < data.size(); i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return host::ToUtf8(text);
}

// UTF-16 text as `vars set --text` writes it: whole characters, at most one NUL and that at the
// end, surrogates in pairs, no control characters but tab and line ends.
std::optional<std::string> Utf16Text(const std::vector<UINT8>& data) {
  if (data.size() % 2) return std::nullopt;
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7F || c == 0xFFFE || c == 0xFFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return host::ToUtf8(text);
}

EFI_STATUS EFIAPI HeapAllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID** buffer) {
  *buffer = std::malloc(size ? size : 1);
  return *buffer ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI HeapFreePool(VOID* buffer) {
  std::free(buffer);
  return EFI_SUCCESS;
}

// The firmware library's text form of a device path. Outside a boot the library has no boot
// services; a pool backed by the C heap stands in for the call.
std::string DevicePathText(const std::vector<UINT8>& path) {
  EFI_BOOT_SERVICES heapPool{};
  heapPool.AllocatePool = HeapAllocatePool;
  heapPool.FreePool = HeapFreePool;
  EFI_BOOT_SERVICES* saved = gBS;
  if (gBS == nullptr) gBS = &heapPool;
  CHAR16* text = ConvertDevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()), FALSE, FALSE);
  std::string out = text ? host::ToUtf8(reinterpret_cast<const char16_t*>(text)) : "(unreadable device path)";
  if (text) FreePool(text);
  gBS = saved;
  return out;
}

bool NumberedName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::islower(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The global boot variables as a boot manager lists them; nullopt for any other variable or
// bytes that do not decode.
std::optional<std::string> DecodedBootVariable(const std::string& name, const EFI_GUID& guid, const std::vector<UINT8>& data) {
  if (guid != EFI_GLOBAL_VARIABLE) return std::nullopt;
  auto numbers = [&](const char* prefix) -> std::optional<std::string> {
    if (data.empty() || data.size() % 2) return std::nullopt;
    std::string out;
    char item[16];
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
      std::snprintf(item, sizeof item, "%s%04X", prefix, data[i] | (data[i + 1] << 8));
      out += (out.empty() ? "" : ",") + std::string(item);
    }
    return out;
  };
  if (name == "BootOrder") return numbers("Boot");
  if (name == "DriverOrder") return numbers("Driver");
  if (name == "BootNext" || name == "BootCurrent") return data.size() == 2 ? numbers("Boot") : std::nullopt;
  if (!NumberedName(name, "Boot") && !NumberedName(name, "Driver") && !NumberedName(name, "SysPrep") &&
      !NumberedName(name, "PlatformRecovery"))
    return std::nullopt;
  auto option = ParseLoadOption(data);
  if (!option) return std::nullopt;
  // The optional data follows the description and the device paths.
  const size_t pathAt = 6 + 2 * (option->description.size() + 1);
  const size_t optionalAt = pathAt + option->filePath.size();
  std::string out = std::string(option->attributes & kLoadOptionActive ? "active" : "inactive") + "  \"" +
                    host::ToUtf8(option->description) + "\"  " + DevicePathText(option->filePath);
  if (optionalAt < data.size())
    out += "  optional data " + Hex(std::vector<UINT8>(data.begin() + static_cast<std::ptrdiff_t>(optionalAt), data.end()));
  return out;
}

EFI_GUID GuidOption(const SimOptions& o) {
  if (!o.guid) return EFI_GLOBAL_VARIABLE;
  auto guid = host::ParseGuid(*o.guid);
  if (!guid) throw UsageError("--guid: '" + *o.guid + "' is not a GUID like 8BE4DF61-93CA-11D2-AA0D-00E098032B8C");
  return *guid;
}

// Reads arguments[0] for its messages, so the list must not be empty; RunVarsCommand checks that
// first. The result refers into the options and lives as long as they do.
const std::string& NameArgument(const SimOptions& o) {
  if (o.arguments.size() < 2) throw UsageError("vars " + o.arguments[0] + " needs a variable NAME");
  if (o.arguments.size() > 2) throw UsageError("vars " + o.arguments[0] + ": unexpected '" + o.arguments[2] + "'");
  return o.arguments[1];
}

}  // namespace

int RunVarsCommand(const SimOptions& o, std::ostream& out, std::ostream& err) {
  if (o.arguments.empty()) throw UsageError("vars needs list, get, set or delete");
  if (o.stateDir.empty()) throw UsageError("vars works on a state directory: give --state DIR");
  const std::string& action = o.arguments[0];
  if (action != "list" && action != "get" && action != "set" && action != "delete")
    throw UsageError("vars: unknown action '" + action + "' (list, get, set or delete)");

  if (action == "list" && o.arguments.size() > 1) throw UsageError("vars list: unexpected '" + o.arguments[1] + "'");
  const std::string name = action == "list" ? "" : NameArgument(o);
  const EFI_GUID guid = GuidOption(o);
  std::error_code ec;
  if (action != "set" && !std::filesystem::is_directory(o.stateDir, ec))
    throw UsageError("--state: " + o.stateDir.string() + " is not a directory (vars set creates it)");

  host::VariableStore store(o.stateDir);
  if (action == "list") {
    for (const host::VariableRecord& rec : store.List()) {
      out << host::ToUtf8(rec.name) << "  " << host::FormatGuid(rec.guid) << "  " << AttributeNames(rec.attributes)
          << "  " << rec.data.size() << " bytes\n";
      if (!o.listValues) continue;
      auto decoded = DecodedBootVariable(host::ToUtf8(rec.name), rec.guid, rec.data);
      out << "    " << (decoded ? *decoded : Hex(rec.data)) << "\n";
    }
    return 0;
  }

  const std::u16string name16 = host::ToUtf16(name);
  const std::string label = name + " " + host::FormatGuid(guid);
  if (action == "get") {
    const host::VariableRecord* rec = store.Find(name16, guid);
    if (!rec) {
      err << "velk-sim: no variable " << label << "\n";
      return 1;
    }
    std::optional<std::string> shown;
    if (o.valueFormat == ValueFormat::Text) {
      shown = Utf16Text(rec->data);
      if (!shown) {
        err << "velk-sim: " << label << " is not UTF-16 text (" << rec->data.size()
            << " bytes); --hex shows its bytes\n";
        return 1;
      }
    } else if (!o.valueFormatGiven) {
      shown = DecodedBootVariable(name, guid, rec->data);
    }
    out << "attributes " << AttributeNames(rec->attributes) << ", " << rec->data.size() << " bytes\n"
        << (shown ? *shown : DecodeValue(rec->data, o.valueFormat)) << "\n";
    return 0;
  }
  if (action == "delete") {
    EFI_STATUS status = store.Set(name16.c_str(), &guid, 0, 0, nullptr);
    if (EFI_ERROR(status)) {
      err << "velk-sim: cannot delete " << label << ": "
          << (status == EFI_NOT_FOUND ? "no such variable" : StatusName(status)) << "\n";
      return 1;
    }
    return 0;
  }
  // set
  if (!o.value) throw UsageError("vars set needs a value: --hex BYTES, --text TEXT or --ascii TEXT");
  const UINT32 attrs = o.attributes.value_or(EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                             EFI_VARIABLE_RUNTIME_ACCESS);
  if (!(attrs & EFI_VARIABLE_NON_VOLATILE))
    throw UsageError("vars set: attributes " + AttributeNames(attrs) +
                     " lack NON_VOLATILE (1); a volatile variable would be gone before any boot");
  const std::vector<UINT8> data = EncodeValue(o);
  if (data.empty()) throw UsageError("vars set: an empty value would delete the variable; use vars delete");
  EFI_STATUS status = store.Set(name16.c_str(), &guid, attrs, data.size(), data.data());
  if (EFI_ERROR(status)) {
    err << "velk-sim: cannot set " << label << ": " << StatusName(status)
        << (status == EFI_INVALID_PARAMETER ? " (attributes differ from the existing variable's, or are invalid)" : "")
        << "\n";
    return 1;
  }
  return 0;
}

}  // namespace sim
