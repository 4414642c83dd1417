// The platform components the start-up asks: the platform information record, the
// special-mode query and the report gate.
#pragma once
#include "velk/platform_mode.h"
#include "velk/setup_forms_platform.h"

// Fills Record through PLATFORM_INFO_PROTOCOL (kept after the first locate). EFI_NOT_FOUND
// when the protocol is absent; otherwise the protocol's status.
EFI_STATUS GetPlatformInfoRecord(PLATFORM_INFO_RECORD* Record);

// PLATFORM_MODE_QUERY_PROTOCOL's answer; FALSE when the protocol is absent.
BOOLEAN PlatformInSpecialMode();

// Locates REPORT_GATE_PROTOCOL now or, when it is absent, as soon as it is installed.
VOID WatchForReportGate();
// The report gate once it has been located; NULL until then.
extern REPORT_GATE_PROTOCOL* mReportGate;
