// Camera firmware delivered through velk-sim as the platform's update framework hands it to
// the camera driver: the progress page on the screen and the text console, the states in
// the trace, the new flash in the state directory and the new version the next boot finds;
// and images that are refused leave the flash as it was.
#include <algorithm>
#include <cstring>

#include "platform/host/usb/realtek_controller.h"
#include "platform/host/usb/sunplus_controller.h"
#include "platform/host/usb/update_progress_page.h"
#include "tests/graphics/png_reader.h"
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;
using Bytes = std::vector<UINT8>;

constexpr const char* kPlatformGuid = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351";
constexpr const char* kFrontRealtek = R"({"family": "realtek", "version": 261})";
constexpr const char* kRearSunplus = R"({"family": "sunplus", "location": "rear", "port": 2, "version": 256})";

class VelkSimCamera : public VelkSimRunner {
 protected:
  // Writes the platform description with these cameras; its path.
  std::string Config(const std::string& cameras) {
    const fs::path file = work_ / "platform.json";
    std::ofstream(file) << R"({"cameras": [)" << cameras << "]}";
    return file.string();
  }
  std::string File(const std::string& name, const Bytes& bytes) {
    const fs::path file = work_ / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file.string();
  }
  std::string State() const { return (work_ / "state").string(); }
  RunResult Boot(const std::string& config, const std::vector<std::string>& updates) {
    std::vector<std::string> args = {"--state", State(), "--config", config, "--trace", (work_ / "trace.txt").string(),
                                     "boot", "--screenshot", (work_ / "shot.png").string()};
    for (const std::string& update : updates) args.insert(args.end(), {"--camera-update", update});
    fs::remove(work_ / "trace.txt");  // a run refused before it boots writes none
    return Run(args);
  }
  Bytes Flash(const std::string& camera) const {
    const std::string text = ReadFile(work_ / "state" / "cameras" / (camera + ".bin"));
    return Bytes(text.begin(), text.end());
  }
  // "CameraInfo" as the camera driver wrote it, in hex.
  std::string CameraInfo() {
    RunResult r = Run({"--state", State(), "vars", "get", "CameraInfo", "--guid", kPlatformGuid});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.LastLine();
  }
  std::string Trace() const { return ReadFile(work_ / "trace.txt"); }
  // The setup page with the camera versions (Main, System Information, its advanced page,
  // four pages down), after a boot that discovers the cameras.
  RgbImage CameraPage(const std::string& state, const std::string& config) {
    const fs::path shot = work_ / "camera-page.png";
    fs::remove(shot);
    EXPECT_EQ(Run({"--state", state, "--config", config, "boot"}).status, 0);
    RunResult r = Run({"--state", state, "--config", config, "boot", "--setup", "--screenshot", shot.string(), "--keys",
                       "wait 1s Left wait 1s Enter wait 1s End Enter wait 1s PgDn wait 1s PgDn wait 1s PgDn wait 1s "
                       "PgDn wait 1s"});
    EXPECT_EQ(r.status, 3) << "the script ends inside setup" << r.err;
    return ReadRgbPng(shot);
  }
};

bool StartsWith(const Bytes& flash, const Bytes& image) {
  return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

TEST_F(VelkSimCamera, BothFamiliesTakeTheirImagesAndTheNextRunFindsTheNewVersions) {
  const std::string config = Config(std::string(kFrontRealtek) + ", " + kRearSunplus);
  const Bytes realtek = host::MakeRealtekImage(0x0106, Bytes(1000, 0x3C));
  const Bytes sunplus = host::MakeSunplusImage(0x1BCF, 0x2C99, 0x0200);
  RunResult r = Boot(config, {"realtek:0x0106:" + File("front.bin", realtek), "sunplus:0x0200:" + File("rear.bin", sunplus)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("camera update realtek 0x0106: 1 camera(s) updated; flash of the front camera rewritten"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("camera update sunplus 0x0200: 1 camera(s) updated; flash of the rear camera rewritten"),
            std::string::npos) << r.out;

  // The framework's states, in order, for both devices.
  const std::string trace = Trace();
  size_t at = 0;
  for (const char* line : {"register-device REALTEK_IMAGE1 \"Front Camera Controller\" vendor \"Realtek\"",
                           "register-device SUNPLUS_IMAGE1 \"Rear Camera Controller\" vendor \"Sunplus\"",
                           "set-update-state REALTEK_IMAGE1 version=0x106 state=1 (started) value=0x14010000",
                           "show-progress 100% 0105 -> 0106", "set-update-state REALTEK_IMAGE1 version=0x106 state=0 (done)",
                           "set-update-state SUNPLUS_IMAGE1 version=0x200 state=1 (started)", "show-progress 98% 0100 -> 0200",
                           "show-progress 100% 0100 -> 0200", "set-update-state SUNPLUS_IMAGE1 version=0x200 state=0 (done)"}) {
    at = trace.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing in order: " << line << "\n" << trace;
  }

  // The progress page of the last update, on the text console and on the graphics output.
  EXPECT_NE(r.out.find("  Firmware Update\n  Camera Controller Firmware\n  Current version: 0100\n  New version: 0200\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[" + std::string(50, '#') + "] 100%"), std::string::npos) << r.out;
  const RgbImage shot = ReadRgbPng(work_ / "shot.png");
  const host::UpdateBarBox bar = host::UpdateProgressBarBox(shot.width, shot.height);
  auto pixel = [&](UINT32 x, UINT32 y) { return &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3]; };
  for (UINT32 x = bar.x; x < bar.x + bar.width; ++x) {
    const uint8_t* p = pixel(x, bar.y + bar.height / 2);
    ASSERT_TRUE(p[0] < 0x60 && p[1] > 0xA0 && p[2] < 0x60) << "the bar is full at x " << x;
  }
  size_t textPixels = 0;  // the lines above the bar, in white
  for (UINT32 y = bar.y - 150; y < bar.y; ++y)
    for (UINT32 x = bar.x; x < bar.x + bar.width; ++x) textPixels += pixel(x, y)[0] > 0xE0 && pixel(x, y)[2] > 0xE0;
  EXPECT_GT(textPixels, 500u);

  // The flash as programmed (the second family's code for its flash chip written into the
  // copy), kept in the state.
  Bytes programmed = sunplus;
  programmed[0x501F] = 0x04;
  EXPECT_TRUE(StartsWith(Flash("front"), realtek));
  EXPECT_TRUE(StartsWith(Flash("rear"), programmed));

  // The next run starts the controllers from that flash: discovery records the new versions.
  ASSERT_EQ(Boot(config, {}).status, 0);
  EXPECT_EQ(CameraInfo().substr(0, 40), "0120060100001a2e3058" "022100020000cf1b992c");
  EXPECT_EQ(Trace().find("show-progress"), std::string::npos) << "nothing is delivered without the option";

  // Setup shows both new versions under "Camera Controller Firmware" of the advanced system
  // information: the page is the one a machine whose cameras came with these versions shows,
  // and not the one before the update.
  const RgbImage updated = CameraPage(State(), config);
  const RgbImage factory = CameraPage((work_ / "factory").string(), Config(std::string(kFrontRealtek) + ", " + kRearSunplus));
  const RgbImage reference = CameraPage(
      (work_ / "reference").string(),
      Config(R"({"family": "realtek", "version": 262}, {"family": "sunplus", "location": "rear", "port": 2, "version": 512})"));
  EXPECT_TRUE(updated.rgb == reference.rgb) << "\"Front Camera : 0106\" and \"Rear Camera : 0200\"";
  EXPECT_FALSE(updated.rgb == factory.rgb);
}

TEST_F(VelkSimCamera, RefusedImagesLeaveTheFlashAsItWas) {
  const std::string config = Config(kFrontRealtek);
  ASSERT_EQ(Boot(config, {"realtek:0x0106:" + File("good.bin", host::MakeRealtekImage(0x0106, Bytes(500, 7)))}).status, 0);
  const Bytes flash = Flash("front");
  Bytes corrupt = host::MakeRealtekImage(0x0107, Bytes(500, 8));
  corrupt.back() ^= 0xFF;
  const Bytes otherFamily = host::MakeSunplusImage(0x1BCF, 0x2C99, 0x0107);
  struct Case {
    const char* name;
    std::string argument;
    const char* message;
  };
  const Case cases[] = {
      {"MissingFile", "realtek:0x0107:" + (work_ / "absent.bin").string(), "absent.bin does not exist"},
      {"EmptyFile", "realtek:0x0107:" + File("empty.bin", {}), "empty.bin is empty"},
      {"UnknownFamily", "webcam:0x0107:" + File("x.bin", corrupt), "the family is \"realtek\" or \"sunplus\""},
      {"NoCameraOfTheFamily", "sunplus:0x0107:" + File("other.bin", otherFamily),
       "no sunplus camera is registered with the update framework; nothing delivered"},
      {"ImageOfTheOtherFamily", "realtek:0x0107:" + File("other.bin", otherFamily),
       "no camera completed the update (the camera driver set no \"done\" state); flash unchanged"},
      {"CorruptImage", "realtek:0x0107:" + File("corrupt.bin", corrupt),
       "no camera completed the update (the camera driver set no \"done\" state); flash unchanged"},
  };
  for (const Case& c : cases) {
    RunResult r = Boot(config, {c.argument});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(Flash("front"), flash) << c.name;
    EXPECT_EQ(Trace().find("show-progress"), std::string::npos) << c.name << ": no progress for a refused image";
  }
  ASSERT_EQ(Boot(config, {}).status, 0);
  EXPECT_EQ(CameraInfo().substr(0, 20), "0120060100001a2e3058") << "the camera still runs the good image";
}

TEST_F(VelkSimCamera, AnImageOfTheRunningVersionShowsTheProgressAndWritesNothing) {
  const std::string config = Config(kRearSunplus);
  const std::string image = File("same.bin", host::MakeSunplusImage(0x1BCF, 0x2C99, 0x0100));
  const fs::path frames = work_ / "frames";
  RunResult r = Run({"--state", State(), "--config", config, "--trace", (work_ / "trace.txt").string(), "boot",
                     "--frames", frames.string(), "--camera-update", "sunplus:0x0100:" + image});
  ASSERT_EQ(r.status, 0) << r.err;
  // 250 ms in, the page shows 50 %: the bar's left half filled, its right half empty.
  const RgbImage half = ReadRgbPng(frames / "frame-000002-000000250ms.png");
  const host::UpdateBarBox bar = host::UpdateProgressBarBox(half.width, half.height);
  auto green = [&](UINT32 x) {
    const uint8_t* p = &half.rgb[(static_cast<size_t>(bar.y + bar.height / 2) * half.width + x) * 3];
    return p[0] < 0x60 && p[1] > 0xA0 && p[2] < 0x60;
  };
  EXPECT_TRUE(green(bar.x + 2) && green(bar.x + bar.width / 2 - 2));
  EXPECT_FALSE(green(bar.x + bar.width / 2 + 2) || green(bar.x + bar.width - 2));
  EXPECT_NE(r.out.find("camera update sunplus 0x0100: done, nothing written (the camera already runs this version)"),
            std::string::npos) << r.out;
  const std::string trace = Trace();
  EXPECT_NE(trace.find("show-progress 50% 0100 -> 0100"), std::string::npos) << trace;
  EXPECT_NE(trace.find("show-progress 100% 0100 -> 0100"), std::string::npos) << trace;
  EXPECT_FALSE(fs::exists(work_ / "state" / "cameras" / "rear.bin")) << "an untouched flash is not stored";
}

TEST_F(VelkSimCamera, TheBootAfterTheResetRunsTheNewFirmware) {
  // Setup is entered and left with a reset; the second boot of the run rediscovers the camera.
  const std::string image = File("new.bin", host::MakeRealtekImage(0x0106, Bytes(700, 1)));
  RunResult r = Run({"--state", State(), "--config", Config(kFrontRealtek), "--trace", (work_ / "trace.txt").string(),
                     "boot", "--setup", "--reboots", "1", "--keys", "wait 3s Esc wait 1s Up Up Enter",
                     "--camera-update", "realtek:0x0106:" + image});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.LastLine(), "No bootable option was found.");
  const std::string second = ReadFile(work_ / "trace.txt.2");
  EXPECT_EQ(second.find("show-progress"), std::string::npos) << "delivered in the first boot only";
  EXPECT_NE(second.find("set-variable CameraInfo PLATFORM_VARIABLE attrs=7 size=24"), std::string::npos) << second;
  EXPECT_EQ(CameraInfo().substr(0, 20), "0120060100001a2e3058");
}

TEST_F(VelkSimCamera, AFlashFileOfTheWrongSizeIsRefusedAndKept) {
  fs::create_directories(work_ / "state" / "cameras");
  const Bytes damaged(10, 0xAB);
  File("state/cameras/front.bin", damaged);
  RunResult r = Boot(Config(kFrontRealtek), {});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("front.bin: holds 10 bytes, the front camera's flash has 65536"), std::string::npos) << r.err;
  EXPECT_EQ(Flash("front"), damaged);
}

}  // namespace
