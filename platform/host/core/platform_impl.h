// What a Platform is made of. The service tables reach these parts through
// Platform::Current().impl().
#pragma once
#include <optional>

#include "platform/host/core/clock.h"
#include "platform/host/core/config_tables.h"
#include "platform/host/core/events.h"
#include "platform/host/core/images.h"
#include "platform/host/core/memory.h"
#include "platform/host/core/protocol_db.h"
#include "platform/host/core/rtc.h"
#include "platform/host/core/trace.h"
#include "platform/host/platform.h"
#include "platform/host/variables/variable_store.h"

namespace host {

void FillBootServices(EFI_BOOT_SERVICES& table);      // boot_services.cpp
void FillRuntimeServices(EFI_RUNTIME_SERVICES& table);  // runtime_services.cpp

struct Platform::Impl {
  explicit Impl(const PlatformOptions& options);

  void RefreshChecksums();
  void SyncConfigurationTables();

  PlatformOptions options;
  VirtualClock clock;
  Trace trace;
  MemoryManager memory;
  EventManager events;
  ProtocolDatabase protocols;
  ConfigurationTables configTables;
  RealTimeClock rtc;
  VariableStore variables;
  EFI_SYSTEM_TABLE systemTable{};
  EFI_BOOT_SERVICES bootServices{};
  EFI_RUNTIME_SERVICES runtimeServices{};
  ImageManager images;  // last: images close before the tables their code used go away
  EFI_HANDLE firmwareImage = nullptr;
  UINT64 monotonicCount = 0;
  std::optional<ResetRequest> lastReset;
  bool bootServicesExited = false;
};

}  // namespace host
