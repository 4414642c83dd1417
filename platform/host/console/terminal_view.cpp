#include "platform/host/console/terminal_view.h"

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/host/core/device_path_util.h"

namespace host {
namespace {
// UEFI colour order (black, blue, green, cyan, red, magenta, brown, light gray) to ANSI.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Normal colours, the cursor shown, on the line below the 25-row picture.
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[25;1H\n";
static_assert(TextScreen::kRows == 25);

struct sigaction gPreviousInterrupt, gPreviousTerminate;

void OnSignal(int signal) {
  // write is async-signal-safe; what else the handler before ours restores (the terminal
  // modes of the keyboard) follows as the signal is raised again.
  ssize_t ignored = write(STDOUT_FILENO, kLeaveSequence, sizeof kLeaveSequence - 1);
  (void)ignored;
  sigaction(SIGINT, &gPreviousInterrupt, nullptr);
  sigaction(SIGTERM, &gPreviousTerminate, nullptr);
  raise(signal);
}
}  // namespace

void TerminalView::WatchSignals() {
  // Only the program's own terminal output: the handler knows no other stream.
  if (watching_ || &out_ != &std::cout) return;
  struct sigaction onSignal {};
  onSignal.sa_handler = OnSignal;
  sigemptyset(&onSignal.sa_mask);
  sigaction(SIGINT, &onSignal, &gPreviousInterrupt);
  sigaction(SIGTERM, &onSignal, &gPreviousTerminate);
  watching_ = true;
}

void TerminalView::UnwatchSignals() {
  if (!watching_) return;
  sigaction(SIGINT, &gPreviousInterrupt, nullptr);
  sigaction(SIGTERM, &gPreviousTerminate, nullptr);
  watching_ = false;
}

// Bit 3 of the foreground picks the bright range. For example 0x1F has foreground 15 and
// background 1, which gives 90 + 7 and 40 + 4, so the sequence is ESC[0;97;44m.
std::string TerminalView::ColourSequence(UINT8 attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const int fgCode = (foreground & 0x08 ? 90 : 30) + kAnsiColour[foreground & 0x07];
  return "\x1b[0;" + std::to_string(fgCode) + ";" + std::to_string(40 + kAnsiColour[background]) + "m";
}

void TerminalView::Refresh(const TextScreen& screen) {
  if (drawn_ && screen.Generation() == shownGeneration_) return;
  WatchSignals();
  std::string frame;
  if (!drawn_) frame += "\x1b[2J";
  for (int row = 0; row < TextScreen::kRows; ++row) {
    bool changed = !drawn_;
    for (int column = 0; column < TextScreen::kColumns && !changed; ++column)
      changed = !(screen.At(column, row) == shown_[row * TextScreen::kColumns + column]);
    if (!changed) continue;
    frame += "\x1b[" + std::to_string(row + 1) + ";1H";
    int current = -1;
    std::u16string run;
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const TextScreen::Cell& cell = screen.At(column, row);
      if (cell.attribute != current) {
        frame += ToUtf8(run);
        run.clear();
        frame += ColourSequence(cell.attribute);
        current = cell.attribute;
      }
      if (!cell.wideTail) run.push_back(cell.ch);  // the terminal gives a wide glyph both cells
      shown_[row * TextScreen::kColumns + column] = cell;
    }
    frame += ToUtf8(run);
  }
  frame += "\x1b[0m\x1b[" + std::to_string(screen.CursorRow() + 1) + ";" + std::to_string(screen.CursorColumn() + 1) +
           "H" + (screen.CursorVisible() ? "\x1b[?25h" : "\x1b[?25l");
  out_ << frame << std::flush;
  drawn_ = true;
  shownGeneration_ = screen.Generation();
}

TerminalView::~TerminalView() {
  if (drawn_) out_ << kLeaveSequence << std::flush;
  UnwatchSignals();
}

}  // namespace host
