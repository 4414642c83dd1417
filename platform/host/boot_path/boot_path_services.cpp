#include "platform/host/boot_path/boot_path_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/core/platform_impl.h"
#include "platform/host/core/trace.h"
#include "uefi/protocol/boot_logo.h"

namespace host {
namespace {

std::unique_ptr<BootLogo> gBootLogo;

// A list of bins is usable when it is whole entries ending with the end entry, and only there.
bool ValidBins(const std::vector<UINT8>& bytes) {
  if (bytes.empty() || bytes.size() % sizeof(EFI_MEMORY_TYPE_INFORMATION) != 0) return false;
  const size_t count = bytes.size() / sizeof(EFI_MEMORY_TYPE_INFORMATION);
  for (size_t i = 0; i < count; ++i) {
    EFI_MEMORY_TYPE_INFORMATION entry;
    std::memcpy(&entry, bytes.data() + i * sizeof(entry), sizeof(entry));
    if ((entry.Type == EfiMaxMemoryType) != (i + 1 == count)) return false;
    if (entry.Type > EfiMaxMemoryType) return false;
  }
  return true;
}

EFI_STATUS EFIAPI SetBootLogoThunk(EFI_BOOT_LOGO_PROTOCOL*, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* blt, UINTN x, UINTN y,
                                   UINTN width, UINTN height) {
  return gBootLogo ? gBootLogo->Set(blt, x, y, width, height) : EFI_NOT_READY;
}
EFI_BOOT_LOGO_PROTOCOL gBootLogoProtocol = {SetBootLogoThunk};

}  // namespace

MemoryTypeInformation::MemoryTypeInformation(Platform& platform, const MemoryTypeOptions& options)
    : platform_(platform) {
  std::vector<UINT8> stored(EfiMaxMemoryType * 2 * sizeof(EFI_MEMORY_TYPE_INFORMATION));
  UINTN size = stored.size();
  const EFI_STATUS read = platform.RuntimeServices()->GetVariable(
      EFI_MEMORY_TYPE_INFORMATION_VARIABLE_NAME, &EFI_MEMORY_TYPE_INFORMATION_GUID, nullptr, &size, stored.data());
  stored.resize(read == EFI_SUCCESS ? size : 0);
  if (ValidBins(stored)) {
    previous_.resize(stored.size() / sizeof(EFI_MEMORY_TYPE_INFORMATION));
    std::memcpy(previous_.data(), stored.data(), stored.size());
    fromVariable_ = true;
  } else {
    previous_ = options.defaults;
    previous_.push_back({EfiMaxMemoryType, 0});
  }
  // The hand-off blocks: one GUID block with the bins, then the end of the list.
  const size_t binsBytes = previous_.size() * sizeof(EFI_MEMORY_TYPE_INFORMATION);
  const size_t guidBlock = (sizeof(EFI_HOB_GUID_TYPE) + binsBytes + 7) & ~size_t{7};
  hobList_.assign((guidBlock + sizeof(EFI_HOB_GENERIC_HEADER)) / 8, 0);
  auto* bytes = reinterpret_cast<UINT8*>(hobList_.data());
  EFI_HOB_GUID_TYPE guid = {{EFI_HOB_TYPE_GUID_EXTENSION, static_cast<UINT16>(guidBlock), 0},
                            EFI_MEMORY_TYPE_INFORMATION_GUID};
  std::memcpy(bytes, &guid, sizeof(guid));
  std::memcpy(bytes + sizeof(guid), previous_.data(), binsBytes);
  const EFI_HOB_GENERIC_HEADER end = {EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER), 0};
  std::memcpy(bytes + guidBlock, &end, sizeof(end));

  current_ = previous_;
  for (auto& entry : current_) entry.NumberOfPages = 0;
  platform.impl().memory.TrackUsage(current_.data());
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  if (EFI_ERROR(bs->InstallConfigurationTable(&EFI_HOB_LIST_GUID, hobList_.data())) ||
      EFI_ERROR(bs->InstallConfigurationTable(&EFI_MEMORY_TYPE_INFORMATION_GUID, current_.data()))) {
    std::fprintf(stderr, "velk: cannot install the memory-type tables\n");
    std::abort();
  }
}

MemoryTypeInformation::~MemoryTypeInformation() {
  platform_.impl().memory.TrackUsage(nullptr);
  EFI_BOOT_SERVICES* bs = platform_.BootServices();
  bs->InstallConfigurationTable(&EFI_HOB_LIST_GUID, nullptr);
  bs->InstallConfigurationTable(&EFI_MEMORY_TYPE_INFORMATION_GUID, nullptr);
}

std::unique_ptr<MemoryTypeInformation> InstallMemoryTypeInformation(Platform& platform,
                                                                    const MemoryTypeOptions& options) {
  return std::make_unique<MemoryTypeInformation>(platform, options);
}

EFI_STATUS BootLogo::Set(const VOID* blt, UINTN x, UINTN y, UINTN width, UINTN height) {
  if (blt != nullptr && (width == 0 || height == 0)) return EFI_INVALID_PARAMETER;
  calls_.push_back({blt == nullptr, x, y, width, height});
  char line[96];
  if (blt == nullptr)
    std::snprintf(line, sizeof(line), "cleared");
  else
    std::snprintf(line, sizeof(line), "at %llu,%llu size %llux%llu", static_cast<unsigned long long>(x),
                  static_cast<unsigned long long>(y), static_cast<unsigned long long>(width),
                  static_cast<unsigned long long>(height));
  Platform::Current().TraceLog().Line("boot-logo", line);
  return EFI_SUCCESS;
}

BootLogo& InstallBootLogo(Platform& platform) {
  gBootLogo = std::make_unique<BootLogo>();
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(platform.BootServices()->InstallProtocolInterface(&handle, &EFI_BOOT_LOGO_PROTOCOL_GUID,
                                                                  EFI_NATIVE_INTERFACE, &gBootLogoProtocol))) {
    std::fprintf(stderr, "velk: cannot install the boot logo protocol\n");
    std::abort();
  }
  return *gBootLogo;
}

}  // namespace host
