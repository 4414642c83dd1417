// The host platform: the firmware around the drivers. One Platform exists at a time in a
// process; its tables are what drivers receive at entry. Construction builds the system
// table with boot and runtime services; the other services (HII, consoles, storage,
// components) install themselves on it as protocols.
//
// CONTRACT (implemented in platform/host/core/): other modules rely on these names.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uefi/uefi.h"

namespace host {

class VariableStore;  // platform/host/variables/variable_store.h
class Trace;          // platform/host/core/trace.h

struct PlatformOptions {
  std::filesystem::path stateDir;         // non-volatile variables persist here; empty = memory only
  UINT32 systemTableRevision = EFI_SYSTEM_TABLE_REVISION;
  bool wallClock = false;                 // interactive runs follow real time; tests use virtual time
  std::filesystem::path traceFile;        // empty = no trace
  EFI_TIME rtcStart{2026, 1, 1, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};  // GetTime at boot
  bool rtcFrozen = false;  // GetTime keeps returning rtcStart (until SetTime)
  // Once no input can come, how long (virtual 100 ns units) the firmware may still wait for
  // input while periodic timers run (a dialog's countdown, for one) before the boot ends with
  // InputExhausted. 0 ends it as soon as the firmware waits for input.
  UINT64 idleWaitLimit = 30ull * 60 * 10'000'000;
};

// Something that can make an event due in the future (scripted input, a device model).
// When the firmware waits and nothing is signalled, the clock jumps to the earliest due time.
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  virtual std::optional<UINT64> NextDueTime() = 0;  // virtual time in 100 ns units
  virtual void Pump(UINT64 now) = 0;                 // deliver whatever is due at `now`
  // In wall-clock mode a source fed from outside (a window, a terminal) reports its next poll time.
  // True when this source feeds input the firmware may be waiting for; when every such
  // source is exhausted and nothing else is due, a wait ends the run (status 3).
  virtual bool IsInputSource() const { return false; }
  // True while input this source delivered waits unread (keys in the queue): the firmware
  // may read it later, so more input can still come.
  virtual bool HoldsUnreadInput() const { return false; }
  // Asked when the firmware waits for input that no source can give any more: a source
  // driven from outside (a program exploring the screens) may add input now and return true,
  // and the wait goes on; false ends the run (InputExhausted).
  virtual bool Refill() { return false; }
};

// Thrown (through driver frames) to end the boot.
struct ResetRequest {
  EFI_RESET_TYPE type;
  EFI_STATUS status;
};
// Thrown when the firmware waits for input that can never come.
struct InputExhausted {};

class Platform {
 public:
  explicit Platform(const PlatformOptions& options = {});
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  static Platform& Current();  // aborts when none exists
  static bool Exists();  // a Platform is in existence (devices may also serve without one)

  EFI_SYSTEM_TABLE* SystemTable();
  EFI_BOOT_SERVICES* BootServices();
  EFI_RUNTIME_SERVICES* RuntimeServices();
  EFI_HANDLE FirmwareImageHandle();  // an image handle the platform itself uses as agent

  UINT64 Now() const;            // virtual time, 100 ns units
  void AdvanceTime(UINT64 ticks);  // timers and idle sources fire on the way
  // For input protocols whose poll found nothing: a caller that keeps polling makes the
  // clock jump to the next due time; throws InputExhausted when nothing can ever come.
  void IdlePoll();
  // For devices that did work for the firmware (a disk transfer, a download): a caller that
  // looks for a key between such pieces of work is busy, not waiting for input.
  void NoteWorkDone();
  EFI_TPL CurrentTpl() const;
  void AddIdleSource(IdleSource* source);
  void RemoveIdleSource(IdleSource* source);

  VariableStore& Variables();
  Trace& TraceLog();

  // Pool accounting for tests.
  size_t OutstandingPoolAllocations() const;
  size_t OutstandingPageAllocations() const;
  void FailAllocationAfter(std::optional<size_t> n);  // the (n+1)-th allocation from now fails
  size_t AllocationsAsked() const;  // pool and page allocations asked for so far
  size_t BadFrees() const;          // frees of memory that was not allocated (double frees)

  // Boot flow helpers.
  void SignalEventGroup(const EFI_GUID& group);
  EFI_STATUS LoadAndStartDriver(const std::filesystem::path& soPath, EFI_HANDLE* imageHandle = nullptr);
  // The platform's image verification for images from file systems and buffers (none: all load).
  void SetImageVerifier(std::function<EFI_STATUS(const std::string& name, const void* bytes, size_t size)> verifier);
  std::string LastImageLoadFailure() const;  // the loader's reason for the last failed LoadImage
  std::optional<ResetRequest> LastReset() const;  // the ResetSystem call that ended the boot, if any

  // After a module changes a system-table field (ConIn, ConOut, ...): recompute the header CRCs.
  void RefreshTableChecksums();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
