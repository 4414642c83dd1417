// The remaining time of a countdown as the dialogs show it: "H:MM:SS", "M:SS" or "S".
#pragma once
#include "uefi/base.h"

constexpr UINTN UI_COUNTDOWN_TEXT_SIZE = 10;  // "HHH:MM:SS" and its terminator
VOID UiFormatCountdown(UINT32 Seconds, CHAR16 (&Text)[UI_COUNTDOWN_TEXT_SIZE]);
