// Shows a TextScreen in an ANSI terminal: colours from the cell attributes, redrawing only
// the rows that changed since the last look.
#pragma once
#include <array>
#include <ostream>

#include "platform/host/console/text_screen.h"

namespace host {

class TerminalView {
 public:
  explicit TerminalView(std::ostream& out) : out_(out) {}
  // Leaves the terminal in its normal colours with the cursor shown, below the picture; a
  // Ctrl+C (SIGINT) or SIGTERM while the picture is shown on standard output does the same
  // before the signal ends the program.
  ~TerminalView();

  void Refresh(const TextScreen& screen);

  // The SGR sequence that selects a UEFI text attribute (foreground and background).
  static std::string ColourSequence(UINT8 attribute);

 private:
  std::ostream& out_;
  void WatchSignals();
  void UnwatchSignals();

  bool drawn_ = false;
  bool watching_ = false;
  UINT64 shownGeneration_ = 0;
  std::array<TextScreen::Cell, TextScreen::kColumns * TextScreen::kRows> shown_{};
};

}  // namespace host
