#include "recovery_fakes.h"

#include <algorithm>
#include <cstring>

#include "lib/ascii_string.h"
#include "lib/pool.h"
#include "os_recovery/disk/ram_disk.h"
#include "velk/os_recovery.h"

struct RECOVERY_CANDIDATE {
  FakeCandidate value;
};

namespace {

RecoveryFakes gFakes;
std::vector<RECOVERY_CANDIDATE> gList;  // rebuilt from gFakes.candidates on each walk
int gPartition;

std::string Call(const char* name, UINT64 arg) { return std::string(name) + "(" + std::to_string(arg) + ")"; }

void Rebuild() {
  gList.clear();
  for (const FakeCandidate& c : gFakes.candidates) gList.push_back({c});
}

CHAR8* PoolAscii(const char* text) {
  return static_cast<CHAR8*>(AllocateCopyPool(std::strlen(text) + 1, text));
}

}  // namespace

bool RecoveryFakes::Called(const std::string& call) const { return IndexOf(call) != calls.size(); }
size_t RecoveryFakes::IndexOf(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

RecoveryFakes& Fakes() { return gFakes; }
void ResetRecoveryFakes() {
  gFakes = RecoveryFakes();
  gList.clear();
}
EFI_HANDLE FakePartition() { return &gPartition; }

// ---- Configuration ---------------------------------------------------------------------
EFI_STATUS ReadRecoveryConfigRecord(UINTN Which, RECOVERY_SOURCE_SETTINGS* Settings) {
  gFakes.calls.push_back(Call("ReadRecoveryConfigRecord", Which));
  if (Which == 1 && gFakes.onRecord1) gFakes.onRecord1();
  EFI_STATUS status = Which == 1 ? gFakes.record1 : gFakes.record2;
  if (EFI_ERROR(status)) return status;
  std::memset(Settings->SigningKey, gFakes.keyByte, sizeof(Settings->SigningKey));
  Settings->UserName = PoolAscii("");
  Settings->Password = PoolAscii("");
  Settings->ImageSourceUrl = PoolAscii(gFakes.url != nullptr ? gFakes.url : "");
  return EFI_SUCCESS;
}

VOID FreeRecoverySourceSettings(RECOVERY_SOURCE_SETTINGS* Settings) {
  FreePool(Settings->UserName);
  FreePool(Settings->Password);
  FreePool(Settings->ImageSourceUrl);
}

EFI_STATUS BuildDownloadUrl(const RECOVERY_SOURCE_SETTINGS*, CHAR8** Url) {
  if (gFakes.url == nullptr) return EFI_UNSUPPORTED;
  *Url = PoolAscii(gFakes.url);
  return EFI_SUCCESS;
}

EFI_STATUS ReadRecoveryConfigFlags(UINT32* Flags) {
  if (!gFakes.configFlags) return EFI_NOT_FOUND;
  *Flags = *gFakes.configFlags;
  return EFI_SUCCESS;
}

EFI_STATUS WriteAgentVariables(UINT32 Trigger, const RECOVERY_SOURCE_SETTINGS*) {
  gFakes.calls.push_back(Call("WriteAgentVariables", Trigger));
  return gFakes.agentVariables;
}

// ---- Manifests, candidates, transfers --------------------------------------------------
EFI_STATUS FetchAndVerifySource(UINT32 Source) {
  gFakes.calls.push_back(Call("FetchAndVerifySource", Source));
  if (gFakes.onFetch) gFakes.onFetch();
  auto it = gFakes.verifies.find(Source);
  if (it == gFakes.verifies.end()) return RECOVERY_SIGNATURE_INVALID;
  // Ordered by agent version, highest first; equal versions keep their order.
  auto& list = gFakes.candidates;
  auto at = std::find_if(list.begin(), list.end(), [&](const FakeCandidate& c) { return c.version < it->second; });
  list.insert(at, FakeCandidate{Source, it->second});
  return EFI_SUCCESS;
}

RECOVERY_CANDIDATE* FirstRecoveryCandidate() {
  Rebuild();
  return gList.empty() ? nullptr : &gList[0];
}

RECOVERY_CANDIDATE* NextRecoveryCandidate(const RECOVERY_CANDIDATE* Candidate) {
  const size_t next = static_cast<size_t>(Candidate - gList.data()) + 1;
  return next < gList.size() ? &gList[next] : nullptr;
}

UINT32 RecoveryCandidateSource(const RECOVERY_CANDIDATE* Candidate) { return Candidate->value.source; }
UINT32 RecoveryCandidateAgentVersion(const RECOVERY_CANDIDATE* Candidate) { return Candidate->value.version; }

VOID FreeRecoveryCandidates() {
  gFakes.calls.push_back("FreeRecoveryCandidates");
  gFakes.candidates.clear();
  gList.clear();
}

EFI_STATUS InstallRecoveryCandidate(EFI_HANDLE Partition, const RECOVERY_CANDIDATE* Candidate, UINT32) {
  gFakes.calls.push_back(Call("InstallRecoveryCandidate", Candidate->value.source));
  if (Partition != FakePartition()) return EFI_INVALID_PARAMETER;
  auto it = gFakes.installs.find(Candidate->value.source);
  return it == gFakes.installs.end() ? EFI_SUCCESS : it->second;
}

EFI_STATUS EmptyRecoveryVolume(EFI_HANDLE) {
  gFakes.calls.push_back("EmptyRecoveryVolume");
  return gFakes.emptyVolume;
}

EFI_STATUS RefreshEmbeddedCopy(EFI_HANDLE) {
  gFakes.calls.push_back("RefreshEmbeddedCopy");
  return EFI_SUCCESS;
}

EFI_STATUS RefreshLocalCopy(EFI_HANDLE) {
  gFakes.calls.push_back("RefreshLocalCopy");
  return EFI_SUCCESS;
}

EFI_STATUS CreateRamDiskVolume(EFI_HANDLE* PartitionHandle) {
  gFakes.calls.push_back("CreateRamDiskVolume");
  if (EFI_ERROR(gFakes.ramDisk)) return gFakes.ramDisk;
  *PartitionHandle = FakePartition();
  return EFI_SUCCESS;
}

// ---- Launch ----------------------------------------------------------------------------
EFI_STATUS LaunchRecoveryAgent(EFI_HANDLE) {
  gFakes.calls.push_back("LaunchRecoveryAgent");
  return gFakes.launch;
}

VOID EFIAPI BootOrderCleanUpNotify(EFI_EVENT, VOID*) { gFakes.calls.push_back("BootOrderCleanUpNotify"); }

// ---- Screens ---------------------------------------------------------------------------
EFI_STATUS RegisterRecoveryStrings() {
  gFakes.calls.push_back("RegisterRecoveryStrings");
  return EFI_SUCCESS;
}

EFI_STATUS ShowSourcePrompt(UINT32 Trigger, BOOLEAN NetworkAllowed, UINT64* Selection) {
  gFakes.calls.push_back(Call("ShowSourcePrompt", Trigger * 10 + NetworkAllowed));
  *Selection = gFakes.promptSelection;
  return gFakes.promptStatus;
}

BOOLEAN ConfirmRecoveryCode() {
  gFakes.calls.push_back("ConfirmRecoveryCode");
  return gFakes.codeConfirmed;
}

EFI_STATUS ShowRecoveryFailedDialog(UINT32 Trigger) {
  gFakes.calls.push_back(Call("ShowRecoveryFailedDialog", Trigger));
  return EFI_SUCCESS;
}

EFI_STATUS ShowAdministratorFailureDialog(UINT32 Status, UINT64* Selection) {
  gFakes.calls.push_back(Call("ShowAdministratorFailureDialog", Status));
  *Selection = gFakes.adminSelection;
  return gFakes.adminDialog;
}

EFI_STATUS ShowBootFailureNoticeScreen(UINT32 Kind) {
  gFakes.calls.push_back(Call("ShowBootFailureNoticeScreen", Kind));
  return EFI_SUCCESS;
}

EFI_STATUS ShowRecoveryFailureScreen(EFI_STATUS Error, UINT64* Selection) {
  gFakes.calls.push_back(Call("ShowRecoveryFailureScreen", Error & 0xFF));
  *Selection = gFakes.failureSelection;
  return EFI_SUCCESS;
}
