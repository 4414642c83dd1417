// The keyboard of the terminal velk-sim runs in, as an input source for interactive text
// mode: the terminal is put in raw mode while this object lives, and what the user types
// is polled into the key queue.
#pragma once
#include "platform/host/console/key_queue.h"
#include "platform/host/input/terminal_keys.h"
#include "platform/host/platform.h"

namespace host {

class TerminalKeyboard : public IdleSource {
 public:
  static constexpr UINT64 kPollInterval = 20 * 10'000;  // 20 ms

  // `fd` must be a terminal (IsTerminal); throws std::runtime_error when it cannot be set up.
  // The first poll is due kPollInterval after `now` (platform clock), each further one
  // kPollInterval after the one before.
  TerminalKeyboard(int fd, KeyQueue& keys, UINT64 now);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  static bool IsTerminal(int fd);

  std::optional<UINT64> NextDueTime() override { return nextPoll_; }
  void Pump(UINT64 now) override;
  bool IsInputSource() const override { return true; }

 private:
  int fd_;
  KeyQueue& keys_;
  TerminalKeyDecoder decoder_;
  UINT64 nextPoll_;
};

}  // namespace host
