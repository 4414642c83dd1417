// AUDIO_ALERT_PROTOCOL: the platform's short sounds. The dialogs sound the alert tone when
// the "VELK_AudioAlert" variable enables it; the password code plays failure and success.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID AUDIO_ALERT_PROTOCOL_GUID = {
    0xb4e3e727, 0xa140, 0x4f8e, {0xbc, 0xd5, 0x2d, 0x71, 0xd3, 0xdd, 0x52, 0x41}};

typedef EFI_STATUS(EFIAPI* AUDIO_ALERT_PLAY)(VOID);

struct AUDIO_ALERT_PROTOCOL {
  AUDIO_ALERT_PLAY PlayFailure;  // 0
  AUDIO_ALERT_PLAY PlaySuccess;  // 1
  AUDIO_ALERT_PLAY PlayAlert;    // 2: a dialog opens
};
static_assert(sizeof(AUDIO_ALERT_PROTOCOL) == 3 * 8);
