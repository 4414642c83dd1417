/*
 * Prints what the HII database holds once the firmware has booted. RunHiiCommand takes one
 * snapshot of the package lists, then either summarises them or prints strings from those whose
 * GUID matches. Wrong arguments throw UsageError, while a GUID or string that is not found is
 * reported on err with exit status 1.
 */
#include "sim/hii_command.h"

#include <cstdio>
#include <string>

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/guid_text.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/variables/guid_parse.h"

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

int RunHiiCommand(const SimOptions& o, Machine& machine, std::ostream& out, std::ostream& err) {
  // With no argument the action is empty, matches neither command and ends in the usage error
  // below.
  const std::string action = o.arguments.empty() ? "" : o.arguments[0];
  const auto lists = host::ListHiiPackageLists(machine.Platform());
  if (action == "list") {
    if (o.arguments.size() > 1) throw UsageError("hii list: unexpected '" + o.arguments[1] + "'");
    for (const host::HiiPackageListInfo& list : lists) {
      std::vector<std::string> types;
      for (UINT8 t : list.packageTypes) types.push_back(PackageTypeName(t));
      out << HandleText(list.handle) << "  " << host::FormatGuid(list.guid) << "  packages: " << Join(types, ",")
          << "  languages: " << (list.languages.empty() ? "-" : Join(list.languages, ",")) << "\n";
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
    // Several package lists may carry the same GUID, so the loop goes on after a match and prints
    // from all that match.
    if (!(list.guid == *guid)) continue;
    anyList = true;
    if (o.stringId) {
      auto text = host::GetHiiString(machine.Platform(), list.handle, *o.stringId, language);
      // The first matching list that lacks the string ends the command; output of earlier lists
      // has already been written.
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
  // Tells an unknown GUID apart from a matching list that has no strings in this language, which
  // prints nothing and returns 0.
  if (!anyList) {
    err << "velk-sim: no HII package list has the GUID " << o.arguments[1] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace sim
