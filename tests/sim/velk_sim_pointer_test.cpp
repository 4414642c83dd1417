// The mouse in setup as velk-sim drives it with scripted pointer items: positions are screen
// pixels whatever the setup did with its pointer, one pointer is shared by the setup screen,
// its pop-ups, help balloons and dialogs, and a run whose script ends while any of them waits
// for input ends promptly.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/graphics/png_reader.h"
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

constexpr uint32_t kPointerWidth = 12;
constexpr uint32_t kPointerHeight = 24;

// Into Advanced > Boot Options, whose first question is a number and whose fifth line,
// "USB Storage Boot", a drop-down with its box at (419..512, 283..300).
constexpr const char* kBootOptions = "wait 1s Right Down Enter wait 500ms ";

struct Point {
  uint32_t x, y;
};

std::string At(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

class VelkSimPointer : public VelkSimRunner {
 protected:
  struct Shot {
    RunResult run;
    RgbImage image;
    size_t traceLines = 0;
    double seconds = 0;
  };
  // One setup run with the script; a run that does not end is stopped after two minutes.
  Shot Setup(const std::string& script, const std::string& name) {
    const fs::path png = work_ / (name + ".png");
    const fs::path trace = work_ / (name + ".trace");
    std::string command = "timeout 120 " + Quote((build_ / "sim" / "velk-sim").string());
    for (const std::string& a : {std::string("--trace"), trace.string(), std::string("boot"), std::string("--setup"),
                                 std::string("--keys"), script, std::string("--screenshot"), png.string()})
      command += " " + Quote(a);
    Shot shot;
    const auto start = std::chrono::steady_clock::now();
    shot.run = Shell(command, work_);
    shot.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (fs::exists(png)) shot.image = ReadRgbPng(png);
    const std::string text = ReadFile(trace);
    shot.traceLines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return shot;
  }

  // Pixels that differ between two shots, leaving out the pointer rectangles at `skip`.
  static size_t Differences(const RgbImage& a, const RgbImage& b, std::initializer_list<Point> skip = {}) {
    if (a.width != b.width || a.height != b.height) return SIZE_MAX;
    size_t count = 0;
    for (uint32_t y = 0; y < a.height; ++y) {
      for (uint32_t x = 0; x < a.width; ++x) {
        const bool skipped = std::any_of(skip.begin(), skip.end(), [&](Point p) {
          return x >= p.x && x < p.x + kPointerWidth && y >= p.y && y < p.y + kPointerHeight;
        });
        const size_t i = (size_t{y} * a.width + x) * 3;
        if (!skipped && !std::equal(&a.rgb[i], &a.rgb[i] + 3, &b.rgb[i])) ++count;
      }
    }
    return count;
  }
  // Pixels of the pointer rectangle at `p` that differ between two shots.
  static size_t DifferencesAt(const RgbImage& a, const RgbImage& b, Point p) {
    size_t count = 0;
    for (uint32_t y = p.y; y < p.y + kPointerHeight && y < a.height; ++y)
      for (uint32_t x = p.x; x < p.x + kPointerWidth && x < a.width; ++x) {
        const size_t i = (size_t{y} * a.width + x) * 3;
        if (!std::equal(&a.rgb[i], &a.rgb[i] + 3, &b.rgb[i])) ++count;
      }
    return count;
  }
};

TEST_F(VelkSimPointer, AClickedDropDownTakesTheBarFromTheQuestionThatHadIt) {
  // "Start-up Menu Hint Time" (row 220) has the focus when the form opens; a click on
  // "USB Storage Boot"'s box opens its pop-up over a screen where only that line is selected.
  const Shot open = Setup(std::string(kBootOptions) + "click 465 291 wait 500ms", "open");
  ASSERT_EQ(open.run.status, 3) << open.run.err;
  auto blue = [&](uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * open.image.width + x) * 3;
    return open.image.rgb[i] < 64 && open.image.rgb[i + 2] > 160;
  };
  EXPECT_TRUE(blue(700, 297)) << "the clicked question has the bar";
  EXPECT_FALSE(blue(700, 220)) << "the question that had the focus lost it";
}

TEST_F(VelkSimPointer, AClickAtAPixelHitsWhatIsDrawnThere) {
  // The "Advanced" tab is drawn around (315, 89); the setup's pointer starts at the centre.
  const Shot clicked = Setup("wait 1s click 315 89 wait 1s", "clicked");
  const Shot keyed = Setup("wait 1s Right wait 1s", "keyed");
  ASSERT_EQ(clicked.run.status, 3) << clicked.run.err;
  ASSERT_EQ(keyed.run.status, 3) << keyed.run.err;
  EXPECT_EQ(Differences(clicked.image, keyed.image, {{315, 89}}), 0u) << "the click opened the Advanced tab, as Right does";
}

TEST_F(VelkSimPointer, ARunEndsWhenItsScriptEndsInsideAnEditorAPopUpOrAHelpBalloon) {
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"number editor", std::string(kBootOptions) + "Enter wait 500ms"},
      {"drop-down", std::string(kBootOptions) + "click 465 291 wait 500ms"},
      {"general help", "wait 1s F1 wait 500ms"},
      {"statement help", "wait 1s click 423 196 wait 500ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shot shot = Setup(c.script, "run");
    EXPECT_EQ(shot.run.status, 3) << shot.run.err;
    EXPECT_NE(shot.run.err.find("ran out while the firmware waited for input"), std::string::npos) << shot.run.err;
    EXPECT_EQ(shot.image.width, 1024u) << "the screenshot is written";
    // Waiting on after the script would poll the pointer hundreds of thousands of times.
    EXPECT_LT(shot.traceLines, 20000u);
    EXPECT_LT(shot.seconds, 60.0);
  }
}

TEST_F(VelkSimPointer, ThePointerGoesOnFromWhereItWasMovedInAPopUp) {
  // The drop-down opens with a click on its box; the pointer moves while it is open, Esc
  // closes it, and the setup screen moves the pointer on by (40, 40).
  const Point inPopUp = {950, 400}, elsewhere = {60, 600};
  auto script = [](Point p) {
    return std::string(kBootOptions) + "click 465 291 wait 500ms move " + At(p) +
           " wait 300ms Esc wait 300ms rmove 40 40 wait 500ms";
  };
  const Shot moved = Setup(script(inPopUp), "moved");
  const Shot reference = Setup(script(elsewhere), "reference");
  ASSERT_EQ(moved.run.status, 3) << moved.run.err;
  ASSERT_EQ(reference.run.status, 3) << reference.run.err;
  const Point after = {inPopUp.x + 40, inPopUp.y + 40}, afterElsewhere = {elsewhere.x + 40, elsewhere.y + 40};
  EXPECT_GT(DifferencesAt(moved.image, reference.image, after), 20u) << "the pointer is drawn where it went on to";
  EXPECT_EQ(DifferencesAt(moved.image, reference.image, inPopUp), 0u) << "no pointer is left where it was in the pop-up";
  // Neither near the click that opened the pop-up nor anywhere else.
  EXPECT_EQ(Differences(moved.image, reference.image, {after, afterElsewhere}), 0u);
}

TEST_F(VelkSimPointer, TheExitQuestionKeepsThePointerWhereItWas) {
  const Point before = {700, 560}, elsewhere = {400, 600};
  auto script = [](Point p) { return "wait 1s move " + At(p) + " wait 500ms Esc wait 500ms rmove 5 5 wait 500ms"; };
  const Shot asked = Setup(script(before), "asked");
  const Shot reference = Setup(script(elsewhere), "reference");
  ASSERT_EQ(asked.run.status, 3) << asked.run.err;
  const Point moved = {before.x + 5, before.y + 5}, movedElsewhere = {elsewhere.x + 5, elsewhere.y + 5};
  EXPECT_GT(DifferencesAt(asked.image, reference.image, moved), 20u) << "the dialog moved the pointer on from there";
  EXPECT_EQ(Differences(asked.image, reference.image, {moved, movedElsewhere}), 0u) << "and shows it nowhere else";
}

TEST_F(VelkSimPointer, MovingOverTheGeneralHelpLeavesTheBalloonAndTheDarkenedScreenAsTheyAre) {
  // The balloon stands at rows 336 to 432; its Close button at columns 468 to 555.
  const Point last = {700, 360}, still = {100, 700};
  const Shot moved = Setup("wait 1s F1 wait 500ms move 300 380 wait 200ms move " + At(last) + " wait 500ms", "moved");
  const Shot reference = Setup("wait 1s F1 wait 500ms move " + At(still) + " wait 500ms", "reference");
  ASSERT_EQ(moved.run.status, 3) << moved.run.err;
  ASSERT_EQ(reference.run.status, 3) << reference.run.err;
  EXPECT_GT(DifferencesAt(moved.image, reference.image, last), 20u) << "the pointer is drawn over the balloon";
  EXPECT_EQ(Differences(moved.image, reference.image, {last, still}), 0u);
}

}  // namespace
