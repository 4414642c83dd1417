/*
 * Plays alert sounds for firmware code through a static protocol table whose entries forward to
 * the AudioAlert model installed last. Play counts the sound, traces its name and rings the
 * terminal bell if asked to. InstallAudioAlert must run before the table is used, because
 * CurrentAudioAlert aborts without a model.
 */
#include "platform/host/components/audio_alert_service.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/core/trace.h"
#include "velk/audio_alert.h"

namespace host {
namespace {

std::unique_ptr<AudioAlert> gAlert;

EFI_STATUS EFIAPI PlayFailure() { return CurrentAudioAlert().Play(AlertSound::Failure), EFI_SUCCESS; }
EFI_STATUS EFIAPI PlaySuccess() { return CurrentAudioAlert().Play(AlertSound::Success), EFI_SUCCESS; }
EFI_STATUS EFIAPI PlayAlert() { return CurrentAudioAlert().Play(AlertSound::Alert), EFI_SUCCESS; }

AUDIO_ALERT_PROTOCOL gProtocol = {PlayFailure, PlaySuccess, PlayAlert};

}  // namespace

void AudioAlert::Play(AlertSound sound) {
  ++counts_[static_cast<size_t>(sound)];
  // Indexed by the AlertSound value, so the order must follow the enum: Success is 1 and gives
  // "success".
  static const char* const kNames[] = {"failure", "success", "alert"};
  Platform::Current().TraceLog().Line("sound", kNames[static_cast<size_t>(sound)]);
  if (ringBell_) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

AudioAlert& InstallAudioAlert(Platform& platform, bool ringBell) {
  // Starts with fresh counts and destroys the earlier model, so references returned by an earlier
  // call dangle from here on.
  gAlert = std::make_unique<AudioAlert>(ringBell);
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &AUDIO_ALERT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the audio alert protocol (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return *gAlert;
}

AudioAlert& CurrentAudioAlert() {
  if (!gAlert) {
    std::fprintf(stderr, "velk: no audio alert installed (host::InstallAudioAlert)\n");
    std::abort();
  }
  return *gAlert;
}

}  // namespace host
