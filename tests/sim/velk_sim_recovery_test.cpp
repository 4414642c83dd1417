// A whole recovery as velk-sim runs it with the product drivers: the operating system asked
// for one, the signed agent lies on the local "RK_AED" volume, and the recovery driver
// verifies it, puts it on the RAM disk, boots it and resets the machine. The saved RAM disk
// is then read with the real disk tools.
#include "tests/sim/velk_sim_runner.h"

namespace {

using namespace velk_sim_test;

// VelkCpr is set under this GUID and OsRecoveryNeeded under the next one; a variable is found only
// by name and GUID together.
constexpr const char* kPlatformGuid = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351";
constexpr const char* kRecoveryStatusGuid = "B4D7EC15-4C55-44CF-8F08-7DE5C20E4ED0";
// Written before signing and compared with what is read from the RAM disk at the end, so it must
// match byte for byte, newline included.
constexpr const char* kAgentConfig = "agent configuration\n";

// Prepares a signed agent tree, a platform description and the variables that ask for a recovery.
// The volume image is left to each test, which calls MakeLocalVolume and then Boot; between
// signing and that call a test can still alter the content.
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

  // The "RK_AED" volume with the content as it stands now.
  void MakeLocalVolume() {
    const std::string image = (work_ / "rk_aed.img").string();
    // The size is in blocks of 1024 bytes, so 65536 makes a volume of 64 MiB.
    ASSERT_EQ(Tool("mkfs.fat -C -n RK_AED " + Quote(image) + " 65536").status, 0);
    // Copies the two folders with their contents, the manifest and the signature into the root of
    // the image, without mounting it.
    ASSERT_EQ(Tool("mcopy -s -i " + Quote(image) + " " + Quote((content_ / "agent").string()) + " " +
                   Quote((content_ / "efi").string()) + " " + Quote((content_ / "recovery.mft").string()) + " " +
                   Quote((content_ / "recovery.sig").string()) + " ::")
                  .status,
              0);
  }

  RunResult Boot(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--state", State(), "--config", (work_ / "platform.json").string(),
                                     "--trace", (work_ / "trace.txt").string(), "boot", "--keys", "wait 5s"};
    // The additions end up behind the boot command, so they can only be options of boot.
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::string Trace() const { return ReadFile(work_ / "trace.txt"); }

  // The tree that is signed and then copied to the volume; the tests also compare the RAM disk
  // against it.
  fs::path content_;
};

TEST_F(VelkSimRecovery, RecoversFromTheLocalVolumeOntoTheRamDiskAndBootsTheAgent) {
  MakeLocalVolume();
  const std::string ram = (work_ / "ram.img").string();
  RunResult r = Boot({"--save-ramdisk", ram});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.LastLine(), "reset: cold");
  const std::string trace = Trace();
  EXPECT_NE(trace.find("start-image \\efi\\boot\\bootx64.efi"), std::string::npos) << trace;
  EXPECT_NE(trace.find("set-variable ProbeLoadOptions"), std::string::npos) << "the agent ran";
  EXPECT_NE(trace.find("set-variable OsRecoveryOSImageSrc"), std::string::npos) << "the agent's settings were handed on";
  EXPECT_EQ(trace.find("local-recovery"), std::string::npos) << "no fallback after a good recovery";

  // The RAM disk's one partition is a clean FAT32 volume holding the files as signed.
  RunResult info = Tool("sgdisk -i 1 " + Quote(ram));
  ASSERT_EQ(info.status, 0) << info.err;
  const size_t first = info.out.find("First sector: ");
  const size_t last = info.out.find("Last sector: ");
  ASSERT_TRUE(first != std::string::npos && last != std::string::npos) << info.out;
  // Skips the 14 characters of the label, and 13 for the last sector. The conversion stops at the
  // first character that is not a digit, so the rest of the line does no harm.
  const unsigned long long start = std::stoull(info.out.substr(first + 14));
  const unsigned long long end = std::stoull(info.out.substr(last + 13));
  const std::string fat = (work_ / "os_boot.img").string();
  // Cuts the partition out, because the FAT tools are given an image that starts with the volume.
  // The last sector is inclusive, hence the + 1: sectors 2048 to 4095 would be 2048 sectors.
  ASSERT_EQ(Tool("dd if=" + Quote(ram) + " of=" + Quote(fat) + " bs=512 conv=sparse status=none skip=" +
                 std::to_string(start) + " count=" + std::to_string(end - start + 1))
                .status,
            0);
  // Checks without repairing; a status of 0 means that no errors were found.
  EXPECT_EQ(Tool("fsck.fat -n " + Quote(fat)).status, 0);
  RunResult config = Tool("mtype -i " + Quote(fat) + " ::/agent/agent.cfg");
  EXPECT_EQ(config.out, kAgentConfig);
  const std::string agent = (work_ / "agent-copy").string();
  // The boot image is binary, so it is copied out and compared by cmp rather than captured as
  // text.
  ASSERT_EQ(Tool("mcopy -n -i " + Quote(fat) + " ::/efi/boot/bootx64.efi " + Quote(agent)).status, 0);
  EXPECT_EQ(Tool("cmp " + Quote(agent) + " " + Quote((content_ / "efi" / "boot" / "bootx64.efi").string())).status, 0);
  EXPECT_EQ(Tool("mtype -i " + Quote(fat) + " ::/recovery.mft").out, ReadFile(content_ / "recovery.mft"));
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

}  // namespace
