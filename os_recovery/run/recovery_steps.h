// The steps the recovery run is made of, one group per module. The run (run/recovery_run.cpp)
// calls only these; each module implements its group in its own files.
#pragma once
#include "uefi/hii_package.h"
#include "uefi/uefi.h"

// ---- Recovery sources and triggers ----------------------------------------------------
enum RECOVERY_SOURCE : UINT32 {
  RecoverySourceNetwork = 0,
  RecoverySourceEmbedded = 1,
  RecoverySourceLocalDrive = 3,  // the volume labelled "RK_AED"
  RecoverySourceNone = 4,
};

enum RECOVERY_TRIGGER : UINT32 {
  RecoveryTriggerUser = 1,
  RecoveryTriggerBootFailure = 2,
  RecoveryTriggerApplication = 3,
  RecoveryTriggerVigilor = 4,
};

// Configuration-flag bits (byte 0..3 of the 8-byte flags read from the configuration service).
constexpr UINT32 RECOVERY_FLAG_WIRELESS_ALLOWED = 1u << 1;
constexpr UINT32 RECOVERY_FLAG_LOCAL_PREFERRED = 1u << 2;
constexpr UINT32 RECOVERY_FLAG_EMBEDDED_ALLOWED = 1u << 3;
constexpr UINT32 RECOVERY_FLAG_PENDING_HOOKS = 1u << 4;

// ---- State shared by the steps of one run (recovery_state.cpp) --------------------------
struct RECOVERY_RUN_STATE {
  UINT32 Trigger;
  CHAR16* NetworkBaseUrl;      // pool; NULL when the URL could not be built
  UINT8 SigningKey[256];       // key block of configuration record 1
  BOOLEAN SigningKeyPresent;
  const CHAR16* CurrentFile;   // file being fetched (for the progress window and failure screen); not owned
  UINT32 ProgressSource;       // RECOVERY_SOURCE of the current fetch
  UINT32 ProgressTransfer;     // counts fetches; a new value gives the progress window fresh texts
  UINT32 NetworkFailures;      // failed network transfers in this run (retry policy)
};
extern RECOVERY_RUN_STATE mRecoveryRun;
// Clears the state at the start of a run (frees the base URL).
VOID ResetRecoveryRunState(UINT32 Trigger);
// The HII handle of the driver's string package (registered at entry; NULL before).
extern EFI_HII_HANDLE mRecoveryStrings;
// The 32-byte request data of the SMM recovery handler (zero until read at End of DXE) and
// the 34-byte load-options block held beside it for the recovery boot (both zero at entry).
extern UINT8 mRecoveryRequestData[32];
extern UINT8 mRecoveryLoadOptions[34];

// ---- Configuration (config/) ---------------------------------------------------------
struct RECOVERY_SOURCE_SETTINGS {
  UINT8 SigningKey[256];
  CHAR8* UserName;        // pool ASCII, never NULL after a successful read
  CHAR8* Password;        // pool ASCII, zeroed before it is freed
  CHAR8* ImageSourceUrl;  // pool ASCII
};
// Which = 1 (where the agent comes from) or 2 (the OS image the agent fetches).
EFI_STATUS ReadRecoveryConfigRecord(UINTN Which, RECOVERY_SOURCE_SETTINGS* Settings);
VOID FreeRecoverySourceSettings(RECOVERY_SOURCE_SETTINGS* Settings);
// *Url: pool ASCII "scheme[user[:password]@]rest"; EFI_UNSUPPORTED without a known scheme.
// The URL holds the password: zero it before freeing.
EFI_STATUS BuildDownloadUrl(const RECOVERY_SOURCE_SETTINGS* Settings, CHAR8** Url);
// The 32-bit configuration flags (bytes 0..3); an error when the service or the read is missing.
EFI_STATUS ReadRecoveryConfigFlags(UINT32* Flags);
EFI_STATUS WriteAgentVariables(UINT32 Trigger, const RECOVERY_SOURCE_SETTINGS* Record2);
// Runs Transfer(Context) under the network retry policy of an administrator-requested
// (trigger 3) run: attempt limit and retry-dialog delay from the configuration flags, one
// failure counter for the whole run in mRecoveryRun.NetworkFailures. 0xC300000000000012
// once the limit is reached, also for a transfer that succeeds after it; else Transfer's status.
EFI_STATUS FetchWithRetryPolicy(EFI_STATUS (*Transfer)(VOID* Context), VOID* Context);

// ---- Network interface (network/) ----------------------------------------------------
// Start = TRUE: bring an interface up with its IPv4 settings; FALSE: shut it down.
EFI_STATUS RecoveryNetworkBringUp(BOOLEAN Start);

// ---- Manifests, candidates and transfers (manifest/, transfer/) ------------------------
struct RECOVERY_CANDIDATE;  // a verified manifest of one source
// Fetches and verifies the manifest and signature of Source; success adds one candidate
// (at most 4, ordered by agent version).
EFI_STATUS FetchAndVerifySource(UINT32 Source);
RECOVERY_CANDIDATE* FirstRecoveryCandidate();
RECOVERY_CANDIDATE* NextRecoveryCandidate(const RECOVERY_CANDIDATE* Candidate);  // NULL after the last
UINT32 RecoveryCandidateSource(const RECOVERY_CANDIDATE* Candidate);
UINT32 RecoveryCandidateAgentVersion(const RECOVERY_CANDIDATE* Candidate);
VOID FreeRecoveryCandidates();
// Installs every file of the candidate's manifest onto the volume on Partition, checking digests.
EFI_STATUS InstallRecoveryCandidate(EFI_HANDLE Partition, const RECOVERY_CANDIDATE* Candidate, UINT32 Trigger);
// Deletes every file and directory on the volume on Partition.
EFI_STATUS EmptyRecoveryVolume(EFI_HANDLE Partition);
// Copies the RAM-disk volume onto the embedded recovery device / the "RK_AED" volume.
EFI_STATUS RefreshEmbeddedCopy(EFI_HANDLE Partition);
EFI_STATUS RefreshLocalCopy(EFI_HANDLE Partition);

// ---- RAM disk (disk/): CreateRamDiskVolume in disk/ram_disk.h ------------------------

// ---- Agent launch (boot/) ------------------------------------------------------------
// EFI_SUCCESS once the boot option could be built, whatever the agent did.
EFI_STATUS LaunchRecoveryAgent(EFI_HANDLE Partition);
// Boot-order clean-up armed while the platform runs in its special mode.
VOID EFIAPI BootOrderCleanUpNotify(EFI_EVENT Event, VOID* Context);

// ---- Screens (screens/) ----------------------------------------------------------------
// Registers the driver's string package (sets mRecoveryStrings).
EFI_STATUS RegisterRecoveryStrings();
// The source prompt for trigger 1 or 4; *Selection as the run uses it (0 network, 1 local,
// 2 cancel/automatic; the two-button prompt's selection is already raised by one).
EFI_STATUS ShowSourcePrompt(UINT32 Trigger, BOOLEAN NetworkAllowed, UINT64* Selection);
// The 4-digit code confirmation before a boot-failure recovery: TRUE when confirmed.
BOOLEAN ConfirmRecoveryCode();
// "... recovery failed." with Continue / ShutDown for triggers 1, 2 and 4 (shuts down itself).
EFI_STATUS ShowRecoveryFailedDialog(UINT32 Trigger);
// Sets string 29 to "Error 0x%08x" in every language, then shows the administrator-failure
// dialog; *Selection 0 = retry (also on timeout), 1 = cancel.
EFI_STATUS ShowAdministratorFailureDialog(UINT32 Status, UINT64* Selection);
// The boot-failure notice of OS_RECOVERY_PROTOCOL.ShowBootFailureNotice (kind 0 resets warm itself).
EFI_STATUS ShowBootFailureNoticeScreen(UINT32 Kind);
// The failure screen at the end of a failed run; *Selection 2 = Cancel was chosen.
EFI_STATUS ShowRecoveryFailureScreen(EFI_STATUS Error, UINT64* Selection);
// The download-retry dialog with its timer; returns when it closes for any reason.
VOID ShowDownloadRetryDialog(UINT32 DelaySeconds);
// The progress window of a transfer (percentage of the current file).
VOID ShowRecoveryProgress(UINTN Total, UINTN Done);

// ---- Status and log (run/status_log.cpp) ---------------------------------------------
VOID WriteRecoveryInfoLog();  // the candidate list
VOID SetRecoveryLogRefreshed();
VOID SetRecoveryLogError(UINT8 Code);
EFI_STATUS ReportRecoveryFailure(UINT32 Source, EFI_STATUS Status);
EFI_STATUS SetRecoveryStatus(UINT32 Status);

// ---- Request mailbox (run/mailbox.cpp) -----------------------------------------------
EFI_STATUS ReadRecoveryRequest();
// Command 5..8; Source only for command 8. A reply asking for it resets cold at once.
EFI_STATUS SendRecoveryRecord(UINT8 Command, const UINT8* RequestData, UINT32 Trigger, UINT32 Source);
