// A whole recovery as velk-sim runs it with the product drivers: the operating system asked
// for one, the signed agent lies on the local "RK_AED" volume, on the embedded recovery
// device or on an HTTP server, and the recovery driver verifies it, puts it on the RAM disk,
// boots it and resets the machine. The saved RAM disk is then read with the real disk tools.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tests/graphics/png_reader.h"
#include "tests/sim/http_directory_server.h"
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

constexpr const char* kPlatformGuid = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351";
constexpr const char* kRecoveryStatusGuid = "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0";
constexpr const char* kRecoveryInfoLogGuid = "EC8FEB88-B1D1-4F0F-AB9F-86CDB53EA445";
constexpr const char* kAgentProbeGuid = "5F0E47A1-2B1C-4D3E-9A61-0C7B3E528144";
// Written before signing and compared with what is read from the RAM disk at the end, so it must
// match byte for byte, newline included.
constexpr const char* kAgentConfig = "agent configuration\n";

// The text-console stream of a --text run as plain text: escape sequences become one space.
std::string ScreenText(const std::string& out) {
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\033') {
      text += out[i];
      continue;
    }
    while (i + 1 < out.size() && !std::isalpha(static_cast<unsigned char>(out[i + 1]))) ++i;
    ++i;
    if (text.empty() || text.back() != ' ') text += ' ';
  }
  return text;
}
// The progress source line shown last before `fileLine` first appeared.
std::string SourceLineBefore(const std::string& screen, const std::string& fileLine) {
  const size_t file = screen.find(fileLine);
  if (file == std::string::npos) return "(no " + fileLine + ")";
  const size_t source = screen.rfind("Recovery Software from ", file);
  if (source == std::string::npos) return "(no source line)";
  const size_t start = screen.rfind(' ', screen.rfind(' ', source - 1) - 1) + 1;
  return screen.substr(start, screen.find("  ", source) - start);
}

class VelkSimRecovery : public VelkSimRunner {
 protected:
  void SetUp() override {
    VelkSimRunner::SetUp();
    content_ = work_ / "content";
    fs::create_directories(content_ / "efi" / "boot");
    fs::create_directories(content_ / "agent");
    // A test driver stands in for the agent at the path from which the recovery starts it. It
    // writes ProbeLoadOptions when it runs, and the tests look for that in the trace.
    fs::copy_file(build_ / "test-drivers" / "RecoveryAgentProbe.so", content_ / "efi" / "boot" / "bootx64.efi");
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before it is signed.
    std::ofstream(content_ / "agent" / "agent.cfg") << kAgentConfig;
    // Signing comes after all content is in place, and leaves recovery.mft and recovery.sig in the
    // folder for MakeLocalVolume to copy.
    ASSERT_EQ(Sign("sign " + Quote(content_.string()) + " " + Quote(Key()) + " 7").status, 0);
    ASSERT_EQ(Sign("pubkey " + Quote(Key()) + " " + Quote((work_ / "key.bin").string())).status, 0);
    // The image and key are named without a folder and lie beside this description. The image does
    // not exist yet, which does no harm because the variable commands below do not read the
    // description.
    std::ofstream(work_ / "platform.json") << R"({
      "volumes": [{"image": "rk_aed.img", "pci": {"device": 23, "function": 0}}],
      "recovery": {"agentSource": {"signingKey": "key.bin"},
                   "imageSource": {"imageSourceUrl": "https://images.example/os/", "userName": "agent"},
                   "configFlags": "0C00000000000000", "triggerFlags": "0000000000000000"}})";
    // The recovery policy is on, without the network; the operating system asks for a recovery.
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "VelkCpr", "--guid", kPlatformGuid, "--hex", "01000000"}).status, 0);
    // Both variables go into the state directory that Boot passes later, which is how the
    // simulated firmware gets to see them.
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "OsRecoveryNeeded", "--guid", kRecoveryStatusGuid, "--hex", "01"})
                  .status,
              0);
  }

  std::string Key() const { return (build_ / "test-keys" / "recovery_signing_key.pem").string(); }
  std::string State() const { return (work_ / "state").string(); }
  // The arguments are shell text, passed on unquoted, so callers quote each path themselves.
  RunResult Sign(const std::string& args) {
    return Shell(Quote((build_ / "tools" / "sign" / "velk-sign").string()) + " " + args, work_);
  }
  RunResult Tool(const std::string& command) { return Shell(command, work_); }

  // A FAT volume labelled `label` with the content as it stands now (none when !filled).
  void MakeVolume(const std::string& name, const std::string& label, bool filled = true) {
    const std::string image = (work_ / name).string();
    fs::remove(image);
    ASSERT_EQ(Tool("mkfs.fat -C -n " + label + " " + Quote(image) + " 65536").status, 0);
    if (!filled) return;
    ASSERT_EQ(Tool("mcopy -s -i " + Quote(image) + " " + Quote((content_ / "agent").string()) + " " +
                   Quote((content_ / "efi").string()) + " " + Quote((content_ / "recovery.mft").string()) + " " +
                   Quote((content_ / "recovery.sig").string()) + " ::")
                  .status,
              0);
  }
  // The "RK_AED" volume with the content as it stands now.
  void MakeLocalVolume() { MakeVolume("rk_aed.img", "RK_AED"); }
  void Describe(const std::string& json) { std::ofstream(work_ / "platform.json") << json; }
  // What the recovery policy allows: byte 1 of "VelkCpr" lets it use the network.
  void AllowNetwork() {
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "VelkCpr", "--guid", kPlatformGuid, "--hex", "01010000"}).status, 0);
  }
  // The one partition of the saved RAM disk is a clean FAT32 volume holding the files as signed.
  void ExpectRamDiskHoldsTheContent(const std::string& ram) {
    RunResult info = Tool("sgdisk -i 1 " + Quote(ram));
    ASSERT_EQ(info.status, 0) << info.err;
    const size_t first = info.out.find("First sector: ");
    const size_t last = info.out.find("Last sector: ");
    ASSERT_TRUE(first != std::string::npos && last != std::string::npos) << info.out;
    const unsigned long long start = std::stoull(info.out.substr(first + 14));
    const unsigned long long end = std::stoull(info.out.substr(last + 13));
    const std::string fat = (work_ / "os_boot.img").string();
    ASSERT_EQ(Tool("dd if=" + Quote(ram) + " of=" + Quote(fat) + " bs=512 conv=sparse status=none skip=" +
                   std::to_string(start) + " count=" + std::to_string(end - start + 1))
                  .status,
              0);
    EXPECT_EQ(Tool("fsck.fat -n " + Quote(fat)).status, 0);
    ExpectVolumeHoldsTheContent(fat);
  }
  void ExpectVolumeHoldsTheContent(const std::string& image) {
    RunResult config = Tool("mtype -i " + Quote(image) + " ::/agent/agent.cfg");
    EXPECT_EQ(config.out, kAgentConfig) << image;
    const std::string agent = (work_ / "agent-copy").string();
    fs::remove(agent);
    ASSERT_EQ(Tool("mcopy -n -i " + Quote(image) + " ::/efi/boot/bootx64.efi " + Quote(agent)).status, 0) << image;
    EXPECT_EQ(Tool("cmp " + Quote(agent) + " " + Quote((content_ / "efi" / "boot" / "bootx64.efi").string())).status, 0);
    EXPECT_EQ(Tool("mtype -i " + Quote(image) + " ::/recovery.mft").out, ReadFile(content_ / "recovery.mft")) << image;
  }
  // The agent was booted from the RAM disk and the machine reset after it.
  void ExpectAgentBooted(const RunResult& r) {
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.LastLine(), "reset: cold");
    const std::string trace = Trace();
    EXPECT_NE(trace.find("start-image \\efi\\boot\\bootx64.efi"), std::string::npos) << trace;
    EXPECT_NE(trace.find("set-variable ProbeLoadOptions"), std::string::npos) << "the agent ran";
    EXPECT_NE(trace.find("boot-logo cleared", trace.find("set-variable ProbeLoadOptions")), std::string::npos)
        << "the logo is forgotten after the agent returned";
  }

  RunResult Boot(const std::vector<std::string>& extra = {}) { return BootWithKeys("wait 5s", extra); }
  RunResult BootWithKeys(const std::string& keys, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--state", State(), "--config", (work_ / "platform.json").string(),
                                     "--trace", (work_ / "trace.txt").string(), "boot", "--keys", keys};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::string Trace() const { return ReadFile(work_ / "trace.txt"); }
  // The value of a variable in the machine's state as hex, "" when there is none.
  std::string Var(const std::string& name, const std::string& guid) {
    RunResult r = Run({"--state", State(), "vars", "get", name, "--guid", guid});
    if (r.status != 0) return "";
    return r.LastLine();
  }
  // The firmware keeps the information log only when it exists: an empty one of 48 bytes.
  void CreateInfoLog() {
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "OsRecoveryInfoLog", "--guid", kRecoveryInfoLogGuid, "--hex",
                   std::string(96, '0')})
                  .status,
              0);
  }
  // The log after a run with one candidate of agent version 7 from `source` (0 network,
  // 3 the local volume), the refreshed flag and the last error code.
  static std::string InfoLog(const char* source, bool refreshed, const char* error) {
    return std::string("01") + "0700" + source + "000000" + std::string(66, '0') + (refreshed ? "01" : "00") + "000000" +
           error + "000000";
  }
  static std::string Hex(const std::string& text) {
    std::string hex;
    char byte[3];
    for (unsigned char c : text) {
      std::snprintf(byte, sizeof(byte), "%02x", c);
      hex += byte;
    }
    return hex;
  }

  // The description of a machine with the `network` member, the content at `url`, the
  // configuration flags (default: three attempts without a retry delay) and `more` members.
  void DescribeNetwork(const std::string& url, const std::string& network,
                       const std::string& configFlags = "0030000000000000", const std::string& more = "") {
    Describe(R"({"network": )" + network + R"(,
      "recovery": {"agentSource": {"signingKey": "key.bin", "imageSourceUrl": ")" + url + R"(",
                                   "userName": "rec", "password": "s3cret"},
                   "imageSource": {"imageSourceUrl": "https://images.example/os/"},
                   "configFlags": ")" + configFlags + R"(", "triggerFlags": "0000000000000000"})" + more + "}");
  }
  // One wired interface whose DHCP lease is ready, its link as given.
  static std::string WiredNetwork(const std::string& link) {
    return R"({"interfaces": [{"kind": "wired", "mac": "02:00:00:00:00:10", "link": )" + link + ", " + kLease + "}]}";
  }
  static constexpr const char* kLease =
      R"("dhcp": {"address": "10.0.2.15", "mask": "255.255.255.0", "gateway": "10.0.2.2", "dns": ["10.0.2.3"]})";

  // The tree that is signed and then copied to the volume; the tests also compare the RAM disk
  // against it.
  fs::path content_;
};

TEST_F(VelkSimRecovery, RecoversFromTheLocalVolumeOntoTheRamDiskAndBootsTheAgent) {
  MakeLocalVolume();
  const std::string ram = (work_ / "ram.img").string();
  RunResult r = Boot({"--save-ramdisk", ram});
  ExpectAgentBooted(r);
  const std::string trace = Trace();
  EXPECT_NE(trace.find("set-variable OsRecoveryOSImageSrc"), std::string::npos) << "the agent's settings were handed on";
  EXPECT_EQ(trace.find("local-recovery"), std::string::npos) << "no fallback after a good recovery";
  ExpectRamDiskHoldsTheContent(ram);
}

TEST_F(VelkSimRecovery, ARecoveryOfManyFilesRunsToItsEndWithoutAnyScript) {
  // The driver looks for a key between files; a copy of many files is work, not a wait.
  for (int i = 0; i < 300; ++i) {
    std::ofstream part(content_ / "agent" / ("part" + std::to_string(i) + ".bin"), std::ios::binary);
    part << std::string(2048, static_cast<char>('a' + i % 26));
  }
  ASSERT_EQ(Sign("sign " + Quote(content_.string()) + " " + Quote(Key()) + " 7").status, 0);
  MakeLocalVolume();
  const std::string ram = (work_ / "ram.img").string();
  RunResult r = Run({"--state", State(), "--config", (work_ / "platform.json").string(), "--trace",
                     (work_ / "trace.txt").string(), "boot", "--save-ramdisk", ram});
  ExpectAgentBooted(r);
  ExpectRamDiskHoldsTheContent(ram);
  const std::string fat = (work_ / "os_boot.img").string();
  EXPECT_EQ(Tool("mtype -i " + Quote(fat) + " ::/agent/part299.bin").out, std::string(2048, 'a' + 299 % 26));
}

TEST_F(VelkSimRecovery, AFileChangedAfterSigningIsNeverBootedAndTheLocalServiceTakesOver) {
  // Overwrites the file after SetUp has signed the tree, and before the image is made, so the
  // volume carries the old signature with new contents.
  std::ofstream(content_ / "agent" / "agent.cfg") << "tampered after signing\n";
  MakeLocalVolume();
  RunResult r = Boot();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A good recovery ends with this same line, so only the trace can tell the two outcomes apart.
  EXPECT_EQ(r.LastLine(), "reset: cold");
  const std::string trace = Trace();
  EXPECT_EQ(trace.find("start-image \\efi\\boot\\bootx64.efi"), std::string::npos) << trace;
  EXPECT_NE(trace.find("local-recovery trigger 3"), std::string::npos) << trace;
}

// Three attempts without a retry delay (configuration flags byte 1 = 0x30); no wireless, no
// embedded or local preference: the run ends up at the network source.
TEST_F(VelkSimRecovery, RecoversOverHttpThroughTheDescribedInterface) {
  AllowNetwork();
  HttpDirectoryServer server(work_, work_ / "http.log");
  ASSERT_TRUE(server.Running()) << server.Log();
  DescribeNetwork(server.Url("/content/"), WiredNetwork(R"("up")"));
  const std::string ram = (work_ / "ram.img").string();
  RunResult r = Boot({"--save-ramdisk", ram});
  ExpectAgentBooted(r);

  const std::string trace = Trace();
  EXPECT_NE(trace.find("ip4 eth0: policy dhcp"), std::string::npos) << trace;
  const std::string base = "download http://rec:***@" + server.Url("/content/").substr(7);
  EXPECT_NE(trace.find(base + "recovery.mft"), std::string::npos) << "the URL the driver built: " << trace;
  EXPECT_NE(trace.find(base + "efi/boot/bootx64.efi"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("s3cret"), std::string::npos) << "the password stays out of the trace";
  const std::string log = server.Log();
  for (const char* file : {"recovery.mft", "recovery.sig", "agent/agent.cfg", "efi/boot/bootx64.efi"})
    EXPECT_NE(log.find(std::string("\"GET /content/") + file + " HTTP/1.1\" 200"), std::string::npos) << file << log;
  ExpectRamDiskHoldsTheContent(ram);
}

// The interface and IPv4 set-ups of the description as the driver applies them: the trace
// shows the interface's configuration, and the server what was fetched.
TEST_F(VelkSimRecovery, EachDescribedNetworkSetUpIsAppliedOrRefused) {
  AllowNetwork();
  HttpDirectoryServer server(work_, work_ / "http.log");
  ASSERT_TRUE(server.Running()) << server.Log();
  const std::string wireless = std::string(R"({"interfaces": [{"kind": "wireless", "ssid": "Office", "inRange": )");
  const struct {
    const char* name;
    std::string network;
    const char* configFlags;
    std::vector<std::string> traced;
    bool fetched;
  } cases[] = {
      {"static IPv4 for the recovery",
       R"({"interfaces": [{)" + std::string(kLease) + R"(}],
           "recoveryIpv4": {"static": {"address": "10.0.0.5", "mask": "255.255.255.0", "gateway": "10.0.0.1"},
                            "dns": ["10.0.0.53"]}})",
       "0030000000000000",
       {"ip4 eth0: policy static", "ip4 eth0: address 10.0.0.5 mask 255.255.255.0", "ip4 eth0: gateway 10.0.0.1"},
       true},
      {"a static address whose host part is zero", R"({"interfaces": [{)" + std::string(kLease) + R"(}],
           "recoveryIpv4": {"static": {"address": "10.0.0.0", "mask": "255.255.255.0", "gateway": "10.0.0.1"}}})",
       "0030000000000000", {}, false},
      {"wireless allowed, in range", wireless + "true, " + kLease + "}]}", "0232000000000000",
       {"wireless connect (managed)", "ip4 wlan0: policy dhcp"}, true},
      {"wireless allowed, out of range", wireless + "false, " + kLease + "}]}", "0232000000000000",
       {"wireless connect (managed)"}, false},
      {"wireless not allowed", wireless + "true, " + kLease + "}]}", "0030000000000000", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t requestsBefore = server.Log().size();
    DescribeNetwork(server.Url("/content/"), c.network, c.configFlags);
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "OsRecoveryNeeded", "--guid", kRecoveryStatusGuid, "--hex", "01"})
                  .status,
              0);
    CreateInfoLog();
    Run({"--state", State(), "vars", "delete", "OsRecoveryStatus", "--guid", kRecoveryStatusGuid});
    const std::string ram = (work_ / "ram.img").string();
    fs::remove(ram);
    RunResult r = Boot({"--save-ramdisk", ram});
    ASSERT_EQ(r.status, c.fetched ? 0 : 1) << "a run without a RAM disk has none to save" << r.out << r.err;
    const std::string trace = Trace();
    for (const std::string& line : c.traced) EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    const bool fetched = server.Log().find("GET /content/efi/boot/bootx64.efi", requestsBefore) != std::string::npos;
    EXPECT_EQ(fetched, c.fetched) << trace;
    EXPECT_EQ(trace.find("start-image \\efi\\boot\\bootx64.efi") != std::string::npos, c.fetched) << trace;
    if (c.fetched) {
      EXPECT_EQ(Var("OsRecoveryInfoLog", kRecoveryInfoLogGuid), InfoLog("00", false, "00"));
      EXPECT_EQ(Var("OsRecoveryStatus", kRecoveryStatusGuid), "");
      ExpectRamDiskHoldsTheContent(ram);
    } else {
      // No manifest from any source: log error 1, status 0 before the local service takes over.
      EXPECT_EQ(Var("OsRecoveryInfoLog", kRecoveryInfoLogGuid).substr(88), "01000000");
      EXPECT_EQ(Var("OsRecoveryStatus", kRecoveryStatusGuid), "00000000");
      EXPECT_NE(trace.find("local-recovery trigger 3"), std::string::npos) << trace;
    }
  }
}

TEST_F(VelkSimRecovery, AnInterfaceWithoutLinkFetchesNothingAndTheLocalServiceTakesOver) {
  AllowNetwork();
  HttpDirectoryServer server(work_, work_ / "http.log");
  ASSERT_TRUE(server.Running()) << server.Log();
  DescribeNetwork(server.Url("/content/"), WiredNetwork(R"("down")"));
  RunResult r = Boot();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string trace = Trace();
  EXPECT_EQ(trace.find("start-image \\efi\\boot\\bootx64.efi"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("download "), std::string::npos) << trace;
  EXPECT_EQ(server.Log().find("GET "), std::string::npos) << server.Log();
  // The driver waited 11 times 3 seconds for the link, then handed over to the local service.
  const size_t fallback = trace.find(" local-recovery trigger 3");
  ASSERT_NE(fallback, std::string::npos) << trace;
  const unsigned long long micros = std::stoull(trace.substr(trace.rfind('\n', fallback) + 1));
  EXPECT_GE(micros, 33'000'000ull);
  EXPECT_LT(micros, 40'000'000ull);
}

// The embedded device's content as a FAT image or as a folder the run puts on a volume of
// its own, and whether the run writes it back.
struct EmbeddedContent {
  bool folder;
  bool writeBack;
};
std::string Name(const ::testing::TestParamInfo<EmbeddedContent>& info) {
  return std::string(info.param.folder ? "Folder" : "Image") + (info.param.writeBack ? "WrittenBack" : "ForTheRun");
}

class VelkSimEmbeddedDevice : public VelkSimRecovery, public ::testing::WithParamInterface<EmbeddedContent> {
 protected:
  // The "embeddedDevice" member for aed.img or the folder aed.
  std::string Device() const {
    return std::string(R"("embeddedDevice": {)") + (GetParam().folder ? R"("directory": "aed")" : R"("image": "aed.img")") +
           R"(, "writeBack": )" + (GetParam().writeBack ? "true" : "false") + "}";
  }
  // The device's content: the signed files, or an older copy with one stale file.
  void MakeDevice(bool signedContent) {
    if (!GetParam().folder) return MakeVolume("aed.img", "VELK_AED", signedContent);
    const fs::path folder = work_ / "aed";
    if (signedContent) return fs::copy(content_, folder, fs::copy_options::recursive);
    fs::create_directories(folder);
    std::ofstream(folder / "stale.txt") << "an older copy\n";
  }
  // What the run left in the image or folder of the description holds the signed files.
  void ExpectDeviceHoldsTheContent() {
    if (!GetParam().folder) return ExpectVolumeHoldsTheContent((work_ / "aed.img").string());
    const fs::path folder = work_ / "aed";
    for (const char* file : {"recovery.mft", "recovery.sig", "agent/agent.cfg", "efi/boot/bootx64.efi"})
      EXPECT_EQ(Tool("cmp " + Quote((folder / file).string()) + " " + Quote((content_ / file).string())).status, 0)
          << file;
    EXPECT_FALSE(fs::exists(folder / "stale.txt")) << "the device was emptied before the copy";
    EXPECT_FALSE(fs::exists(work_ / "aed.velk-sim-new")) << "nothing left over";
  }
  void ExpectDeviceAsItWas() {
    if (GetParam().folder)
      EXPECT_EQ(ReadFile(work_ / "aed" / "stale.txt"), "an older copy\n");
    else
      EXPECT_NE(Tool("mtype -i " + Quote((work_ / "aed.img").string()) + " ::/recovery.mft").status, 0);
  }
};

TEST_P(VelkSimEmbeddedDevice, EmbeddedSourceRecoversFromTheDevice) {
  MakeDevice(true);
  CreateInfoLog();
  // Configuration flags bit 3: the embedded device may be a source.
  Describe("{" + Device() + R"(, "recovery": {"agentSource": {"signingKey": "key.bin"}, "configFlags": "0800000000000000"}})");
  const std::string ram = (work_ / "ram.img").string();
  RunResult r = Boot({"--text", "--save-ramdisk", ram});
  ExpectAgentBooted(r);
  const std::string screen = ScreenText(r.out);
  for (const char* file : {"agent/agent.cfg", "efi/boot/bootx64.efi"})
    EXPECT_EQ(SourceLineBefore(screen, std::string("Copying \"") + file + "\""),
              "Loading Recovery Software from Embedded OS Recovery Device")
        << file;
  EXPECT_EQ(Var("OsRecoveryInfoLog", kRecoveryInfoLogGuid), InfoLog("01", false, "00"));
  EXPECT_EQ(Var("OsRecoveryStatus", kRecoveryStatusGuid), "");
  EXPECT_EQ(Var("OsRecoveryManaged", kAgentProbeGuid), "01");
  ExpectRamDiskHoldsTheContent(ram);
}

// After a network recovery the device's copy is refreshed from the RAM disk; the image or
// folder of the description receives it only with "writeBack".
TEST_P(VelkSimEmbeddedDevice, NetworkSourceRefreshesTheCopyOnTheEmbeddedDevice) {
  AllowNetwork();
  HttpDirectoryServer server(work_, work_ / "http.log");
  ASSERT_TRUE(server.Running()) << server.Log();
  MakeDevice(false);
  DescribeNetwork(server.Url("/content/"), WiredNetwork(R"("up")"), "0030000000000000", ", " + Device());
  ExpectAgentBooted(Boot());
  if (GetParam().writeBack)
    ExpectDeviceHoldsTheContent();
  else
    ExpectDeviceAsItWas();
}

INSTANTIATE_TEST_SUITE_P(Content, VelkSimEmbeddedDevice,
                         ::testing::Values(EmbeddedContent{false, false}, EmbeddedContent{false, true},
                                           EmbeddedContent{true, false}, EmbeddedContent{true, true}),
                         Name);

// The configuration of the README (flags 0C: the local volume first, then the embedded
// device, which is not there): the agent is copied from the local volume, and the window
// says so, not the embedded device's line of the failed attempt before.
TEST_F(VelkSimRecovery, LocalSourceAfterTheMissingEmbeddedDeviceShowsTheLocalDrive) {
  MakeLocalVolume();
  CreateInfoLog();
  const std::string ram = (work_ / "ram.img").string();
  RunResult r = Boot({"--text", "--save-ramdisk", ram});
  ExpectAgentBooted(r);
  const std::string screen = ScreenText(r.out);
  EXPECT_NE(screen.find("Loading Recovery Software from Embedded OS Recovery Device"), std::string::npos)
      << "the embedded device was tried";
  for (const char* file : {"agent/agent.cfg", "efi/boot/bootx64.efi"})
    EXPECT_EQ(SourceLineBefore(screen, std::string("Copying \"") + file + "\""),
              "Loading Recovery Software from Local Hard Drive")
        << file;
  EXPECT_EQ(Var("OsRecoveryInfoLog", kRecoveryInfoLogGuid), InfoLog("03", false, "00"));
  EXPECT_EQ(Var("OsRecoveryStatus", kRecoveryStatusGuid), "") << "a good run leaves no failure status";
  // What the agent found in its configuration variables.
  EXPECT_EQ(Var("OsRecoveryOSImageSrc", kAgentProbeGuid), Hex("https://images.example/os/") + "00");
  EXPECT_EQ(Var("OsRecoveryUsername", kAgentProbeGuid), Hex("agent") + "00");
  EXPECT_EQ(Var("OsRecoveryManaged", kAgentProbeGuid), "01") << "asked for by the operating system";
  ExpectRamDiskHoldsTheContent(ram);
}

// The README's configuration with an agent of some size, so that its copy takes virtual
// time and the frame dumps catch the window. The large file is the first copied after the
// failed embedded attempt (the window of its update is where a stale line would stay); the
// frame while it is copied is
// the one of a run that only knows the local volume, not the one of a copy from the
// embedded device (the two differ only in their source line).
TEST_F(VelkSimRecovery, LocalSourceAfterTheMissingEmbeddedDeviceShowsTheLocalDriveInItsFrames) {
  {
    std::ofstream payload(content_ / "agent" / "agent.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + i / 977);
    for (int i = 0; i < 32; ++i) payload << block;
  }
  ASSERT_EQ(Sign("sign " + Quote(content_.string()) + " " + Quote(Key()) + " 7").status, 0);
  MakeLocalVolume();
  MakeVolume("aed.img", "AED");
  // The frame shown once the copy has run 100 ms of virtual time, after a recovery with
  // these configuration flags and `more` members.
  auto frameDuringTheCopy = [&](const std::string& name, const std::string& flags, const std::string& more) {
    Describe(R"({"volumes": [{"image": "rk_aed.img", "pci": {"device": 23, "function": 0}}])" + more +
             R"(, "recovery": {"agentSource": {"signingKey": "key.bin"}, "configFlags": ")" + flags + R"("}})");
    EXPECT_EQ(Run({"--state", State(), "vars", "set", "OsRecoveryNeeded", "--guid", kRecoveryStatusGuid, "--hex", "01"})
                  .status,
              0);
    const fs::path frames = work_ / name;
    ExpectAgentBooted(Boot({"--frames", frames.string()}));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(frames)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
      if (file.filename().string().substr(13) >= "000000100ms.png") return ReadRgbPng(file);
    ADD_FAILURE() << "no frame after 100 ms in " << frames;
    return RgbImage{};
  };
  const RgbImage readme = frameDuringTheCopy("frames", "0C00000000000000", "");
  const RgbImage localOnly = frameDuringTheCopy("frames-local", "0400000000000000", "");
  const RgbImage embedded = frameDuringTheCopy("frames-embedded", "0800000000000000", R"(, "embeddedDevice": {"image": "aed.img"})");
  ASSERT_FALSE(readme.rgb.empty());
  EXPECT_TRUE(readme.rgb == localOnly.rgb) << "the window names the local hard drive";
  EXPECT_FALSE(embedded.rgb == localOnly.rgb) << "the embedded device's window has its own source line";
  EXPECT_FALSE(readme.rgb == embedded.rgb) << "the failed embedded attempt's line is gone";
}

// The local volume holds nothing; the network comes last in the order and the agent is
// downloaded, the window showing the network's line and verb.
TEST_F(VelkSimRecovery, NetworkSourceTakesOverFromAnEmptyLocalVolume) {
  AllowNetwork();
  MakeVolume("rk_aed.img", "RK_AED", false);
  CreateInfoLog();
  HttpDirectoryServer server(work_, work_ / "http.log");
  ASSERT_TRUE(server.Running()) << server.Log();
  DescribeNetwork(server.Url("/content/"), WiredNetwork(R"("up")"), "0C30000000000000",
                  R"(, "volumes": [{"image": "rk_aed.img", "pci": {"device": 23, "function": 0}}])");
  const std::string ram = (work_ / "ram.img").string();
  RunResult r = Boot({"--text", "--save-ramdisk", ram});
  ExpectAgentBooted(r);
  const std::string screen = ScreenText(r.out);
  EXPECT_NE(screen.find("Copying \"recovery.mft\""), std::string::npos) << "the local volume was tried first";
  for (const char* file : {"recovery.mft", "agent/agent.cfg", "efi/boot/bootx64.efi"})
    EXPECT_EQ(SourceLineBefore(screen, std::string("Downloading \"") + file + "\""),
              "Downloading Recovery Software from Network")
        << file;
  EXPECT_EQ(Var("OsRecoveryInfoLog", kRecoveryInfoLogGuid), InfoLog("00", false, "00"));
  EXPECT_EQ(Var("OsRecoveryStatus", kRecoveryStatusGuid), "");
  EXPECT_EQ(Var("OsRecoveryUsername", kAgentProbeGuid), "") << "the OS image source names no user";
  ExpectRamDiskHoldsTheContent(ram);
}

// The agent file is missing on the server: three attempts with the 5-minute "Retry Now"
// countdown between them, then the failure screen of exhausted attempts (no local
// fall-back after it), status 0xC3000012 kept for the next boot.
TEST_F(VelkSimRecovery, NetworkSourceRetriesWithTheCountdownThenShowsItsFailure) {
  AllowNetwork();
  const fs::path served = work_ / "served";
  fs::copy(content_, served, fs::copy_options::recursive);
  fs::remove(served / "efi" / "boot" / "bootx64.efi");
  CreateInfoLog();
  HttpDirectoryServer server(work_, work_ / "http.log");
  ASSERT_TRUE(server.Running()) << server.Log();
  // Byte 1 = 0x31: three attempts, a retry delay of one unit (5 minutes).
  DescribeNetwork(server.Url("/served/"), WiredNetwork(R"("up")"), "0031000000000000");

  // Halfway through the first countdown the dialog stands, its timer running.
  const struct {
    const char* wait;
    const char* timer;
  } shots[] = {{"wait 100s", "countdown-100.png"}, {"wait 101s", "countdown-101.png"}};
  for (const auto& shot : shots) {
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "OsRecoveryNeeded", "--guid", kRecoveryStatusGuid, "--hex", "01"})
                  .status,
              0);
    RunResult r = BootWithKeys(shot.wait, {"--screenshot", (work_ / shot.timer).string()});
    ASSERT_EQ(r.status, 3) << "the script ran out while the dialog waited" << r.out << r.err;
  }
  const RgbImage first = ReadRgbPng(work_ / "countdown-100.png");
  const RgbImage second = ReadRgbPng(work_ / "countdown-101.png");
  ASSERT_EQ(first.width, second.width);
  ASSERT_EQ(first.height, second.height);
  // The dialog's lines and button stay; only the timer under the button changes.
  size_t timerChanged = 0, elsewhereChanged = 0;
  for (uint32_t y = 0; y < first.height; ++y)
    for (uint32_t x = 0; x < first.width; ++x) {
      const size_t at = (size_t{y} * first.width + x) * 3;
      if (first.rgb[at] == second.rgb[at] && first.rgb[at + 1] == second.rgb[at + 1] &&
          first.rgb[at + 2] == second.rgb[at + 2])
        continue;
      const bool inTimer = y > first.height * 40 / 100 && y < first.height * 45 / 100 && x < first.width / 4;
      ++(inTimer ? timerChanged : elsewhereChanged);
    }
  EXPECT_GT(timerChanged, 0u) << "the timer counts down";
  EXPECT_EQ(elsewhereChanged, 0u);

  ASSERT_EQ(Run({"--state", State(), "vars", "set", "OsRecoveryNeeded", "--guid", kRecoveryStatusGuid, "--hex", "01"})
                .status,
            0);
  RunResult r = BootWithKeys("wait 700s", {"--text"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.LastLine(), "reset: cold");
  const std::string screen = ScreenText(r.out);
  size_t dialogs = 0;
  for (size_t at = screen.find("Select \"Retry Now\" to immediately retry"); at != std::string::npos;
       at = screen.find("Select \"Retry Now\" to immediately retry", at + 1))
    ++dialogs;
  EXPECT_EQ(dialogs, 2u) << "a countdown between the three attempts";
  EXPECT_NE(screen.find("Velk Rekuvo Failed"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Multiple attempts to download files"), std::string::npos);
  const std::string trace = Trace();
  std::vector<unsigned long long> attempts;
  for (size_t at = trace.find("/served/efi/boot/bootx64.efi failed"); at != std::string::npos;
       at = trace.find("/served/efi/boot/bootx64.efi failed", at + 1))
    attempts.push_back(std::stoull(trace.substr(trace.rfind('\n', at) + 1)));
  ASSERT_EQ(attempts.size(), 3u) << trace;
  EXPECT_EQ(attempts[1] - attempts[0], 300'000'000ull) << "the countdown runs its 5 minutes";
  EXPECT_EQ(attempts[2] - attempts[1], 300'000'000ull);
  EXPECT_EQ(trace.find("local-recovery"), std::string::npos) << "no local fall-back after exhausted attempts";
  EXPECT_NE(trace.find("reset cold 0xc300000000000012"), std::string::npos) << trace;
  EXPECT_EQ(Var("OsRecoveryStatus", kRecoveryStatusGuid), "12000000");
  EXPECT_EQ(trace.find("start-image \\efi\\boot\\bootx64.efi"), std::string::npos);

  // The next boot, the request still standing, shows the administrator-failure dialog with the code.
  RunResult next = BootWithKeys("wait 5s", {"--text"});
  EXPECT_EQ(next.status, 3) << "the dialog waits (its 30-second timer not run out)" << next.err;
  const std::string dialog = ScreenText(next.out);
  for (const char* line : {"Velk Rekuvo Failed", "Your administrator started the Velk Rekuvo process", "Unknown error",
                           "Error 0x00000012", "Attempt recovery again", "Cancel recovery"})
    EXPECT_NE(dialog.find(line), std::string::npos) << line << "\n" << dialog;

  // "Retry Now" (Enter, 10 seconds into the first countdown) retries at once; the next
  // countdown runs its 5 minutes again.
  ASSERT_EQ(Run({"--state", State(), "vars", "delete", "OsRecoveryStatus", "--guid", kRecoveryStatusGuid}).status, 0);
  RunResult retried = BootWithKeys("wait 10s Enter wait 700s");
  ASSERT_EQ(retried.status, 0) << retried.out << retried.err;
  const std::string again = Trace();
  std::vector<unsigned long long> times;
  for (size_t at = again.find("/served/efi/boot/bootx64.efi failed"); at != std::string::npos;
       at = again.find("/served/efi/boot/bootx64.efi failed", at + 1))
    times.push_back(std::stoull(again.substr(again.rfind('\n', at) + 1)));
  ASSERT_EQ(times.size(), 3u) << again;
  EXPECT_EQ(times[1], 10'000'000ull) << "retried when the button was chosen";
  EXPECT_EQ(times[2] - times[1], 300'000'000ull);
  EXPECT_EQ(Var("OsRecoveryStatus", kRecoveryStatusGuid), "12000000");
}

}  // namespace

// Recovery after a failed start: the machine's only boot option is a hard-drive one that
// starts nothing, and the setup's "Recover after a Failed Start" is on (with its code
// confirmation when byte 3 of the policy is set too). No operating system asked for a recovery.
class VelkSimBootFailure : public VelkSimRecovery {
 protected:
  void SetUp() override {
    VelkSimRecovery::SetUp();
    ASSERT_EQ(Run({"--state", State(), "vars", "delete", "OsRecoveryNeeded", "--guid", kRecoveryStatusGuid}).status, 0);
  }
  void Policy(const std::string& hex) {
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "VelkCpr", "--guid", kPlatformGuid, "--hex", hex}).status, 0);
  }
  // Boot0000 "OS" with the given device path (end node appended), alone in BootOrder.
  void OnlyBootOption(const std::string& pathHex) {
    const std::string path = pathHex + "7fff0400";
    const unsigned bytes = static_cast<unsigned>(path.size() / 2);
    char length[8];
    std::snprintf(length, sizeof(length), "%02x%02x", bytes & 0xffu, (bytes >> 8) & 0xffu);
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "Boot0000", "--hex",
                   std::string("01000000") + length + "4f0053000000" + path})
                  .status,
              0);
    ASSERT_EQ(Run({"--state", State(), "vars", "set", "BootOrder", "--hex", "0000"}).status, 0);
  }
  // HD(1, GPT) as an operating-system loader's option names its partition.
  static constexpr const char* kHardDrivePath =
      "04012a00" "01000000" "0008000000000000" "0000100000000000" "00000000000000000000000000000000" "0202";
  // A legacy (BBS) hard-disk entry with an empty description.
  static constexpr const char* kLegacyPath = "05010900" "0200" "0000" "00";
  // The 4-digit number the code window printed on the text console.
  static std::string ShownCode(const std::string& out) {
    const size_t prompt = out.find("enter the 4-digit code shown below");
    if (prompt == std::string::npos) return "";
    const size_t at = out.find("\n    ", prompt);
    return at == std::string::npos ? "" : out.substr(at + 5, 4);
  }
  bool RecoveryRan() const { return Trace().find("start-image \\efi\\boot\\bootx64.efi") != std::string::npos; }
};

// The code window appears after the failed start; a cancelled or wrong code gives no recovery
// (the boot manager goes on to "nothing bootable found"), the code shown starts it.
TEST_F(VelkSimBootFailure, TheCodeShownAfterAFailedStartStartsTheRecoveryAndNothingElseDoes) {
  MakeLocalVolume();
  Policy("01000101");
  OnlyBootOption(kHardDrivePath);
  RunResult cancelled = BootWithKeys("wait 2s Esc");
  EXPECT_EQ(cancelled.status, 3) << cancelled.out << cancelled.err;
  const std::string code = ShownCode(cancelled.out);
  ASSERT_EQ(code.size(), 4u) << cancelled.out;
  ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
  EXPECT_NE(cancelled.out.find("To reinstall the operating system, enter the 4-digit code shown below."),
            std::string::npos);
  std::string wrong = code;
  wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
  const struct {
    std::string keys;
    bool recovers;
  } cases[] = {{"wait 2s Esc", false}, {"wait 2s \"" + wrong + "\\n\"", false}, {"wait 2s \"" + code + "\\n\"", true}};
  for (const auto& c : cases) {
    RunResult r = BootWithKeys(c.keys);
    if (c.recovers) {  // the agent's boot cleared the screen
      ExpectAgentBooted(r);
      continue;
    }
    EXPECT_EQ(ShownCode(r.out), code) << c.keys << r.out;
    EXPECT_EQ(r.status, 3) << c.keys << r.out << r.err;
    EXPECT_NE(r.out.find("boot: recovery after boot failure: Aborted\nboot: nothing bootable found"), std::string::npos)
        << c.keys << r.out;
    EXPECT_FALSE(RecoveryRan()) << c.keys;
    EXPECT_NE(Run({"--state", State(), "vars", "get", "OsRecoveryStatus", "--guid", kRecoveryStatusGuid}).status, 0)
        << "a declined recovery leaves no status";
  }
}

// Without the confirmation (byte 3 clear) the failed start goes straight into the recovery;
// with "Recover after a Failed Start" off the boot manager ends as it always did.
TEST_F(VelkSimBootFailure, TheRecoveryFollowsAFailedStartOnlyWhenTheSetupAsksForIt) {
  MakeLocalVolume();
  OnlyBootOption(kHardDrivePath);
  Policy("01000100");
  RunResult on = Boot();
  ExpectAgentBooted(on);
  EXPECT_EQ(ShownCode(on.out), "") << "no code window without the confirmation";
  Policy("01000001");
  RunResult off = Boot();
  EXPECT_EQ(off.status, 3) << off.out << off.err;
  EXPECT_EQ(off.out.find("recovery after boot failure"), std::string::npos) << off.out;
  EXPECT_NE(off.out.find("boot: nothing bootable found"), std::string::npos) << off.out;
  EXPECT_FALSE(RecoveryRan());
}

// With recovery after a failed start on but no hard-drive option, the recovery driver shows
// its boot-failure notice: "Restart" resets the machine warm; next to a legacy option it
// offers "Continue" and the boot goes on.
TEST_F(VelkSimBootFailure, NoHardDriveOptionShowsTheBootFailureNotice) {
  MakeLocalVolume();
  Policy("01000100");
  const struct {
    const char* path;  // nullptr: no boot option at all
    const char* line;
    const char* button;
    const char* outcome;
  } cases[] = {{nullptr, "Be sure that a UEFI", "Restart", "reset: warm"},
               {kLegacyPath, "Select Continue to", "Continue", "boot: nothing bootable found"}};
  for (const auto& c : cases) {
    if (c.path) OnlyBootOption(c.path);
    RunResult r = BootWithKeys("wait 2s Enter", {"--text"});
    EXPECT_NE(r.out.find("Recover after Boot Failure"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.button), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.outcome), std::string::npos) << r.out;
    EXPECT_FALSE(RecoveryRan());
  }
}

// Secure Boot on, and the agent on the recovery volume is an image the platform refuses:
// the recovery driver's boot shows the Secure Boot notice instead of starting it, and the
// run still ends in a cold reset. An image not on the list boots as before.
TEST_F(VelkSimRecovery, ARefusedAgentShowsTheSecureBootNotice) {
  MakeLocalVolume();
  RunResult digest = Tool("sha256sum " + Quote((content_ / "efi" / "boot" / "bootx64.efi").string()));
  ASSERT_EQ(digest.status, 0);
  const std::string agent = digest.out.substr(0, 64);
  const std::string other(64, 'a');
  for (const std::string& forbidden : {agent, other}) {
    Describe(R"({"volumes": [{"image": "rk_aed.img", "pci": {"device": 23, "function": 0}}],
      "secureBoot": {"enabled": true, "forbidden": [")" + forbidden + R"("]},
      "recovery": {"agentSource": {"signingKey": "key.bin"},
                   "imageSource": {"imageSourceUrl": "https://images.example/os/", "userName": "agent"},
                   "configFlags": "0C00000000000000", "triggerFlags": "0000000000000000"}})");
    RunResult r = BootWithKeys("wait 3s Enter wait 2s", {"--text"});  // the live screen, as the notice stood
    if (forbidden == other) {
      ExpectAgentBooted(r);
      EXPECT_EQ(r.out.find("did not authenticate"), std::string::npos);
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* line : {"Secure boot", "Selected boot image did not authenticate.",
                             "Please press enter to attempt boot to next device."})
      EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.LastLine(), "reset: cold");
    const std::string trace = Trace();
    EXPECT_NE(trace.find("load-image-refused \\efi\\boot\\bootx64.efi"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("set-variable ProbeLoadOptions"), std::string::npos) << "the refused agent never ran";
  }
}
