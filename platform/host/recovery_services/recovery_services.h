// Platform components the recovery driver calls, modelled on the host: the local recovery
// service, the recovery-cancel service, a status-code sink, and the SMM recovery handler
// that keeps the request record (the embedded device and the label filter have folders of
// their own). Each install replaces the model of an earlier platform; the models record
// what they were asked so that tests and the simulator can show it.
#pragma once
#include <array>
#include <optional>
#include <set>
#include <vector>

#include "platform/host/platform.h"

namespace host {

// ---- LOCAL_RECOVERY_PROTOCOL ----------------------------------------------------------
struct LocalRecoveryOptions {
  EFI_STATUS result = EFI_SUCCESS;  // what slot 0 answers
};
struct LocalRecoveryCall {
  UINT32 trigger;
  std::array<UINT8, 32> requestData;
};
class LocalRecoveryService {
 public:
  explicit LocalRecoveryService(const LocalRecoveryOptions& options) : options_(options) {}
  EFI_STATUS Start(UINT32 trigger, const UINT8* requestData);
  const std::vector<LocalRecoveryCall>& Calls() const { return calls_; }
  void SetResult(EFI_STATUS result) { options_.result = result; }

 private:
  LocalRecoveryOptions options_;
  std::vector<LocalRecoveryCall> calls_;
};
LocalRecoveryService& InstallLocalRecovery(Platform& platform, const LocalRecoveryOptions& options = {});

// ---- RECOVERY_CANCEL_PROTOCOL ---------------------------------------------------------
struct RecoveryCancelOptions {
  EFI_STATUS result = EFI_SUCCESS;  // what slot 4 answers
};
class RecoveryCancelService {
 public:
  explicit RecoveryCancelService(const RecoveryCancelOptions& options) : options_(options) {}
  EFI_STATUS Cancel() {
    ++calls_;
    return options_.result;
  }
  int Calls() const { return calls_; }

 private:
  RecoveryCancelOptions options_;
  int calls_ = 0;
};
RecoveryCancelService& InstallRecoveryCancel(Platform& platform, const RecoveryCancelOptions& options = {});

// ---- EFI_STATUS_CODE_RUNTIME_PROTOCOL -------------------------------------------------
struct StatusCodeReport {
  UINT32 type;
  UINT32 value;
  UINT32 instance;
  std::optional<EFI_GUID> callerId;
  std::optional<EFI_GUID> dataType;
  std::vector<UINT8> data;  // the extended data after its header
};
class StatusCodeSink {
 public:
  EFI_STATUS Report(UINT32 type, UINT32 value, UINT32 instance, const EFI_GUID* callerId, const void* data);
  const std::vector<StatusCodeReport>& Reports() const { return reports_; }
  void Clear() { reports_.clear(); }

 private:
  std::vector<StatusCodeReport> reports_;
};
StatusCodeSink& InstallStatusCodeSink(Platform& platform);

// ---- SMM recovery handler -------------------------------------------------------------
struct RecoverySmmOptions {
  std::array<UINT8, 32> requestData{};  // the request data this boot holds (command 4 hands it out)
  std::set<UINT8> resetOnCommands;      // commands whose reply asks for a cold reset (byte 37)
  UINT32 replySize = 39;                // bytes the handler claims to return for command 4
  EFI_STATUS result = EFI_SUCCESS;      // return status written into the message
};
struct RecoverySmmExchange {
  UINT8 command;
  std::vector<UINT8> record;  // the data as received (empty without data)
};
class RecoverySmmHandler {
 public:
  explicit RecoverySmmHandler(const RecoverySmmOptions& options);
  // The 24-byte message body after the communication header.
  EFI_STATUS Handle(UINT8* message, size_t size);
  const std::vector<RecoverySmmExchange>& Exchanges() const { return exchanges_; }
  // The record as last sent by the driver (request data, trigger, source, marker flag).
  const std::array<UINT8, 39>& Record() const { return record_; }
  RecoverySmmOptions& Options() { return options_; }

 private:
  RecoverySmmOptions options_;
  std::array<UINT8, 39> record_{};
  std::vector<RecoverySmmExchange> exchanges_;
};
// Registers the handler with the platform's management-mode model (installing a default
// model when there is none).
RecoverySmmHandler& InstallRecoverySmmHandler(Platform& platform, const RecoverySmmOptions& options = {});

// ---- All of them ----------------------------------------------------------------------
struct RecoveryServicesOptions {
  bool localRecovery = true;
  LocalRecoveryOptions local;
  bool recoveryCancel = true;
  RecoveryCancelOptions cancel;
  bool statusCodeSink = true;
  bool smmHandler = true;
  RecoverySmmOptions smm;
};
void InstallRecoveryServices(Platform& platform, const RecoveryServicesOptions& options = {});

}  // namespace host
