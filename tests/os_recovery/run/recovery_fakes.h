// Scripted stand-ins for the steps of the other recovery modules (configuration, manifests
// and transfers, RAM disk, launch, screens): each records its call and answers from the
// script, so the run's decisions can be checked on their own.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os_recovery/run/recovery_steps.h"

struct FakeCandidate {
  UINT32 source;
  UINT32 version;
};

struct RecoveryFakes {
  std::vector<std::string> calls;  // "name" or "name(arg)" in call order

  // Configuration
  EFI_STATUS record1 = EFI_SUCCESS;
  EFI_STATUS record2 = EFI_SUCCESS;
  std::function<void()> onRecord1;  // called when record 1 is read
  const char* url = "http://server/agent/";  // nullptr: no usable scheme
  std::optional<UINT32> configFlags = 0;     // nullopt: the flags cannot be read
  EFI_STATUS agentVariables = EFI_SUCCESS;
  UINT8 keyByte = 0x5A;                       // every byte of the signing key

  // Manifests and installation
  std::function<void()> onFetch;               // called on each manifest fetch
  std::map<UINT32, UINT32> verifies;          // source -> agent version of its manifest
  std::map<UINT32, EFI_STATUS> installs;      // source -> result (success when absent)
  EFI_STATUS emptyVolume = EFI_SUCCESS;
  std::vector<FakeCandidate> candidates;

  // RAM disk and launch
  EFI_STATUS ramDisk = EFI_SUCCESS;
  EFI_STATUS launch = EFI_SUCCESS;

  // Screens
  EFI_STATUS promptStatus = EFI_SUCCESS;
  UINT64 promptSelection = 2;
  BOOLEAN codeConfirmed = TRUE;
  EFI_STATUS adminDialog = EFI_SUCCESS;
  UINT64 adminSelection = 0;
  UINT64 failureSelection = 0;

  bool Called(const std::string& call) const;
  size_t IndexOf(const std::string& call) const;  // calls.size() when absent
};

// The script of the current test, reset by ResetRecoveryFakes.
RecoveryFakes& Fakes();
void ResetRecoveryFakes();
// The partition handle CreateRamDiskVolume hands out.
EFI_HANDLE FakePartition();
