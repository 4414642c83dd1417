// The gallery walks the setup as a user would, with keys, on the real drivers: a boot into
// setup whose input comes from an explorer that looks at each settled screen and decides
// the next keys. The explorer runs on a thread of its own and takes turns with the
// firmware (only one of them runs at a time). A key that ends the boot (an exit item that
// resets) is answered by booting again and replaying the keys that led to the screen before.
//
// The text console shows plainly what a screen is (a form keeps its tab row and rules, a
// dialog clears them), so each language is first walked in text mode; that walk gives the
// plan of each form: which stops open a form, a dialog or a drop-down, or toggle a value.
// The graphics walk follows the plan: a stop whose Enter changes nothing there (a text with
// help, selectable only in graphics) is passed over.
#include "sim/gallery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "lib/text_columns.h"
#include "platform/host/core/device_path_util.h"
#include "platform/host/graphics/png_writer.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/input/input_script.h"
#include "sim/commands.h"
#include "sim/machine.h"
#include "velk/bitmap_font.h"

namespace sim {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>;

// One settled screen.
struct Screen {
  std::vector<std::string> lines;  // text console, UTF-8
  Pixels pixels;                   // graphics output
  UINT32 width = 0, height = 0;
  std::vector<std::string> overflows;  // strings written past the end of their row
  std::string cursor;                  // where the console's cursor shows, when it does (an editor)
  size_t hash = 0;
  bool ended = false;  // the boot ended (a reset) instead of waiting for input
};

size_t HashScreen(const Screen& s) {
  std::string bytes;
  for (const std::string& line : s.lines) bytes += line + '\n';
  bytes += s.cursor;
  bytes.append(reinterpret_cast<const char*>(s.pixels.data()), s.pixels.size() * sizeof(s.pixels[0]));
  return std::hash<std::string>{}(bytes);
}

class GalleryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Boots of one machine set-up, driven by an explorer on its own thread.
class Session {
 public:
  Session(MachineSetup setup, bool graphics) : setup_(std::move(setup)), graphics_(graphics) {}

  // Boots until the explorer returns; rethrows what the explorer threw.
  void Run(const std::function<void(Session&)>& explorer) {
    std::thread thread([&] {
      try {
        WaitForTurn();
        if (current_.ended) throw GalleryError("the setup did not start");
        explorer(*this);
      } catch (...) {
        failure_ = std::current_exception();
      }
      std::unique_lock lock(mutex_);
      finished_ = true;
      explorerTurn_ = false;
      changed_.notify_all();
    });
    std::ostringstream log;
    std::exception_ptr bootFailure;
    try {
      while (true) {
        replayed_ = 0;
        restartAsked_ = false;
        Machine machine(setup_, log);
        machine_ = &machine;
        machine.Input().onExhausted = [this] { return Settled(); };
        machine.RunToReadyToBoot();
        machine_ = nullptr;
        std::unique_lock lock(mutex_);
        if (finished_) break;
        if (restartAsked_) continue;
        // The boot ended under the explorer's last keys: it hears so and decides.
        current_ = Screen{};
        current_.ended = true;
        explorerTurn_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !explorerTurn_; });
        if (finished_) break;
      }
    } catch (...) {
      bootFailure = std::current_exception();
      std::unique_lock lock(mutex_);
      aborted_ = true;
      current_ = Screen{};
      current_.ended = true;
      explorerTurn_ = true;
      changed_.notify_all();
    }
    thread.join();
    if (bootFailure) std::rethrow_exception(bootFailure);
    if (failure_) std::rethrow_exception(failure_);
  }

  // Explorer side. Delivers Keys (input script words) and returns the settled screen.
  const Screen& Press(const std::string& keys) {
    std::unique_lock lock(mutex_);
    pending_ = host::ParseInputScript(keys);
    explorerTurn_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return explorerTurn_; });
    if (aborted_) throw GalleryError("the boot failed");
    return current_;
  }
  // Boots again and replays the first Steps steps; returns the screen they lead to.
  const Screen& Restart(size_t steps) {
    std::vector<std::vector<host::InputEvent>> first(steps_.begin(), steps_.begin() + std::min(steps, steps_.size()));
    return Restart(std::move(first));
  }
  // Boots again with Steps as the history and replays it.
  const Screen& Restart(std::vector<std::vector<host::InputEvent>> steps) {
    std::unique_lock lock(mutex_);
    if (steps.size() > steps_.size() || !std::equal(steps.begin(), steps.end(), steps_.begin(), SameStep)) ++lineage_;
    steps_ = std::move(steps);
    restartAsked_ = true;
    pending_.clear();
    explorerTurn_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return explorerTurn_; });
    if (aborted_) throw GalleryError("the boot failed");
    ++restarts_;
    return current_;
  }
  size_t Steps() const { return steps_.size(); }
  // Where the walk is in the input history; a restart with another history starts a new lineage.
  struct Mark {
    size_t lineage, steps;
  };
  Mark Here() const { return {lineage_, steps_.size()}; }
  size_t Lineage() const { return lineage_; }
  const std::vector<std::vector<host::InputEvent>>& History() const { return steps_; }
  const Screen& Current() const { return current_; }
  bool Graphics() const { return graphics_; }
  Machine& CurrentMachine() { return *machine_; }
  size_t Restarts() const { return restarts_; }

 private:
  static bool SameStep(const std::vector<host::InputEvent>& a, const std::vector<host::InputEvent>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const host::InputEvent& x, const host::InputEvent& y) {
      return x.kind == y.kind && x.due == y.due && x.key.ScanCode == y.key.ScanCode &&
             x.key.UnicodeChar == y.key.UnicodeChar && x.x == y.x && x.y == y.y && x.pressed == y.pressed;
    });
  }

  void WaitForTurn() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return explorerTurn_; });
  }

  // Firmware side: the firmware waits for input and none is left.
  std::vector<host::InputEvent> Settled() {
    if (replayed_ < steps_.size()) return steps_[replayed_++];
    if (restartAsked_) return {};  // end this boot; the next one replays
    Capture();
    std::unique_lock lock(mutex_);
    explorerTurn_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !explorerTurn_; });
    if (finished_ || restartAsked_) return {};
    steps_.push_back(pending_);
    replayed_ = steps_.size();
    return pending_;
  }

  void Capture() {
    Screen s;
    host::Consoles& consoles = machine_->Consoles();
    s.lines = consoles.ScreenLines();
    s.overflows = consoles.Screen().Overflows();
    consoles.ClearScreenOverflows();
    const host::TextScreen& text = consoles.Screen();
    if (text.CursorVisible())
      s.cursor = "cursor " + std::to_string(text.CursorColumn()) + " " + std::to_string(text.CursorRow());
    if (graphics_) {
      s.pixels = machine_->Graphics().Output().Pixels();
      const host::Resolution size = machine_->Graphics().Output().Current();
      s.width = size.width;
      s.height = size.height;
    }
    s.hash = HashScreen(s);
    current_ = std::move(s);
  }

  MachineSetup setup_;
  bool graphics_;
  Machine* machine_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool explorerTurn_ = false;
  bool finished_ = false;
  bool restartAsked_ = false;
  bool aborted_ = false;
  std::exception_ptr failure_;
  std::vector<std::vector<host::InputEvent>> steps_;  // every step of input since the first boot
  size_t replayed_ = 0;
  std::vector<host::InputEvent> pending_;
  Screen current_;
  size_t restarts_ = 0;
  size_t lineage_ = 0;
};

// What Enter on a stop of a form did, learnt on the text console.
struct Stop {
  enum class Kind { Form, KnownForm, Dialog, Toggle, Reset } kind = Kind::Dialog;
  std::string label;           // the focused line's text
  std::vector<Stop> children;  // Form: the stops of the form it opened
};

struct TabPlan {
  std::string title;
  std::vector<Stop> stops;
};

struct View {
  std::string id;     // tab and stop path, the same in every language
  std::string label;  // where it is, in the walked language
  bool graphics = false;
  std::string file;   // relative to the gallery folder; empty without --out
};

struct Failure {
  std::string language, where, what;
};

const std::string kRule = "\xE2\x94\x80";  // U+2500, the text form's rule

bool IsTextForm(const Screen& s) {
  return s.lines.size() >= 24 && s.lines[1].starts_with(kRule) && s.lines[22].starts_with(kRule) &&
         s.lines[23].find("= Change Items") != std::string::npos;
}

std::string Trim(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string FormRowsOf(const Screen& s);

// The focused line of a text form ("" when none), its runs of blanks made one.
std::string FocusedLine(const Screen& s) {
  for (size_t row = 2; row < 22 && row < s.lines.size(); ++row) {
    if (!s.lines[row].starts_with(">")) continue;
    std::string line;
    for (char c : Trim(s.lines[row].substr(1)))
      if (c != ' ' || line.empty() || line.back() != ' ') line += c;
    return line;
  }
  return "";
}

// Which page of the form and which line has the focus: the same when the focus comes round.
std::string FocusKey(const Screen& s) {
  std::string key;
  for (size_t row = 2; row < 22 && row < s.lines.size(); ++row)
    if (s.lines[row].starts_with(">")) key = std::to_string(row);
  return key + "\n" + FormRowsOf(s);
}

// The form rows without the focus marker: equal for two focus positions of one form page.
std::string FormRowsOf(const Screen& s) {
  std::string rows = s.lines.size() > 0 ? s.lines[0] : "";
  for (size_t row = 2; row < 22 && row < s.lines.size(); ++row)
    rows += "\n" + (s.lines[row].empty() ? std::string() : s.lines[row].substr(1));
  return rows;
}

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t code = c;
    size_t length = 1;
    if (c >= 0xF0) code = c & 0x07, length = 4;
    else if (c >= 0xE0) code = c & 0x0F, length = 3;
    else if (c >= 0xC0) code = c & 0x1F, length = 2;
    for (size_t k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// Where drawing is not allowed on a form screen: the strips around the content frame and
// the scroll column (left of the frame below the back control, right of the scroll column,
// between the header and the frame, and above the bottom band). They must keep the pixels
// of the first screen of the walk.
struct Strip {
  UINT32 left, top, right, bottom;  // right and bottom exclusive
};
constexpr Strip kStrips[] = {
    {90, 168, 116, 654},    // left of the frame
    {907, 112, 1024, 654},  // right of the scroll column
    {90, 112, 907, 168},    // between the header and the frame
    {116, 650, 907, 654},   // between the frame and the bottom band
};

class Gallery {
 public:
  Gallery(const SimOptions& o, std::ostream& err) : options_(o), err_(err) {}

  int Run(std::ostream& out) {
    std::vector<std::string> languages = options_.languages;
    if (languages.empty()) {
      std::stringstream codes(kPlatformLanguages);
      for (std::string code; std::getline(codes, code, ';');) languages.push_back(code);
    }
    LoadAllowList();
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& language : languages) WalkLanguage(language);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!options_.outDir.empty()) WriteIndex(languages);
    size_t graphicsViews = 0;
    for (const auto& [language, views] : views_)
      for (const View& v : views) graphicsViews += v.graphics ? 1 : 0;
    size_t total = 0;
    for (const auto& [language, views] : views_) total += views.size();
    out << "gallery: " << languages.size() << " languages, " << total << " views (" << graphicsViews
        << " graphics, " << total - graphicsViews << " text), " << restarts_ << " boots again after a reset, "
        << static_cast<int>(seconds * 10) / 10.0 << " s\n";
    if (!options_.outDir.empty()) out << "gallery: index page " << (options_.outDir / "index.html").string() << "\n";
    if (!options_.check) return 0;
    for (const Failure& f : failures_) err_ << "gallery: " << f.language << ": " << f.where << ": " << f.what << "\n";
    out << "gallery: " << failures_.size() << " check failures\n";
    return failures_.empty() ? 0 : 1;
  }

 private:
  MachineSetup SetupFor(const std::string& language, bool graphics) {
    SimOptions o = options_;
    o.keyScript.reset();
    o.textMode = !graphics;
    o.language = language;
    MachineSetup setup = BaseMachineSetup(o, fs::path(), err_);
    setup.enterSetup = true;
    setup.frozenTime = true;
    setup.terminal = nullptr;
    setup.wallClock = false;
    setup.window = false;
    setup.framesDir.clear();
    return setup;
  }

  void WalkLanguage(const std::string& language) {
    language_ = language;
    std::vector<TabPlan> plan;
    size_t lefts = 0;
    {
      Session text(SetupFor(language, false), false);
      text.Run([&](Session& s) { WalkText(s, plan, lefts); });
      restarts_ += text.Restarts();
      FlushUntranslated();
      shownText_.clear();
    }
    {
      Session graphics(SetupFor(language, true), true);
      graphics.Run([&](Session& s) { WalkGraphics(s, plan, lefts); });
      restarts_ += graphics.Restarts();
    }
  }

  // ---- The text walk ------------------------------------------------------------------

  void WalkText(Session& s, std::vector<TabPlan>& plan, size_t& lefts) {
    CheckFont(s);
    CheckTranslations(s);
    // To the first tab: Left until the tab row repeats.
    std::set<std::string> rows{s.Current().lines[0]};
    for (int i = 0; i < 16; ++i) {
      ++lefts;
      if (!rows.insert(s.Press("Left").lines[0]).second) break;
    }
    std::set<std::string> tabs;
    for (size_t t = 0; t < 16; ++t) {
      const Screen& at = s.Current();
      if (!tabs.insert(at.lines[0]).second) break;
      TabPlan tab;
      tab.title = TabTitle(at.lines[0]);
      knownForms_.clear();
      WalkTextForm(s, tab.stops, std::to_string(t), tab.title, TabKeys(lefts, t));
      plan.push_back(tab);
      // Back at the tab's first form (a form deeper leaves it with Esc).
      s.Press("Right");
    }
  }

  static std::string TabTitle(const std::string& row) {
    const size_t mark = row.find('>');
    if (mark == std::string::npos) return Trim(row);
    std::string rest = row.substr(mark + 1);
    const size_t gap = rest.find("  ");
    return Trim(gap == std::string::npos ? rest : rest.substr(0, gap));
  }

  // The keys from the start of setup to the first form of tab T.
  static std::string TabKeys(size_t lefts, size_t t) { return Repeat("Left", lefts) + Repeat("Right", t); }
  static std::string Repeat(const std::string& key, size_t n) {
    std::string keys;
    for (size_t i = 0; i < n; ++i) keys += key + " ";
    return keys;
  }

  void WalkTextForm(Session& s, std::vector<Stop>& stops, const std::string& id, const std::string& label,
                    const std::string& prefix) {
    size_t downs = 0;
    Screen cur = s.Current();
    knownForms_.insert(FormRowsOf(cur));
    RecordView(s, cur, id, label);
    std::set<std::string> seen{FocusKey(cur)};
    std::set<std::string> pages{FormRowsOf(cur)};
    for (int guard = 0; guard < 400; ++guard) {
      const Session::Mark mark = s.Here();
      const std::string focused = FocusedLine(cur);
      const Screen& entered = s.Press("Enter");
      if (entered.ended) {
        stops.push_back({Stop::Kind::Reset, focused, {}});
        Restore(s, mark, cur, prefix + Repeat("Down", downs), label);
      } else if (entered.hash != cur.hash) {
        Stop stop;
        stop.label = focused;
        const std::string childId = id + "." + std::to_string(stops.size());
        const std::string childLabel = label + " > " + focused;
        stop.kind = ClassifyText(cur, entered);
        switch (stop.kind) {
          case Stop::Kind::Form:
            if (knownForms_.count(FormRowsOf(entered))) {
              stop.kind = Stop::Kind::KnownForm;
            } else {
              WalkTextForm(s, stop.children, childId, childLabel, prefix + Repeat("Down", downs) + "Enter ");
            }
            Back(s, "Esc", mark, cur, prefix + Repeat("Down", downs), label);
            break;
          case Stop::Kind::Dialog:
            RecordView(s, entered, childId, childLabel);
            Back(s, "Esc", mark, cur, prefix + Repeat("Down", downs), label);
            break;
          default:  // a value toggled in place: toggle it back
            Back(s, "Enter", mark, cur, prefix + Repeat("Down", downs), label);
            break;
        }
        stops.push_back(std::move(stop));
      }
      const Screen next = s.Press("Down");
      if (next.hash == cur.hash || !IsTextForm(next) || !seen.insert(FocusKey(next)).second) break;
      cur = next;
      ++downs;
      // A page of the form not seen yet (it scrolled): a view of its own.
      if (pages.insert(FormRowsOf(cur)).second) RecordView(s, cur, id + "~" + std::to_string(pages.size() - 1), label);
    }
  }

  static Stop::Kind ClassifyText(const Screen& before, const Screen& after) {
    if (!IsTextForm(after) || after.lines[0] != before.lines[0]) return Stop::Kind::Dialog;
    int changed = 0;
    size_t changedRow = 0;
    for (size_t row = 2; row < 22; ++row)
      if (before.lines[row] != after.lines[row]) ++changed, changedRow = row;
    if (changed > 1) return Stop::Kind::Form;
    // One line changed: a check box that flipped, or an editor opened in its line.
    if (changed == 1) {
      std::string flipped = after.lines[changedRow];
      for (const auto& [from, to] : {std::pair{"[X]", "[ ]"}, std::pair{"[ ]", "[X]"}}) {
        const size_t at = flipped.find(from);
        if (at == std::string::npos) continue;
        std::string back = flipped;
        back.replace(at, 3, to);
        if (back == before.lines[changedRow]) return Stop::Kind::Toggle;
      }
    }
    return Stop::Kind::Dialog;
  }

  // Leaves what a stop opened with Keys; when that did not lead back to the form as it was,
  // boots again and goes there by the shortest keys (Here), or else by all keys given so far.
  void Back(Session& s, const std::string& keys, Session::Mark mark, const Screen& form, const std::string& here,
            const std::string& label) {
    const Screen& back = s.Press(keys);
    if (back.hash == form.hash) return;
    Restore(s, mark, form, here, label);
  }

  void Restore(Session& s, Session::Mark mark, const Screen& form, const std::string& here, const std::string& label) {
    const bool sameLineage = mark.lineage == s.Lineage() && mark.steps <= s.Steps();
    std::vector<std::vector<host::InputEvent>> history;
    if (sameLineage) history.assign(s.History().begin(), s.History().begin() + mark.steps);
    std::vector<std::vector<host::InputEvent>> shortest;
    if (!here.empty()) shortest.push_back(host::ParseInputScript(here));
    if (s.Restart(std::move(shortest)).hash == form.hash) return;
    if (!sameLineage) throw GalleryError(language_ + ": the keys to " + label + " no longer lead there");
    Expect(s.Restart(std::move(history)), form, label);
  }

  void Expect(const Screen& got, const Screen& wanted, const std::string& label) {
    if (got.hash != wanted.hash)
      throw GalleryError(language_ + ": replaying the keys to " + label + " did not lead to the same screen");
  }

  // ---- The graphics walk --------------------------------------------------------------

  void WalkGraphics(Session& s, const std::vector<TabPlan>& plan, size_t lefts) {
    reference_ = s.Current();
    for (size_t i = 0; i < lefts; ++i) s.Press("Left");
    for (size_t t = 0; t < plan.size(); ++t) {
      if (t == 0) reference_ = s.Current();
      WalkGraphicsForm(s, plan[t].stops, std::to_string(t), plan[t].title, TabKeys(lefts, t));
      s.Press("Right");
    }
  }

  void WalkGraphicsForm(Session& s, const std::vector<Stop>& stops, const std::string& id, const std::string& label,
                        const std::string& prefix) {
    size_t downs = 0;
    Screen cur = s.Current();
    const Screen top = cur;
    RecordView(s, cur, id, label, true);
    std::set<size_t> seen{cur.hash};
    size_t next = 0;
    for (int guard = 0; guard < 400 && next < stops.size(); ++guard) {
      const Session::Mark mark = s.Here();
      const Stop& stop = stops[next];
      const Screen& entered = s.Press("Enter");
      const std::string childId = id + "." + std::to_string(next);
      const std::string childLabel = label + " > " + stop.label;
      if (entered.ended) {
        ++next;
        Restore(s, mark, cur, prefix + Repeat("Down", downs), label);
      } else if (entered.hash != cur.hash) {
        ++next;
        switch (stop.kind) {
          case Stop::Kind::Form:
            WalkGraphicsForm(s, stop.children, childId, childLabel, prefix + Repeat("Down", downs) + "Enter ");
            Back(s, "Esc", mark, cur, prefix + Repeat("Down", downs), label);
            break;
          case Stop::Kind::Toggle:
            Back(s, "Enter", mark, cur, prefix + Repeat("Down", downs), label);
            break;
          case Stop::Kind::KnownForm:
            Back(s, "Esc", mark, cur, prefix + Repeat("Down", downs), label);
            break;
          default:
            RecordView(s, entered, childId, childLabel, false);
            Back(s, "Esc", mark, cur, prefix + Repeat("Down", downs), label);
            break;
        }
      }
      if (next >= stops.size()) break;
      const Screen down = s.Press("Down");
      if (down.hash == cur.hash || !seen.insert(down.hash).second) break;
      cur = down;
      ++downs;
    }
    // The bottom of the form, when it scrolls.
    for (int guard = 0; guard < 400; ++guard) {
      const Screen down = s.Press("Down");
      if (down.hash == cur.hash || !seen.insert(down.hash).second) break;
      cur = down;
    }
    if (Scrolled(top, s.Current())) RecordView(s, s.Current(), id + "~end", label, true);
  }

  // The scroll column differs: the thumb moved.
  static bool Scrolled(const Screen& a, const Screen& b) {
    if (a.width != b.width || a.height != b.height || a.width < 906 || a.height < 648) return false;
    for (UINT32 y = 185; y < 648; ++y)
      for (UINT32 x = 873; x < 906; ++x) {
        const size_t i = size_t{y} * a.width + x;
        if (a.pixels[i].Blue != b.pixels[i].Blue || a.pixels[i].Red != b.pixels[i].Red) return true;
      }
    return false;
  }

  // ---- Views and checks ---------------------------------------------------------------

  void RecordView(Session& s, const Screen& screen, const std::string& id, const std::string& label,
                  bool formView = false) {
    View v{id, label, s.Graphics(), ""};
    if (!options_.outDir.empty()) {
      const fs::path dir = options_.outDir / language_ / (s.Graphics() ? "graphics" : "text");
      fs::create_directories(dir);
      const std::string name = id + (s.Graphics() ? ".png" : ".txt");
      if (s.Graphics()) {
        host::WritePng(dir / name, screen.pixels, screen.width, screen.height);
      } else {
        std::ofstream file(dir / name);
        for (const std::string& line : screen.lines) file << line << "\n";
      }
      v.file = language_ + "/" + (s.Graphics() ? "graphics/" : "text/") + name;
    }
    views_[language_].push_back(v);
    if (!options_.check) return;
    if (s.Graphics()) {
      if (formView) CheckStrips(screen, label);
      return;
    }
    for (const std::string& row : screen.overflows)
      Fail(label, "a text row wider than 80 columns: \"" + Trim(row) + "\"");
    for (const std::string& line : screen.lines) {
      const std::u16string text = FromUtf8(line);
      if (TextColumns(text.c_str()) > 80) Fail(label, "a text row wider than 80 columns: \"" + Trim(line) + "\"");
      for (char16_t ch : text)
        if (ch > u' ' && !glyphs_.count(ch))
          Fail(label, "no glyph for U+" + Hex(ch) + " in \"" + Trim(line) + "\" (drawn as the missing-glyph box)");
      shownText_[label] += line + "\n";
    }
  }

  void CheckStrips(const Screen& screen, const std::string& label) {
    if (screen.width != reference_.width || screen.height != reference_.height) return;
    for (const Strip& strip : kStrips) {
      for (UINT32 y = strip.top; y < strip.bottom && y < screen.height; ++y) {
        for (UINT32 x = strip.left; x < strip.right && x < screen.width; ++x) {
          const size_t i = size_t{y} * screen.width + x;
          const auto& a = screen.pixels[i];
          const auto& b = reference_.pixels[i];
          if (a.Blue != b.Blue || a.Green != b.Green || a.Red != b.Red) {
            Fail(label, "drawn outside the content frame at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            return;
          }
        }
      }
    }
  }

  // The glyphs of the platform font, as the setup UI finds it.
  void CheckFont(Session& s) {
    glyphs_.clear();
    VOID* found = nullptr;
    EFI_BOOT_SERVICES* bs = s.CurrentMachine().Platform().BootServices();
    if (EFI_ERROR(bs->LocateProtocol(const_cast<EFI_GUID*>(&BITMAP_FONT_PROTOCOL_GUID), nullptr, &found))) {
      Fail("platform", "no bitmap font is installed");
      return;
    }
    const auto* font = static_cast<const BITMAP_FONT_PROTOCOL*>(found);
    for (const auto* g = font->Glyphs; g->Code != 0;
         g = reinterpret_cast<const BITMAP_FONT_GLYPH*>(reinterpret_cast<const UINT8*>(g) + BITMAP_FONT_GLYPH_SIZE(*g))) {
      const CHAR16 code = g->Code;  // glyph records are packed: copy the code out, never bind to it
      glyphs_.insert(code);
    }
  }

  // Strings of every package list in this language: drawn with the font's glyphs, and
  // translated (not the English text) unless on the allow-list.
  void CheckTranslations(Session& s) {
    if (!options_.check) return;
    host::Platform& platform = s.CurrentMachine().Platform();
    for (const host::HiiPackageListInfo& list : host::ListHiiPackageLists(platform)) {
      const auto& langs = list.languages;
      if (std::find(langs.begin(), langs.end(), language_) == langs.end()) continue;
      std::map<EFI_STRING_ID, std::u16string> english;
      if (language_ != "en-US")
        for (auto& [id, text] : host::GetHiiStrings(platform, list.handle, "en-US")) english[id] = text;
      for (const auto& [id, text] : host::GetHiiStrings(platform, list.handle, language_)) {
        const std::string where = "string " + std::to_string(id);
        for (char16_t ch : text)
          if (ch > u' ' && ch != u'\n' && !glyphs_.count(ch)) {
            Fail(where, "no glyph for U+" + Hex(ch) + " in \"" + host::ToUtf8(text) + "\"");
            break;
          }
        auto en = english.find(id);
        if (en == english.end() || en->second != text || !HasWords(text)) continue;
        const std::string utf8 = host::ToUtf8(text);
        if (allowed_.count(utf8) || allowed_.count("[" + language_ + "] " + utf8)) continue;
        untranslated_.push_back({id, host::ToUtf8(text)});
      }
    }
  }

  // A text with a word in it: numbers and units of measure alone are the same everywhere.
  static bool HasWords(const std::u16string& text) {
    static const std::set<std::u16string> kUnits = {u"KB", u"MB", u"GB", u"TB", u"MHz", u"GHz", u"ms"};
    std::u16string word;
    for (size_t i = 0; i <= text.size(); ++i) {
      const char16_t ch = i < text.size() ? text[i] : u' ';
      if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')) {
        word += ch;
        continue;
      }
      if (!word.empty() && !kUnits.count(word)) return true;
      word.clear();
    }
    return false;
  }

  void LoadAllowList() {
    std::ifstream in(VELK_GALLERY_ALLOW_LIST);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      allowed_.insert(line);
    }
  }

  static std::string Hex(char16_t ch) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04X", static_cast<unsigned>(ch));
    return text;
  }

  void Fail(const std::string& where, const std::string& what) { failures_.push_back({language_, where, what}); }

 public:
  // Names the form of each untranslated string by finding it on the text views.
  void FlushUntranslated() {
    for (const auto& [id, text] : untranslated_) {
      std::string form = "on no visited form";
      for (const auto& [label, shown] : shownText_)
        if (shown.find(text) != std::string::npos) {
          form = label;
          break;
        }
      Fail(form + ", string " + std::to_string(id), "identical to en-US: \"" + text + "\"");
    }
    untranslated_.clear();
  }

 private:
  void WriteIndex(const std::vector<std::string>& languages) {
    std::map<std::string, std::map<std::string, const View*>> byId;  // "g:id" -> language -> view
    std::map<std::string, std::string> labels;
    std::vector<std::string> order;
    for (const std::string& language : languages) {
      for (const View& v : views_[language]) {
        const std::string key = (v.graphics ? "graphics " : "text ") + v.id;
        if (!byId.count(key)) order.push_back(key);
        byId[key][language] = &v;
        if (!labels.count(key) || language == "en-US") labels[key] = v.label;
      }
    }
    std::ofstream html(options_.outDir / "index.html");
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Setup gallery</title>\n"
         << "<style>body{font-family:sans-serif}td{vertical-align:top;padding:4px}img{width:256px}"
         << "pre{font-size:7px;line-height:8px;margin:0;background:#ccc}th{position:sticky;top:0;background:#fff}"
         << "</style></head><body>\n<h1>Setup gallery</h1>\n<table>\n<tr><th>view</th>";
    for (const std::string& language : languages) html << "<th>" << language << "</th>";
    html << "</tr>\n";
    for (const std::string& key : order) {
      html << "<tr><td>" << Escape(labels[key]) << "<br><small>" << Escape(key) << "</small></td>";
      for (const std::string& language : languages) {
        html << "<td>";
        auto it = byId[key].find(language);
        if (it != byId[key].end()) {
          const View& v = *it->second;
          if (v.graphics) {
            html << "<a href=\"" << v.file << "\"><img loading=\"lazy\" src=\"" << v.file << "\"></a>";
          } else {
            std::ifstream text(options_.outDir / v.file);
            std::stringstream content;
            content << text.rdbuf();
            html << "<a href=\"" << v.file << "\"><pre>" << Escape(content.str()) << "</pre></a>";
          }
        }
        html << "</td>";
      }
      html << "</tr>\n";
    }
    html << "</table></body></html>\n";
  }

  static std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
      }
    }
    return out;
  }

  const SimOptions& options_;
  std::ostream& err_;
  std::string language_;
  std::map<std::string, std::vector<View>> views_;
  std::map<std::string, std::string> shownText_;  // form label -> the text it showed
  std::vector<Failure> failures_;
  std::vector<std::pair<EFI_STRING_ID, std::string>> untranslated_;
  std::set<std::string> allowed_;
  std::set<char16_t> glyphs_;
  std::set<std::string> knownForms_;
  Screen reference_;
  size_t restarts_ = 0;
};

}  // namespace

int RunGalleryCommand(const SimOptions& options, std::ostream& out, std::ostream& err) {
  if (!options.arguments.empty()) throw UsageError("gallery: unexpected '" + options.arguments[0] + "'");
  Gallery gallery(options, err);
  return gallery.Run(out);
}

}  // namespace sim
