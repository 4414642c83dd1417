#include "sim/options.h"

#include "tools/common/command_line.h"

#include <fstream>
#include <sstream>

namespace sim {
namespace {

// Gives nullopt for text that is not wholly a number, so the caller can word the error with the
// option's name and range.
std::optional<unsigned long long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t used = 0;
  unsigned long long value = 0;
  try {
    // Only a 0x prefix selects base 16; a leading zero does not mean octal, so "010" is 10. stoull
    // throws both for text without digits and for values beyond 64 bits, and both end as nullopt.
    value = std::stoull(text, &used, text.starts_with("0x") || text.starts_with("0X") ? 16 : 10);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // stoull stops quietly at the first character it cannot use: "12ab" leaves used at 2 of 4. It
  // also accepts a sign and would wrap "-1" to the largest value, so a leading sign is refused
  // here.
  if (used != text.size() || text[0] == '-' || text[0] == '+') return std::nullopt;
  return value;
}

// A script given directly is returned unchanged; with a leading @ the rest is a path and the whole
// file, line breaks included, becomes the script.
std::string ReadScript(const std::string& argument) {
  if (!argument.starts_with("@")) return argument;
  const std::string file = argument.substr(1);
  std::ifstream in(file);
  if (!in) throw UsageError("--keys: cannot read the script file " + file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

velk::tools::CommandLine CommandLineSyntax() {
  return velk::tools::CommandLine("velk-sim", "velk-sim COMMAND [ARGUMENTS] [OPTIONS]   (COMMAND: boot, vars or hii)");
}

SimOptions ParseCommandLine(const std::vector<std::string>& args) {
  SimOptions o;
  // The shared parser takes -h/--help, --version and "--"; every other option comes here, where
  // what it means may depend on the command words before it (--text).
  auto option = [&](const std::string& arg, velk::tools::ArgumentCursor& cursor) -> bool {
    auto value = [&]() -> const std::string& {
      if (cursor.AtEnd()) throw SyntaxError(arg + " needs a value");
      return cursor.Take();
    };
    auto number = [&](unsigned long long max) {
      const std::string& text = value();
      auto n = ParseNumber(text);
      if (!n || *n > max) throw SyntaxError(arg + ": '" + text + "' is not a number from 0 to " + std::to_string(max));
      return *n;
    };
    const bool varsSet = o.command == "vars" && !o.arguments.empty() && o.arguments[0] == "set";
    const bool varsGet = o.command == "vars" && !o.arguments.empty() && o.arguments[0] == "get";

    if ((arg == "--text" || arg == "--ascii" || arg == "--hex") && (varsSet || varsGet)) {
      o.valueFormat = arg == "--text" ? ValueFormat::Text : arg == "--ascii" ? ValueFormat::Ascii : ValueFormat::Hex;
      o.valueFormatGiven = true;
      if (varsSet) {
        if (o.value) throw SyntaxError("vars set takes one value (--text, --ascii or --hex)");
        o.value = value();
      }
    } else if (arg == "--values" && o.command == "vars" && !o.arguments.empty() && o.arguments[0] == "list") {
      o.listValues = true;
    } else if (arg == "--state") {
      o.stateDir = value();
    } else if (arg == "--config") {
      o.configFile = value();
    } else if (arg == "--keys") {
      o.keyScript = ReadScript(value());
    } else if (arg == "--screenshot") {
      o.screenshotFile = value();
    } else if (arg == "--frames") {
      o.framesDir = value();
    } else if (arg == "--text") {
      o.textMode = true;
    } else if (arg == "--window") {
      o.window = true;
    } else if (arg == "--record") {
      o.recordFile = value();
    } else if (arg == "--lang") {
      o.language = value();
      o.languages.push_back(*o.language);
    } else if (arg == "--out") {
      o.outDir = value();
    } else if (arg == "--check") {
      o.check = true;
    } else if (arg == "--trace") {
      o.traceFile = value();
    } else if (arg == "--drivers") {
      o.driversDir = value();
    } else if (arg == "--reboots") {
      o.reboots = static_cast<unsigned>(number(100));
    } else if (arg == "--setup") {
      o.enterSetup = true;
    } else if (arg == "--camera-update") {
      o.cameraUpdates.push_back(ParseCameraUpdateArgument(value()));
    } else if (arg == "--save-ramdisk") {
      o.saveRamDiskFile = value();
    } else if (arg == "--guid") {
      o.guid = value();
    } else if (arg == "--attrs") {
      o.attributes = static_cast<UINT32>(number(0xFFFFFFFFull));
    } else if (arg == "--id") {
      o.stringId = static_cast<UINT16>(number(0xFFFF));
    } else {
      throw SyntaxError("unknown option " + arg + " (velk-sim --help lists them)");
    }
    return true;
  };
  auto word = [&](const std::string& arg) {
    if (o.command.empty()) o.command = arg;
    else o.arguments.push_back(arg);
  };
  try {
    switch (CommandLineSyntax().Custom(option).Operands(word).Parse(args)) {
      case velk::tools::CommandLine::Outcome::Help: o.command = "help"; return o;
      case velk::tools::CommandLine::Outcome::Version: o.command = "version"; return o;
      case velk::tools::CommandLine::Outcome::Run: break;
    }
  } catch (const velk::tools::CommandLineError& e) {
    throw SyntaxError(e.what());
  }
  if (o.command.empty()) throw SyntaxError("no command given (boot, vars or hii; velk-sim --help explains them)");
  if (o.command != "boot" && o.command != "vars" && o.command != "hii" && o.command != "gallery" &&
      o.command != "help")
    throw SyntaxError("unknown command '" + o.command + "' (boot, vars, hii or gallery)");
  if ((!o.outDir.empty() || o.check) && o.command != "gallery") throw SyntaxError("--out and --check belong to gallery");
  if (o.command == "gallery" && o.outDir.empty() && !o.check) throw SyntaxError("gallery needs --out DIR or --check");
  if (!o.saveRamDiskFile.empty() && o.command != "boot") throw SyntaxError("--save-ramdisk belongs to boot");
  if (o.enterSetup && o.command != "boot") throw SyntaxError("--setup belongs to boot");
  if (!o.recordFile.empty() && o.command != "boot") throw SyntaxError("--record belongs to boot");
  if (!o.cameraUpdates.empty() && o.command != "boot") throw SyntaxError("--camera-update belongs to boot");
  return o;
}

std::string UsageText() { return CommandLineSyntax().UsageText(); }

// The raw string starts right behind its opening parenthesis and ends with a line break, so it
// prints as it stands. Option names and defaults are repeated here by hand; a change in
// ParseCommandLine needs the same change in this text.
std::string HelpText() {
  return R"(velk-sim: runs the Velk firmware drivers on a simulated UEFI platform.

Usage: velk-sim COMMAND [ARGUMENTS] [OPTIONS]

Commands
  boot                  Boot the platform: install the consoles, HII and storage, load and
                        start every driver image in the drivers directory (in name order),
                        signal end of DXE, connect every controller, signal ready-to-boot and
                        run the boot manager (it walks BootOrder / Boot#### and reports that
                        nothing is bootable; with scripted input left it waits at a
                        "Press any key" prompt). The final text screen is printed unless --text
                        showed it live.
  vars list             List the variables kept in the state directory (needs --state);
                        --values also shows each value.
  vars get NAME         Show one variable: attributes, size and value (--hex, the default;
                        --text for a UTF-16 string, refused for bytes that are not one;
                        --ascii for an 8-bit string). Boot####, Driver####, SysPrep####,
                        PlatformRecovery#### (load options), BootOrder, DriverOrder, BootNext
                        and BootCurrent of the global GUID are shown decoded unless a format
                        is given.
  vars set NAME VALUE-OPTION
                        Write a non-volatile variable: --hex 0102ff (bytes), --text "abc"
                        (UTF-16 with its terminating NUL) or --ascii "en-US" (8-bit with NUL).
                        --attrs N gives the attributes (default 7 = non-volatile, boot-service
                        and runtime access); they must include non-volatile (1).
  vars delete NAME      Delete a variable.
                        vars commands take --guid GUID (default: the UEFI global variable GUID
                        8BE4DF61-93CA-11D2-AA0D-00E098032B8C).
  gallery               Visit every form of every setup form set, in graphics and on the text
                        console, in each language of --lang (all 15 without it): links
                        followed, and the drop-downs, editors and dialogs each form opens.
                        --out DIR writes one PNG (graphics) or .txt (text console) per view
                        and DIR/index.html showing them by form and language. --check runs
                        the machine checks (nothing drawn outside the content frame, no
                        missing glyph, no text row over 80 columns, no untranslated string
                        off the allow-list) and fails (status 1) naming form, language and
                        string.
  hii list              Boot (up to ready-to-boot, no boot manager), then list the HII package
                        lists: handle, GUID, package types and string languages.
  hii strings GUID      Boot likewise, then print the strings of the package lists with that
                        GUID: "ID: text" lines in the language of --lang (default en-US);
                        --id N prints one string only.

Options
  --state DIR           State directory: non-volatile variables persist in DIR/variables.bin.
                        Without it a boot keeps them in memory only.
  --config FILE         Platform description (JSON, see README "Driving velk-sim"); a built-in
                        default serves without it.
  --keys SCRIPT         Scripted input: the script itself, or @FILE to read it from FILE
                        (syntax in README "Input scripts").
  --screenshot FILE.png Write the graphics output to FILE.png at the end of the run (also
                        when the script ran out).
  --frames DIR          Write a PNG to DIR whenever the frame changed (at most one per 100 ms
                        of virtual time).
  --window              Show the graphics output in an SDL window when a display exists; its
                        keyboard and mouse become input, and the run follows the wall clock.
  --text                Text mode: the setup UI renders on the 80 x 25 text console (the
                        platform installs the text-console request), shown live in this
                        terminal with ANSI colours; without --keys the terminal's keyboard
                        is the input and the run follows the wall clock; Ctrl+C ends the run
                        and gives the terminal back with its modes, colours and cursor.
  --record FILE         boot: write what the user did in the first boot (keys, text, pointer
                        moves, buttons and touches, each with the wait before it) to FILE as
                        an input script; --keys @FILE replays the session on virtual time.
  --lang CODE           Platform language (the PlatformLang variable) for the boot, e.g. de-DE;
                        also the language of hii strings.
  --trace FILE          Write the platform trace (protocols, events, images, variables, resets)
                        to FILE; later boots of --reboots write FILE.2, FILE.3, ...
  --drivers DIR         Where the driver images (*.so) are (default: the build's drivers/).
  --reboots N           After a reset, boot again up to N times with the non-volatile variables
                        kept and the volatile ones gone (default 0).
  --setup               boot: the first boot enters setup after connecting the controllers, as
                        the platform's setup key would: PrepareScreen and RunSetup of the setup
                        UI; leaving setup resets the machine (with --reboots the next boot runs
                        normally).
  --camera-update FAMILY:VERSION:FILE
                        boot: in the first boot, once the USB devices are scanned, the
                        platform's update framework hands FILE (a firmware image of FAMILY,
                        realtek or sunplus) with VERSION (e.g. 0x0106) to the camera driver's
                        registered update handler; the progress page is drawn and the new
                        flash is kept in the state directory (DIR/cameras/front.bin,
                        rear.bin). May be repeated. A delivery that no camera completes fails
                        the run (status 1) once it ended.
  --save-ramdisk FILE   boot: at the end of the run (a normal end, a reset that ends it, or the
                        input running out) write the RAM disk registered last to FILE, a sparse
                        disk image; fails (status 1) when the run registered no RAM disk.
  -h, --help            This text.
  --version             The version of velk-sim.

Exit status
  0  the boot ended normally or with a reset; the last line is then "reset: cold",
     "reset: warm" or "reset: shutdown"
  3  the input script ran out while the firmware waited for input
  1  failure; the message says what went wrong
  2  the command line is wrong (an unknown option, a missing value); the usage follows
)";
}

}  // namespace sim
