/*
 * Writes timestamped event lines to an optional file and keeps a table of readable names for
 * GUIDs. Whether the stream is open is the only on/off switch: the constructor opens it for a
 * non-empty path, and Line does nothing otherwise. Names work even with the trace off.
 */
#include "platform/host/core/trace.h"

#include <stdexcept>

#include "platform/host/core/clock.h"
#include "platform/host/core/guid_text.h"
#include "uefi/protocol/driver_binding.h"
#include "uefi/protocol/loaded_image.h"

namespace host {

Trace::Trace(const std::filesystem::path& file, const VirtualClock& clock) : clock_(clock) {
  if (!file.empty()) {
    // Truncates, so a file holds one run only.
    out_.open(file, std::ios::out | std::ios::trunc);
    if (!out_) throw std::runtime_error("cannot open trace file " + file.string());
  }
  NameGuid(EFI_EVENT_GROUP_READY_TO_BOOT, "ready-to-boot");
  NameGuid(EFI_END_OF_DXE_EVENT_GROUP_GUID, "end-of-DXE");
  NameGuid(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES, "exit-boot-services");
  NameGuid(EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, "virtual-address-change");
  NameGuid(EFI_EVENT_GROUP_MEMORY_MAP_CHANGE, "memory-map-change");
  NameGuid(EFI_EVENT_GROUP_RESET_SYSTEM, "reset-system");
  NameGuid(EFI_LOADED_IMAGE_PROTOCOL_GUID, "loaded-image");
  NameGuid(EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, "loaded-image-device-path");
  NameGuid(EFI_DEVICE_PATH_PROTOCOL_GUID, "device-path");
  NameGuid(EFI_DRIVER_BINDING_PROTOCOL_GUID, "driver-binding");
}

void Trace::Line(std::string_view category, std::string_view detail) {
  if (!out_.is_open()) return;
  // The clock counts 100 ns units, so a reading of 25 prints as 2 microseconds.
  out_ << clock_.Now() / kTicksPerMicrosecond << ' ' << category << ' ' << detail << '\n';
  // Flushed per line so that the trace survives an abort.
  out_.flush();
}

// Naming a GUID again replaces its earlier name.
void Trace::NameGuid(const EFI_GUID& guid, std::string name) { names_[FormatGuid(guid)] = std::move(name); }

std::string Trace::GuidName(const EFI_GUID& guid) const {
  std::string text = FormatGuid(guid);
  auto it = names_.find(text);
  return it == names_.end() ? text : it->second;
}

}  // namespace host
