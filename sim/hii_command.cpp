#include "sim/hii_command.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/guid_text.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/variables/guid_parse.h"
#include "uefi/ifr.h"
#include "velk/setup_form_classes.h"

namespace sim {
namespace {

// Types without a name here are shown as hex, so 0xDF prints as "0xDF" instead of being left out.
std::string PackageTypeName(UINT8 type) {
  switch (type) {
    case 0x01: return "guid";
    case 0x02: return "forms";
    case 0x04: return "strings";
    case 0x05: return "fonts";
    case 0x06: return "images";
    case 0x07: return "simple-fonts";
    case 0x08: return "device-path";
    case 0x09: return "keyboard-layout";
    case 0x0A: return "animations";
    default: {
      char text[8];
      std::snprintf(text, sizeof(text), "0x%02X", type);
      return text;
    }
  }
}

std::string Hex(UINT16 value) {
  char text[8];
  std::snprintf(text, sizeof(text), "0x%02X", value);
  return text;
}

std::string HandleText(EFI_HII_HANDLE handle) {
  char text[24];
  std::snprintf(text, sizeof(text), "%p", handle);
  return text;
}

// The separator goes in front of a word once out has text: "forms" and "strings" give
// "forms,strings". No words give an empty string.
std::string Join(const std::vector<std::string>& words, const char* separator) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

}  // namespace

std::string SetupVerdict(const std::vector<UINT8>& package) {
  std::optional<UINT16> formSetClass;
  bool formSet = false;
  for (size_t at = 4; at + 2 <= package.size();) {
    const UINT8* op = package.data() + at;
    const size_t length = op[1] & 0x7F;
    if (length < 2 || at + length > package.size()) break;
    if (op[0] == EFI_IFR_FORM_SET_OP) formSet = true;
    // The class extension: GUID opcode, the extension GUID, kind 3, the class.
    if (op[0] == EFI_IFR_GUID_OP && length >= 21 && !formSetClass && op[18] == EFI_IFR_EXTEND_OP_CLASS) {
      EFI_GUID guid;
      std::memcpy(&guid, op + 2, sizeof guid);
      if (guid == EFI_IFR_TIANO_GUID) formSetClass = static_cast<UINT16>(op[19] | op[20] << 8);
    }
    at += length;
  }
  std::string shown;
  for (UINT16 c : VELK_SETUP_FORM_SET_CLASSES) shown += (shown.empty() ? "" : ", ") + Hex(c);
  if (!formSet) return "not shown by the setup: the forms package has no form set";
  if (!formSetClass) return "not shown by the setup: the form set gives no class (the setup shows " + shown + ")";
  for (UINT16 c : VELK_SETUP_FORM_SET_CLASSES)
    if (c == *formSetClass) return "setup tab (class " + Hex(c) + ")";
  return "not shown by the setup: class " + Hex(*formSetClass) + " is none of " + shown;
}

int RunHiiCommand(const SimOptions& o, Machine& machine, std::ostream& out, std::ostream& err) {
  const std::string action = o.arguments.empty() ? "" : o.arguments[0];
  const auto lists = host::ListHiiPackageLists(machine.Platform());
  if (action == "list") {
    if (o.arguments.size() > 1) throw UsageError("hii list: unexpected '" + o.arguments[1] + "'");
    for (const host::HiiPackageListInfo& list : lists) {
      std::vector<std::string> types;
      for (UINT8 t : list.packageTypes) types.push_back(PackageTypeName(t));
      out << HandleText(list.handle) << "  " << host::FormatGuid(list.guid) << "  packages: " << Join(types, ",")
          << "  languages: " << (list.languages.empty() ? "-" : Join(list.languages, ","));
      for (const std::vector<UINT8>& forms : list.formsPackages) out << "  " << SetupVerdict(forms);
      out << "\n";
    }
    return 0;
  }
  if (action != "strings") throw UsageError("hii needs list or strings GUID");
  if (o.arguments.size() != 2) throw UsageError("hii strings needs one package-list GUID");
  auto guid = host::ParseGuid(o.arguments[1]);
  if (!guid) throw UsageError("hii strings: '" + o.arguments[1] + "' is not a GUID");
  const std::string language = o.language.value_or("en-US");

  bool anyList = false;
  for (const host::HiiPackageListInfo& list : lists) {
    if (!(list.guid == *guid)) continue;
    anyList = true;
    if (o.stringId) {
      auto text = host::GetHiiString(machine.Platform(), list.handle, *o.stringId, language);
      if (!text) {
        err << "velk-sim: package list " << o.arguments[1] << " has no string " << *o.stringId << " in " << language
            << "\n";
        return 1;
      }
      out << *o.stringId << ": " << host::ToUtf8(*text) << "\n";
      continue;
    }
    for (const auto& [id, text] : host::GetHiiStrings(machine.Platform(), list.handle, language))
      out << id << ": " << host::ToUtf8(text) << "\n";
  }
  if (!anyList) {
    err << "velk-sim: no HII package list has the GUID " << o.arguments[1] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace sim
