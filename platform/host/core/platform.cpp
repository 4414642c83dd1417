#include "platform/host/platform.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/host/core/crc32.h"
#include "platform/host/core/device_path_util.h"
#include "platform/host/core/platform_impl.h"

namespace host {
namespace {

Platform* gCurrent = nullptr;
CHAR16 kFirmwareVendor[] = u"Velk";
constexpr UINT32 kFirmwareRevision = 0x00010000;

// The CRC covers its own field, which therefore counts as 0 during the calculation. HeaderSize has
// to be set first, as it decides how many bytes are read.
template <typename Table>
void SetHeaderCrc(Table& table) {
  table.Hdr.CRC32 = 0;
  table.Hdr.CRC32 = Crc32(&table, table.Hdr.HeaderSize);
}

}  // namespace

Platform::Impl::Impl(const PlatformOptions& opts)
    : options(opts),
      clock(opts.wallClock),
      trace(opts.traceFile, clock),
      events(clock, trace, opts.idleWaitLimit),
      protocols(events, memory, trace),
      rtc(opts.rtcStart, clock, opts.rtcFrozen),
      variables(opts.stateDir),
      images(protocols, memory, trace, &systemTable) {
  FillBootServices(bootServices);
  FillRuntimeServices(runtimeServices);
  systemTable.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  systemTable.Hdr.Revision = opts.systemTableRevision;
  systemTable.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  systemTable.FirmwareVendor = kFirmwareVendor;
  systemTable.FirmwareRevision = kFirmwareRevision;
  systemTable.BootServices = &bootServices;
  systemTable.RuntimeServices = &runtimeServices;
  events.onClose = [this](EFI_EVENT event) { protocols.DropNotifiesOf(event); };
  SyncConfigurationTables();
}

// The system table holds copies of the count and pointer, so this has to run after configTables
// changes; the checksums follow because they cover both fields.
void Platform::Impl::SyncConfigurationTables() {
  systemTable.NumberOfTableEntries = configTables.Count();
  systemTable.ConfigurationTable = configTables.Data();
  RefreshChecksums();
}

void Platform::Impl::RefreshChecksums() {
  SetHeaderCrc(bootServices);
  SetHeaderCrc(runtimeServices);
  SetHeaderCrc(systemTable);
}

Platform::Platform(const PlatformOptions& options) {
  if (gCurrent) throw std::logic_error("only one Platform may exist at a time");
  // If this throws, gCurrent is still null and another Platform can be tried.
  impl_ = std::make_unique<Impl>(options);
  gCurrent = this;
  impl_->firmwareImage = impl_->images.CreateFirmwareImage();
  impl_->protocols.SetFirmwareAgent(impl_->firmwareImage);
  impl_->RefreshChecksums();
}

Platform::~Platform() {
  // Runs before impl_ is destroyed, so Current no longer returns a Platform whose parts are going
  // away.
  if (gCurrent == this) gCurrent = nullptr;
}

bool Platform::Exists() { return gCurrent != nullptr; }

Platform& Platform::Current() {
  if (!gCurrent) {
    std::fputs("host platform: a firmware service was called with no Platform in existence\n", stderr);
    std::abort();
  }
  return *gCurrent;
}

EFI_SYSTEM_TABLE* Platform::SystemTable() { return &impl_->systemTable; }
EFI_BOOT_SERVICES* Platform::BootServices() { return &impl_->bootServices; }
EFI_RUNTIME_SERVICES* Platform::RuntimeServices() { return &impl_->runtimeServices; }
EFI_HANDLE Platform::FirmwareImageHandle() { return impl_->firmwareImage; }

UINT64 Platform::Now() const { return impl_->clock.Now(); }
void Platform::AdvanceTime(UINT64 ticks) { impl_->events.AdvanceBy(ticks); }
void Platform::IdlePoll() { impl_->events.NoteFruitlessPoll(); }
void Platform::NoteWorkDone() { impl_->events.NoteWorkDone(); }
EFI_TPL Platform::CurrentTpl() const { return impl_->events.CurrentTpl(); }
void Platform::AddIdleSource(IdleSource* source) { impl_->events.AddIdleSource(source); }
void Platform::RemoveIdleSource(IdleSource* source) { impl_->events.RemoveIdleSource(source); }

VariableStore& Platform::Variables() { return impl_->variables; }
Trace& Platform::TraceLog() { return impl_->trace; }

size_t Platform::OutstandingPoolAllocations() const { return impl_->memory.OutstandingPool(); }
size_t Platform::OutstandingPageAllocations() const { return impl_->memory.OutstandingPages(); }
void Platform::FailAllocationAfter(std::optional<size_t> n) { impl_->memory.FailAllocationAfter(n); }
size_t Platform::AllocationsAsked() const { return impl_->memory.AllocationsAsked(); }
size_t Platform::BadFrees() const { return impl_->memory.BadFrees(); }

void Platform::SignalEventGroup(const EFI_GUID& group) { impl_->events.SignalGroup(group); }

// Load copies the path bytes, so a local vector is enough. If Start returns an error, the image
// has been unloaded and the handle already written to imageHandle is no longer valid.
EFI_STATUS Platform::LoadAndStartDriver(const std::filesystem::path& soPath, EFI_HANDLE* imageHandle) {
  std::vector<UINT8> path = FilePathDevicePath(std::filesystem::absolute(soPath));
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = impl_->images.Load(impl_->firmwareImage, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()),
                                         nullptr, 0, &image);
  if (EFI_ERROR(status)) return status;
  if (imageHandle) *imageHandle = image;
  return impl_->images.Start(image, nullptr, nullptr);
}

void Platform::SetImageVerifier(ImageVerifier verifier) { impl_->images.SetVerifier(std::move(verifier)); }

std::string Platform::LastImageLoadFailure() const { return impl_->images.LastLoadFailure(); }

std::optional<ResetRequest> Platform::LastReset() const { return impl_->lastReset; }
void Platform::RefreshTableChecksums() { impl_->RefreshChecksums(); }

}  // namespace host
