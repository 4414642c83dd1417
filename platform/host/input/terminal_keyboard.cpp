/*
 * Switches a terminal to unbuffered, silent input and feeds what it reads through the decoder into
 * the key queue. The original settings sit in file-level variables because a signal handler gets
 * no object; the constructor, the destructor and the handler share them.
 */
#include "platform/host/input/terminal_keyboard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace host {
namespace {

// The terminal settings to restore, also from the Ctrl+C handler.
int gSavedFd = -1;
struct termios gSavedSettings;
struct sigaction gPreviousInterrupt;

void RestoreTerminal() {
  if (gSavedFd >= 0) tcsetattr(gSavedFd, TCSANOW, &gSavedSettings);
}

void OnInterrupt(int signal) {
  RestoreTerminal();  // tcsetattr is async-signal-safe
  // SIGINT is blocked while this handler runs, so the raised signal arrives after it returns and
  // meets the previous handler.
  sigaction(SIGINT, &gPreviousInterrupt, nullptr);
  raise(signal);
}

}  // namespace

bool TerminalKeyboard::IsTerminal(int fd) { return isatty(fd) == 1; }

TerminalKeyboard::TerminalKeyboard(int fd, KeyQueue& keys, UINT64 now)
    : fd_(fd), keys_(keys), nextPoll_(now + kPollInterval) {
  // Must come before tcgetattr, which would otherwise overwrite the settings saved for the first
  // instance.
  if (gSavedFd >= 0) throw std::runtime_error("the terminal keyboard is already in use");
  if (tcgetattr(fd, &gSavedSettings) != 0) throw std::runtime_error("cannot read the terminal settings");
  struct termios raw = gSavedSettings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl+C still ends the run
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  // With both at zero, read() returns at once when nothing is typed, which ends the loop in
  // Pump().
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) throw std::runtime_error("cannot put the terminal in raw mode");
  gSavedFd = fd;
  struct sigaction onInterrupt {};
  onInterrupt.sa_handler = OnInterrupt;
  sigaction(SIGINT, &onInterrupt, &gPreviousInterrupt);
}

TerminalKeyboard::~TerminalKeyboard() {
  RestoreTerminal();
  sigaction(SIGINT, &gPreviousInterrupt, nullptr);
  gSavedFd = -1;
}

void TerminalKeyboard::Pump(UINT64 now) {
  nextPoll_ = now + kPollInterval;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof(buffer));
    if (n <= 0) return;
    for (const EFI_INPUT_KEY& key : decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n))))
      keys_.Push(key.ScanCode, key.UnicodeChar);
  }
}

}  // namespace host
