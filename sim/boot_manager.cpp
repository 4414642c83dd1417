#include "sim/boot_manager.h"

#include <cstdio>
#include <cstring>

#include "platform/host/core/device_path_util.h"
#include "sim/boot_failure_recovery.h"
#include "sim/status_text.h"

namespace sim {
namespace {

// Calls GetVariable twice: a zero-byte request learns the size, then a buffer of that size takes
// the data. A missing variable fails the first call with a status other than EFI_BUFFER_TOO_SMALL
// and gives nullopt.
std::optional<std::vector<UINT8>> ReadVariable(EFI_RUNTIME_SERVICES* rt, const CHAR16* name) {
  UINTN size = 0;
  EFI_STATUS status = rt->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return std::nullopt;
  std::vector<UINT8> data(size);
  if (EFI_ERROR(rt->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, data.data()))) return std::nullopt;
  data.resize(size);
  return data;
}

void Show(host::Platform& platform, const std::u16string& text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = platform.SystemTable()->ConOut;
  if (out) out->OutputString(out, text.c_str());
}

}  // namespace

std::optional<LoadOption> ParseLoadOption(const std::vector<UINT8>& bytes) {
  if (bytes.size() < 6) return std::nullopt;
  LoadOption option;
  std::memcpy(&option.attributes, bytes.data(), 4);
  UINT16 pathLength = 0;
  std::memcpy(&pathLength, bytes.data() + 4, 2);
  size_t at = 6;
  for (;;) {
    if (at + 2 > bytes.size()) return std::nullopt;  // description without its NUL
    CHAR16 ch;
    std::memcpy(&ch, bytes.data() + at, 2);
    at += 2;
    if (ch == 0) break;
    option.description.push_back(ch);
  }
  if (pathLength == 0 || at + pathLength > bytes.size()) return std::nullopt;
  option.filePath.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + pathLength));
  // The path list ends inside the bytes the option gives it: a node running past them, or no
  // end node among them, makes the option malformed (the bytes after it are optional data).
  for (size_t offset = 0;;) {
    if (pathLength - offset < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return std::nullopt;
    const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(option.filePath.data() + offset);
    const size_t length = host::NodeLength(node);
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || length > pathLength - offset) return std::nullopt;
    offset += length;
    if (node->Type == host::kEndDevicePathType && node->SubType == host::kEndEntireDevicePathSubtype) break;
  }
  return option;
}

void RunBootOptions(host::Platform& platform, std::ostream& log, bool waitForKey) {
  EFI_RUNTIME_SERVICES* rt = platform.RuntimeServices();
  auto order = ReadVariable(rt, u"BootOrder");
  if (!order || order->empty()) log << "boot: no BootOrder\n";
  if (order && order->size() % 2) log << "boot: BootOrder has an odd size; its last byte is ignored\n";
  BootOrderFindings findings;
  for (size_t i = 0; order && i + 1 < order->size(); i += 2) {
    const UINT16 number = static_cast<UINT16>((*order)[i] | ((*order)[i + 1] << 8));
    char name[9];
    std::snprintf(name, sizeof(name), "Boot%04X", number);
    const std::u16string varName = host::ToUtf16(name);
    auto bytes = ReadVariable(rt, varName.c_str());
    if (!bytes) {
      log << "boot: " << name << " is in BootOrder but does not exist\n";
      continue;
    }
    auto option = ParseLoadOption(*bytes);
    if (!option) {
      log << "boot: " << name << " is malformed\n";
      continue;
    }
    const std::string description = host::ToUtf8(option->description);
    if (!(option->attributes & kLoadOptionActive)) {
      log << "boot: " << name << " \"" << description << "\" is not active\n";
      continue;
    }
    log << "boot: " << name << " \"" << description << "\": this platform starts no operating-system loader\n";
    NoteBootOption(option->filePath, findings);
  }
  RecoverAfterBootFailure(platform, findings, log);
  log << "boot: nothing bootable found\n";
  Show(platform, u"No bootable option was found.\r\n");
  if (!waitForKey) return;

  Show(platform, u"Press any key to continue.\r\n");
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* in = platform.SystemTable()->ConIn;
  UINTN index = 0;
  EFI_STATUS status = platform.BootServices()->WaitForEvent(1, &in->WaitForKey, &index);
  if (EFI_ERROR(status)) {
    log << "boot: waiting for a key failed: " << StatusName(status) << "\n";
    return;
  }
  EFI_INPUT_KEY key{};
  in->ReadKeyStroke(in, &key);
}

}  // namespace sim
