/*
 * Answers four platform services from in-memory models that return configured results and record
 * what they were asked. The protocol slots and the SMM callback carry no context, so they find
 * their model through file-level pointers, which each installer fills before it publishes the
 * service. Control then runs from the slot into the model and back with the status from the
 * options. The SMM handler does more: it also keeps a request record that later messages can read
 * or replace, and it reports its outcome inside the message.
 */
#include "platform/host/recovery_services/recovery_services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/core/install_component.h"
#include "platform/host/core/trace.h"
#include "platform/host/smm/smm_model.h"
#include "uefi/protocol/status_code.h"
#include "velk/os_recovery.h"

namespace host {
namespace {

std::unique_ptr<LocalRecoveryService> gLocal;
std::unique_ptr<RecoveryCancelService> gCancel;
std::unique_ptr<StatusCodeSink> gStatusCodes;
std::unique_ptr<RecoverySmmHandler> gSmm;

EFI_STATUS EFIAPI LocalStart(UINT32 trigger, UINT8* requestData) { return gLocal->Start(trigger, requestData); }
LOCAL_RECOVERY_PROTOCOL gLocalProtocol = {LocalStart};

// Fills the four slots ahead of the confirm entry, so that Cancel is reached through slot 4.
EFI_STATUS EFIAPI CancelUnused() { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI CancelConfirm() { return gCancel->Cancel(); }
RECOVERY_CANCEL_PROTOCOL gCancelProtocol = {{CancelUnused, CancelUnused, CancelUnused, CancelUnused}, CancelConfirm};

EFI_STATUS EFIAPI StatusCodeReportFn(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                                     const EFI_GUID* callerId, const EFI_STATUS_CODE_DATA* data) {
  return gStatusCodes->Report(type, value, instance, callerId, data);
}
EFI_STATUS_CODE_PROTOCOL gStatusCodeProtocol = {StatusCodeReportFn};

// Offsets in the 24-byte body of a recovery mailbox message.
constexpr size_t kDataAddress = 0;
constexpr size_t kDataSize = 8;
constexpr size_t kCommand = 12;
// The status is 64 bits wide, so it occupies bytes 16 to 23 and ends exactly at kBodySize.
constexpr size_t kReturnStatus = 16;
constexpr size_t kBodySize = 24;

// Copies through memcpy because a field in a raw byte message need not be aligned for its type.
template <typename T> T Get(const UINT8* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}
template <typename T> void Put(UINT8* p, T value) { std::memcpy(p, &value, sizeof(T)); }

// The format must consume exactly two unsigned long long values, which is why callers cast or
// widen their arguments.
void TraceLine(const char* category, const char* format, unsigned long long a, unsigned long long b) {
  Trace& trace = Platform::Current().TraceLog();
  if (!trace.Enabled()) return;
  char detail[96];
  // A line longer than the buffer is cut at 95 characters rather than overrunning it.
  std::snprintf(detail, sizeof(detail), format, a, b);
  trace.Line(category, detail);
}

}  // namespace

EFI_STATUS LocalRecoveryService::Start(UINT32 trigger, const UINT8* requestData) {
  // The request data starts zeroed, so a call with a null pointer is recorded as 32 zero bytes. A
  // non-null pointer must have 32 readable bytes.
  LocalRecoveryCall call{trigger, {}};
  if (requestData != nullptr) std::memcpy(call.requestData.data(), requestData, call.requestData.size());
  calls_.push_back(call);
  TraceLine("local-recovery", "trigger %llu -> 0x%llx", trigger, static_cast<unsigned long long>(options_.result));
  return options_.result;
}

LocalRecoveryService& InstallLocalRecovery(Platform& platform, const LocalRecoveryOptions& options) {
  gLocal = std::make_unique<LocalRecoveryService>(options);
  InstallComponentOrAbort(platform, LOCAL_RECOVERY_PROTOCOL_GUID, &gLocalProtocol, "local recovery service");
  return *gLocal;
}

RecoveryCancelService& InstallRecoveryCancel(Platform& platform, const RecoveryCancelOptions& options) {
  gCancel = std::make_unique<RecoveryCancelService>(options);
  InstallComponentOrAbort(platform, RECOVERY_CANCEL_PROTOCOL_GUID, &gCancelProtocol, "recovery cancel service");
  return *gCancel;
}

EFI_STATUS StatusCodeSink::Report(UINT32 type, UINT32 value, UINT32 instance, const EFI_GUID* callerId,
                                  const void* data) {
  // The caller id and data type start out empty, which keeps a report without them distinct from
  // one that carries an all-zero GUID.
  StatusCodeReport report{type, value, instance, {}, {}, {}};
  if (callerId != nullptr) report.callerId = *callerId;
  if (data != nullptr) {
    const auto* header = static_cast<const EFI_STATUS_CODE_DATA*>(data);
    report.dataType = header->Type;
    // The payload starts after HeaderSize bytes as given by the data itself, and Size counts only
    // the bytes that follow the header.
    const auto* bytes = static_cast<const UINT8*>(data) + header->HeaderSize;
    report.data.assign(bytes, bytes + header->Size);
  }
  reports_.push_back(std::move(report));
  TraceLine("status-code", "type 0x%llx value 0x%llx", type, value);
  return EFI_SUCCESS;
}

StatusCodeSink& InstallStatusCodeSink(Platform& platform) {
  gStatusCodes = std::make_unique<StatusCodeSink>();
  InstallComponentOrAbort(platform, EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, &gStatusCodeProtocol, "status-code sink");
  return *gStatusCodes;
}

RecoverySmmHandler::RecoverySmmHandler(const RecoverySmmOptions& options) : options_(options) {
  // Fills the first 32 of the 39 record bytes; the last 7 stay zero from the member's initializer
  // until a driver message replaces the record.
  std::copy(options.requestData.begin(), options.requestData.end(), record_.begin());
}

EFI_STATUS RecoverySmmHandler::Handle(UINT8* message, size_t size) {
  // A body this short may have no room for the status field, so this is the one failure given as
  // the return value. All later outcomes go into the message while the function itself returns
  // EFI_SUCCESS.
  if (size < kBodySize) return EFI_INVALID_PARAMETER;
  const UINT64 address = Get<UINT64>(message + kDataAddress);
  const UINT32 dataSize = Get<UINT32>(message + kDataSize);
  const UINT8 command = message[kCommand];
  auto* data = reinterpret_cast<UINT8*>(static_cast<uintptr_t>(address));
  // The data copy must lie in the communication region, as firmware handlers demand.
  if (dataSize != 0 && (data == nullptr || !CurrentSmm().InRegion(data, dataSize))) {
    // A refused message leaves before the exchange is recorded, so it does not show up in
    // Exchanges.
    Put<UINT64>(message + kReturnStatus, EFI_ACCESS_DENIED);
    return EFI_SUCCESS;
  }
  RecoverySmmExchange exchange{command, {}};
  // Copied now because the reply is written into the same buffer further down.
  if (dataSize != 0) exchange.record.assign(data, data + dataSize);
  exchanges_.push_back(exchange);

  EFI_STATUS status = options_.result;
  // Only the size field is changed in this case; the buffer and the kept record stay as they are.
  if (status == EFI_BUFFER_TOO_SMALL) Put<UINT32>(message + kDataSize, options_.replySize);  // the size it needs
  if (!EFI_ERROR(status)) {
    if (command == RecoveryCommandRead && dataSize != 0) {
      // Copies no more than either side holds, while the size written back is the configured
      // replySize. With dataSize 20 and the default options, 20 bytes are copied and 39 is
      // reported.
      std::memcpy(data, record_.data(), std::min<size_t>(dataSize, record_.size()));
      Put<UINT32>(message + kDataSize, options_.replySize);
    } else if (command >= RecoveryCommandTriggerAccepted && command <= RecoveryCommandRunFinished &&
               dataSize >= record_.size()) {
      // The record is saved before byte 37 of the buffer is overwritten with the reset answer, so
      // Record shows the byte as the driver sent it.
      std::memcpy(record_.data(), data, record_.size());
      data[37] = options_.resetOnCommands.count(command) != 0 ? 1 : 0;
    } else {
      status = EFI_INVALID_PARAMETER;
    }
  }
  Put<UINT64>(message + kReturnStatus, status);
  TraceLine("smm-recovery", "command %llu -> 0x%llx", command, static_cast<unsigned long long>(status));
  return EFI_SUCCESS;
}

RecoverySmmHandler& InstallRecoverySmmHandler(Platform& platform, const RecoverySmmOptions& options) {
  gSmm = std::make_unique<RecoverySmmHandler>(options);
  RegisterSmmHandler(platform, RECOVERY_SMM_HANDLER_GUID,
                     [](std::span<UINT8> body) { return gSmm->Handle(body.data(), body.size()); });
  return *gSmm;
}

void InstallRecoveryServices(Platform& platform, const RecoveryServicesOptions& options) {
  if (options.localRecovery) InstallLocalRecovery(platform, options.local);
  if (options.recoveryCancel) InstallRecoveryCancel(platform, options.cancel);
  if (options.statusCodeSink) InstallStatusCodeSink(platform);
  if (options.smmHandler) InstallRecoverySmmHandler(platform, options.smm);
}

}  // namespace host
