// AUDIO_ALERT_PROTOCOL on the host: each sound is counted (tests read the counts) and, when
// the terminal is interactive, rung as the terminal bell.
#pragma once
#include <array>

#include "platform/host/platform.h"

namespace host {

enum class AlertSound { Failure = 0, Success = 1, Alert = 2 };

class AudioAlert {
 public:
  explicit AudioAlert(bool ringBell) : ringBell_(ringBell) {}
  void Play(AlertSound sound);
  unsigned Count(AlertSound sound) const { return counts_[static_cast<size_t>(sound)]; }

 private:
  bool ringBell_;
  std::array<unsigned, 3> counts_{};
};

// Installs the protocol on a handle of its own; replaces the model of an earlier platform.
AudioAlert& InstallAudioAlert(Platform& platform, bool ringBell);
// The model installed last; aborts when none is.
AudioAlert& CurrentAudioAlert();

}  // namespace host
