// velk-sim's own parsing: the platform description, the command line and the load options
// it reads from the boot variables.
#include <gtest/gtest.h>

#include "sim/boot_manager.h"
#include "sim/options.h"
#include "sim/platform_description.h"

namespace {

// A load option's bytes: active, description "A", the path list (its length as stated), then
// what follows it.
std::vector<UINT8> LoadOptionBytes(std::vector<UINT8> paths, std::vector<UINT8> after = {}) {
  std::vector<UINT8> bytes = {1, 0, 0, 0, static_cast<UINT8>(paths.size()), 0, 'A', 0, 0, 0};
  bytes.insert(bytes.end(), paths.begin(), paths.end());
  bytes.insert(bytes.end(), after.begin(), after.end());
  return bytes;
}

TEST(LoadOptions, ThePathListEndsInsideItsStatedLength) {
  const std::vector<UINT8> end = {0x7F, 0xFF, 4, 0}, pci = {1, 1, 6, 0, 0, 0};
  auto withEnd = pci;
  withEnd.insert(withEnd.end(), end.begin(), end.end());
  auto parsed = sim::ParseLoadOption(LoadOptionBytes(withEnd, {9, 9}));  // optional data after it
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->description, u"A");
  EXPECT_EQ(parsed->filePath, withEnd);
  struct Case {
    const char* what;
    std::vector<UINT8> bytes;
  } cases[] = {
      {"end node only in the optional data", LoadOptionBytes(pci, end)},
      {"node longer than the list", LoadOptionBytes({1, 1, 8, 0}, {0, 0, 0x7F, 0xFF, 4, 0})},
      {"node shorter than its header", LoadOptionBytes({1, 1, 2, 0, 0x7F, 0xFF, 4, 0})},
      {"list cut inside a header", LoadOptionBytes({0x7F, 0xFF}, {4, 0})},
  };
  for (const Case& c : cases) EXPECT_FALSE(sim::ParseLoadOption(c.bytes)) << c.what;
}

TEST(PlatformDescription, ReadsEveryKeyAndKeepsDefaultsForTheRest) {
  // The second argument is the directory that relative image paths are resolved against: disk.img
  // becomes /cfg/disk.img, while an absolute path stays as it is.
  auto d = sim::ParsePlatformDescription(R"({"graphics": {"width": 800}, "startTime": "2027-05-01T08:30:05",
      "volumes": [{"image": "disk.img"}, {"image": "/abs/usb.img", "removable": true}], "pcds": {"454": true, "UiActivePcd": false}})",
                                         "/cfg");
  EXPECT_EQ(d.graphicsWidth, 800u);
  // The graphics object sets only the width, so the height must keep its default instead of
  // becoming zero.
  EXPECT_EQ(d.graphicsHeight, 768u);
  EXPECT_EQ(d.startTime.Year, 2027);
  EXPECT_EQ(d.startTime.Month, 5);
  EXPECT_EQ(d.startTime.Second, 5);
  ASSERT_EQ(d.volumes.size(), 2u);
  EXPECT_EQ(d.volumes[0].file, "/cfg/disk.img");
  EXPECT_FALSE(d.volumes[0].removable);
  EXPECT_EQ(d.volumes[1].file, "/abs/usb.img");
  EXPECT_TRUE(d.volumes[1].removable);
  // PCD keys are kept as written, whether they are numbers or names, so this one is looked up by
  // the text "454".
  EXPECT_EQ(d.pcds["454"], true);
  EXPECT_EQ(sim::ParsePlatformDescription("{}", "").graphicsWidth, 1024u);
}

TEST(PlatformDescription, VolumeKeysDescribeWhereTheImageSits) {
  // The first volume sets every placement key, the second only a partition format and signature,
  // and the third nothing, so the three together show both the parsed values and the defaults.
  auto d = sim::ParsePlatformDescription(R"({"volumes": [
      {"image": "rk.img", "blockSize": 4096, "pci": {"device": 20, "function": 3},
       "usb": [{"port": 2}, {"port": 1, "interface": 4}],
       "partition": {"number": 3, "startLba": 40960, "signature": "{11223344-5566-7788-99AA-BBCCDDEEFF00}"}},
      {"image": "mbr.img", "partition": {"format": "mbr", "signature": "0xA1B2C3D4"}},
      {"image": "plain.img"}]})",
                                         "/cfg");
  ASSERT_EQ(d.volumes.size(), 3u);
  const auto& gpt = d.volumes[0];
  EXPECT_EQ(gpt.blockSize, 4096u);
  EXPECT_EQ(gpt.pciDevice, 20);
  EXPECT_EQ(gpt.pciFunction, 3);
  // The pairs are port and interface, in the order of the usb list. The first entry names no
  // interface and gets 0.
  EXPECT_EQ(gpt.usbNodes, (std::vector<std::pair<UINT8, UINT8>>{{2, 0}, {1, 4}}));
  // An assertion, because the lines below dereference the optional.
  ASSERT_TRUE(gpt.partition);
  EXPECT_EQ(gpt.partition->number, 3u);
  EXPECT_EQ(gpt.partition->startLba, 40960u);
  // These are the numbers of the UEFI hard drive device path: format 2 is GPT and 1 is MBR,
  // signature type 2 is a GUID and 1 is a 32-bit MBR signature.
  EXPECT_EQ(gpt.partition->format, 2);
  EXPECT_EQ(gpt.partition->signatureType, 2);
  // A GUID signature is stored in the GUID's own byte order.
  EXPECT_EQ(gpt.partition->signature, (std::array<UINT8, 16>{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99,
                                                              0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}));

  const auto& mbr = d.volumes[1];
  ASSERT_TRUE(mbr.partition);
  // The description gives neither a number nor a start, so partition 1 at block 2048 are the
  // defaults.
  EXPECT_EQ(mbr.partition->number, 1u);
  EXPECT_EQ(mbr.partition->startLba, 2048u);
  EXPECT_EQ(mbr.partition->format, 1);
  EXPECT_EQ(mbr.partition->signatureType, 1);
  // The 32-bit signature is stored lowest byte first: 0xA1B2C3D4 becomes D4 C3 B2 A1. The other
  // twelve bytes must be zero, as the short initialiser fills them in.
  EXPECT_EQ(mbr.partition->signature, (std::array<UINT8, 16>{0xD4, 0xC3, 0xB2, 0xA1}));

  const auto& plain = d.volumes[2];
  EXPECT_EQ(plain.blockSize, 512u);
  // Compared with a default-built ImageAttachment instead of a literal, so the test follows that
  // type if its default changes.
  EXPECT_EQ(plain.pciDevice, host::ImageAttachment{}.pciDevice);
  EXPECT_TRUE(plain.usbNodes.empty());
  EXPECT_FALSE(plain.partition);
}

TEST(PlatformDescription, RecoveryAndCameraKeysReachTheirServices) {
  auto d = sim::ParsePlatformDescription(R"({
    "recovery": {"imageSource": {"imageSourceUrl": "https://images.example/os/", "userName": "agent"},
                 "configFlags": "0C00000000000001"},
    "cameras": [{"family": "realtek", "version": 261}, {"family": "sunplus", "location": "rear", "port": 4}]})", "");
  ASSERT_TRUE(d.recoveryConfig);
  EXPECT_EQ(d.recoveryConfig->imageSource.imageSourceUrl, u"https://images.example/os/");
  EXPECT_EQ(d.recoveryConfig->imageSource.userName, u"agent");
  // A key left out of the description becomes an empty value, not an error.
  EXPECT_TRUE(d.recoveryConfig->agentSource.signingKey.empty());
  ASSERT_TRUE(d.recoveryConfig->configFlags);
  // Sixteen hex digits make eight bytes in the order written, with no byte swapping: the first
  // pair is byte 0 and the last pair is byte 7.
  EXPECT_EQ((*d.recoveryConfig->configFlags)[0], 0x0C);
  EXPECT_EQ((*d.recoveryConfig->configFlags)[7], 0x01);
  EXPECT_FALSE(d.recoveryConfig->triggerFlags) << "an absent flag block makes its read fail";
  ASSERT_EQ(d.cameras.cameras.size(), 2u);
  // The first camera names no location, which means front.
  EXPECT_EQ(d.cameras.cameras[0].location, CAMERA_LOCATION_FRONT);
  EXPECT_EQ(d.cameras.cameras[1].location, CAMERA_LOCATION_REAR);
  EXPECT_EQ(d.cameras.cameras[1].device->Position().port, 4);
  EXPECT_FALSE(sim::ParsePlatformDescription("{}", "").recoveryConfig) << "no configuration service by default";
}

TEST(PlatformDescription, SmbiosRecordsAndThePlatformRecordAreBuiltAsDescribed) {
  auto d = sim::ParsePlatformDescription(R"({"smbios": [
      {"type": 1, "handle": "0x0001", "length": 27, "strings": {"0x05": "Velk Book 16", "0x04": "Velk"},
       "bytes": {"0x18": 6}, "words": {"0x08": 513}, "dwords": {"0x0A": 67305985}, "qwords": {"0x10": "0x0807060504030201"}}],
      "platformInfo": {"record": "0a0B", "fails": true}})",
                                         "");
  ASSERT_TRUE(d.smbios);
  ASSERT_EQ(d.smbios->size(), 1u);
  const host::SmbiosRecord& r = d.smbios->front();
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.handle, 1);
  ASSERT_EQ(r.formatted.size(), 23u);
  // Strings are numbered in the order of their offsets.
  EXPECT_EQ(r.strings, (std::vector<std::string>{"Velk", "Velk Book 16"}));
  EXPECT_EQ(r.formatted[0x04 - 4], 1);
  EXPECT_EQ(r.formatted[0x05 - 4], 2);
  EXPECT_EQ(r.formatted[0x18 - 4], 6);
  EXPECT_EQ(r.formatted[0x08 - 4], 1);  // little-endian 513
  EXPECT_EQ(r.formatted[0x09 - 4], 2);
  EXPECT_EQ(r.formatted[0x0A - 4], 1);
  EXPECT_EQ(r.formatted[0x0D - 4], 4);
  EXPECT_EQ(r.formatted[0x10 - 4], 1);
  EXPECT_EQ(r.formatted[0x17 - 4], 8);
  EXPECT_EQ(d.platformInfo.record[0], 0x0A);
  EXPECT_EQ(d.platformInfo.record[1], 0x0B);
  EXPECT_EQ(d.platformInfo.record[2], 0);
  EXPECT_EQ(d.platformInfo.status, EFI_DEVICE_ERROR);
  // Without the keys the built-in machine serves.
  EXPECT_FALSE(sim::ParsePlatformDescription("{}", "").smbios);
}

TEST(PlatformDescription, NetworkKeysDescribeTheInterfacesAndTheRecoverySettings) {
  auto d = sim::ParsePlatformDescription(R"({"network": {
      "interfaces": [{"mac": "02:11:22:33:44:aa", "link": 2.5, "mediaDetection": false,
                      "dhcp": {"address": "10.0.2.15", "mask": "255.255.255.0", "gateway": "10.0.2.2",
                               "dns": ["10.0.2.3", "10.0.2.4"]},
                      "static": {"address": "192.168.5.10", "mask": "255.255.255.0", "gateway": "192.168.5.1"}},
                     {"kind": "wireless", "ssid": "Office", "inRange": false},
                     {"name": "lan", "link": "down"}],
      "stackStart": false,
      "recoveryIpv4": {"static": {"address": "10.0.0.5", "mask": "255.255.255.0", "gateway": "10.0.0.1"},
                       "dns": ["10.0.0.53", "10.0.0.54"]}}})",
                                         "");
  const auto& nics = d.network.network.interfaces;
  ASSERT_EQ(nics.size(), 3u);
  EXPECT_EQ(nics[0].name, "eth0");
  EXPECT_EQ(nics[0].mac, (std::array<UINT8, 6>{0x02, 0x11, 0x22, 0x33, 0x44, 0xAA}));
  EXPECT_EQ(nics[0].linkUpAfterSeconds, 2.5);
  EXPECT_FALSE(nics[0].mediaDetection);
  EXPECT_EQ(nics[0].lease.address, (host::Ipv4{10, 0, 2, 15}));
  EXPECT_EQ(nics[0].lease.dnsServers, (std::vector<host::Ipv4>{{10, 0, 2, 3}, {10, 0, 2, 4}}));
  EXPECT_EQ(nics[0].policy, Ip4Config2PolicyStatic);
  EXPECT_EQ(nics[0].manualAddress, (host::Ipv4{192, 168, 5, 10}));
  EXPECT_EQ(nics[0].gateways, (std::vector<host::Ipv4>{{192, 168, 5, 1}}));
  EXPECT_TRUE(nics[1].wireless);
  EXPECT_EQ(nics[1].name, "wlan0");
  EXPECT_EQ(nics[1].mac, (std::array<UINT8, 6>{0x02, 0, 0, 0, 0, 2})) << "default MACs follow the position";
  EXPECT_EQ(nics[1].ssid, "Office");
  EXPECT_FALSE(nics[1].inRange);
  EXPECT_EQ(nics[2].name, "lan");
  EXPECT_EQ(nics[2].policy, Ip4Config2PolicyDhcp);
  EXPECT_FALSE(nics[2].linkUpAfterSeconds) << "a link that is down never comes up";
  EXPECT_TRUE(d.network.network.wireless) << "a wireless adapter brings the wireless connection service";
  EXPECT_FALSE(d.network.network.networkStackStart);
  const auto& download = d.network.download;
  EXPECT_EQ(download.byteSettings.at(NetworkSettingStaticIp), 1);
  EXPECT_EQ(download.stringSettings.at(NetworkSettingStaticAddress), "10.0.0.5");
  EXPECT_EQ(download.stringSettings.at(NetworkSettingStaticMask), "255.255.255.0");
  EXPECT_EQ(download.stringSettings.at(NetworkSettingStaticGateway), "10.0.0.1");
  EXPECT_EQ(download.stringSettings.at(NetworkSettingDnsServers), "10.0.0.53,10.0.0.54");
  EXPECT_EQ(download.byteSettings.at(NetworkSettingUseDhcpDns), 1) << "the given DNS servers, not DHCP's";

  // Without a network: no interface, and a recovery would take DHCP and its DNS servers.
  auto plain = sim::ParsePlatformDescription("{}", "");
  EXPECT_TRUE(plain.network.network.interfaces.empty());
  EXPECT_FALSE(plain.network.network.wireless);
  EXPECT_EQ(plain.network.download.byteSettings.at(NetworkSettingStaticIp), 0);
  EXPECT_EQ(plain.network.download.byteSettings.at(NetworkSettingUseDhcpDns), 0);
  EXPECT_TRUE(plain.network.download.stringSettings.empty());
}

TEST(PlatformDescription, EmbeddedDeviceKeysGiveItsLocationFlagsAndStorage) {
  auto d = sim::ParsePlatformDescription(R"({"embeddedDevice": {"image": "aed.img", "pci": {"device": 28, "function": 2},
      "mayUpdate": false, "devicePath": false, "writeBack": true}})",
                                         "/cfg");
  ASSERT_TRUE(d.embeddedDevice);
  EXPECT_EQ(d.embeddedDevice->storage.file, "/cfg/aed.img");
  EXPECT_EQ(d.embeddedDevice->storage.pciDevice, 28);
  EXPECT_EQ(d.embeddedDevice->storage.pciFunction, 2);
  EXPECT_EQ(d.embeddedDevice->device.pciDevice, 28) << "the device reports where its storage sits";
  EXPECT_EQ(d.embeddedDevice->device.pciFunction, 2);
  EXPECT_FALSE(d.embeddedDevice->device.mayUpdate);
  EXPECT_FALSE(d.embeddedDevice->device.publishDevicePath);
  EXPECT_TRUE(d.embeddedDevice->writeBack);

  auto defaults = sim::ParsePlatformDescription(R"({"embeddedDevice": {"image": "aed.img"}})", "/cfg");
  ASSERT_TRUE(defaults.embeddedDevice);
  EXPECT_EQ(defaults.embeddedDevice->storage.pciDevice, 0x1A);
  EXPECT_TRUE(defaults.embeddedDevice->device.mayUpdate);
  EXPECT_TRUE(defaults.embeddedDevice->device.publishDevicePath);
  EXPECT_FALSE(defaults.embeddedDevice->writeBack);
  EXPECT_TRUE(defaults.embeddedDevice->directory.empty());
  EXPECT_FALSE(sim::ParsePlatformDescription("{}", "").embeddedDevice) << "no embedded device unless described";

  auto folder = sim::ParsePlatformDescription(R"({"embeddedDevice": {"directory": "aed/"}})", "/cfg");
  ASSERT_TRUE(folder.embeddedDevice);
  EXPECT_EQ(folder.embeddedDevice->directory, "/cfg/aed");
  EXPECT_TRUE(folder.embeddedDevice->storage.file.empty()) << "the run makes the image";
}

TEST(PlatformDescription, RefusesMistakesNamingTheKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"[1]", "must be a JSON object"},
      {"{", "not valid JSON"},
      {R"({"graphic": {}})", "unknown key \"graphic\""},
      {R"({"graphics": {"width": 0}})", "graphics.width"},
      {R"({"graphics": {"depth": 32}})", "graphics: unknown key \"depth\""},
      {R"({"startTime": "2026-02-30T00:00:00"})", "not a valid date"},
      {R"({"startTime": "yesterday"})", "expected YYYY-MM-DDTHH:MM:SS"},
      {R"({"volumes": [{"file": "x"}]})", "volumes[0]"},
      {R"({"volumes": [{"image": "x", "readOnly": 1}]})", "volumes[0]: readOnly: expected true or false"},
      {R"({"pcds": {"PcdList": [1]}})", "pcds.PcdList"},
      {R"({"pcds": {"454": 1}})", "pcds.454: expected a boolean"},
      {R"({"volumes": [{"image": "x", "blockSize": 1000}]})", "volumes[0]: blockSize: expected a power of two"},
      {R"({"volumes": [{"image": "x", "blockSize": 256}]})", "volumes[0]: blockSize: expected a power of two"},
      {R"({"volumes": [{"image": "x", "pci": {"bus": 1}}]})", "volumes[0]: pci: unknown key \"bus\""},
      {R"({"volumes": [{"image": "x", "pci": {"device": 32}}]})", "pci.device: expected a number from 0 to 31"},
      {R"({"volumes": [{"image": "x", "usb": {"port": 1}}]})", "volumes[0]: usb: expected an array"},
      {R"({"volumes": [{"image": "x", "usb": [{"port": 256}]}]})", "volumes[0]: usb[0].port"},
      {R"({"volumes": [{"image": "x", "usb": [{"interface": 1}]}]})", "volumes[0]: usb[0]: expected"},
      {R"({"volumes": [{"image": "x", "partition": {"lba": 1}}]})", "partition: unknown key \"lba\""},
      {R"({"volumes": [{"image": "x", "partition": {"number": 0}}]})", "number: partitions are numbered from 1"},
      {R"({"volumes": [{"image": "x", "partition": {"format": "apm"}}]})", "partition: format: expected \"gpt\""},
      {R"({"volumes": [{"image": "x", "partition": {"signature": "0x1234"}}]})", "partition's signature is a GUID"},
      {R"({"volumes": [{"image": "x", "partition": )"
       R"({"format": "mbr", "signature": "11111111-2222-3333-4444-555555555555"}}]})",
       "an MBR partition's signature is 32-bit hex"},
      {R"({"volumes": [{"image": "x", "partition": {"format": "mbr", "signature": "0x123456789"}}]})",
       "an MBR partition's signature is 32-bit hex"},
      {R"({"secureBoot": {"enabled": 1}})", "secureBoot: enabled: expected true or false"},
      {R"({"secureBoot": {"forbidden": ["abc"]}})", "secureBoot: forbidden[0]: expected a SHA-256 digest"},
      {R"({"secureBoot": {"allowed": []}})", "secureBoot: unknown key \"allowed\""},
      {R"({"recovery": {"agent": {}}})", "recovery: unknown key \"agent\""},
      {R"({"recovery": {"configFlags": "0C"}})", "recovery: configFlags: expected 16 hex digits"},
      {R"({"recovery": {"agentSource": {"signingKey": "no-such-key.bin"}}})", "signingKey: cannot read"},
      {R"({"recovery": {"agentSource": {"password": "caf\u00e9"}}})", "password: expected printable ASCII"},
      {R"({"cameras": {"family": "realtek"}})", "cameras: expected an array"},
      {R"({"cameras": [{"family": "webcam"}]})", "cameras[0]: family: expected"},
      {R"({"cameras": [{"family": "sunplus", "location": "top"}]})", "cameras[0]: location: expected"},
      {R"({"cameras": [{"family": "sunplus", "port": 0}]})", "cameras[0]: port: root ports are numbered from 1"},
      {R"({"cameras": [{"family": "realtek"}, {"family": "sunplus", "port": 2}]})",
       "cameras[1]: location: cameras[0] is there already"},
      {R"({"cameras": [{"family": "realtek"}, {"family": "sunplus", "location": "rear"}]})",
       "cameras[1]: port: cameras[0] is on port 1 already; give each camera a port of its own"},
      {R"({"smbios": {"type": 1}})", "smbios: expected an array"},
      {R"({"smbios": [{"type": 1, "handle": 1}]})", "smbios[0]: length: missing"},
      {R"({"smbios": [{"type": 127, "handle": 1, "length": 4}]})", "smbios[0]: type: 127 ends the table"},
      {R"({"smbios": [{"type": 1, "handle": "0xFF00", "length": 8}]})", "smbios[0]: handle: expected a number from 0 to 65279"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 8}, {"type": 2, "handle": 1, "length": 8}]})",
       "smbios[1]: handle: 1 is used twice"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 3}]})", "length: at least 4"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 8, "words": {"0x07": 1}}]})", "offset 0x07: outside the formatted area"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 8, "bytes": {"2": 1}}]})", "offset 2: outside the formatted area"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 8, "bytes": {"5": 256}}]})", "bytes.5: expected a number from 0 to 255"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 8, "words": {"4": 1}, "strings": {"5": "x"}}]})",
       "offset 5: overlaps another field"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 8, "strings": {"4": ""}}]})", "strings.4: expected a non-empty text"},
      {R"({"smbios": [{"type": 1, "handle": 1, "length": 8, "names": {}}]})", "smbios[0]: unknown key \"names\""},
      {R"({"smbios": [{"type": 1, "handle": "one", "length": 8}]})", "smbios[0]: handle: expected a number"},
      {R"({"platformInfo": {"record": "123"}})", "platformInfo.record: expected up to 32 bytes"},
      {R"({"platformInfo": {"record": "zz"}})", "platformInfo.record: expected up to 32 bytes"},
      {R"({"platformInfo": {"answer": 1}})", "platformInfo: unknown key \"answer\""},
      {R"({"network": []})", "network: expected an object"},
      {R"({"network": {"nics": []}})", "network: unknown key \"nics\""},
      {R"({"network": {"interfaces": [{"speed": 100}]}})", "network.interfaces[0]: unknown key \"speed\""},
      {R"({"network": {"interfaces": [{"kind": "fibre"}]}})", "interfaces[0]: kind: expected \"wired\" or"},
      {R"({"network": {"interfaces": [{"mac": "02:00:00:00:00"}]}})", "interfaces[0]: mac: expected six hex bytes"},
      {R"({"network": {"interfaces": [{"mac": "02:00:00:00:00:zz"}]}})", "interfaces[0]: mac: expected six hex bytes"},
      {R"({"network": {"interfaces": [{"mac": "02.00.00.00.00.01"}]}})", "interfaces[0]: mac: expected six hex bytes"},
      {R"({"network": {"interfaces": [{}, {"mac": "02:00:00:00:00:01"}]}})",
       "interfaces[1]: mac: another interface has the same MAC"},
      {R"({"network": {"interfaces": [{"link": "flaky"}]}})", "interfaces[0]: link: expected \"up\", \"down\""},
      {R"({"network": {"interfaces": [{"kind": "wireless", "link": "up"}]}})", "link comes up when it connects"},
      {R"({"network": {"interfaces": [{"ssid": "Office"}]}})", "ssid: only a wireless interface has a profile"},
      {R"({"network": {"interfaces": [{"dhcp": {"address": "10.0.2.256", "mask": "255.255.255.0",)"
       R"( "gateway": "10.0.2.2"}}]}})",
       "interfaces[0]: dhcp.address: expected an IPv4 address such as 10.0.0.5, found \"10.0.2.256\""},
      {R"({"network": {"interfaces": [{"dhcp": {"address": "10.0.2.15", "mask": "255.255.255.0"}}]}})",
       "interfaces[0]: dhcp.gateway: missing"},
      {R"({"network": {"interfaces": [{"static": {"address": "10.0.2", "mask": "255.255.255.0",)"
       R"( "gateway": "10.0.2.2"}}]}})",
       "static.address: expected an IPv4 address"},
      {R"({"network": {"interfaces": [{"dhcp": {"address": "10.0.2.15", "mask": "255.255.255.0",)"
       R"( "gateway": "10.0.2.2", "dns": "10.0.2.3"}}]}})",
       "dhcp.dns: expected a list of 1 to 8 IPv4 addresses"},
      {R"({"network": {"recoveryIpv4": {"static": {"address": "10.0.0.5", "mask": "255.255.255.0",)"
       R"( "gateway": "10.0.0.1", "dns": ["10.0.0.53"]}}}})",
       "network.recoveryIpv4.static: unknown key \"dns\""},
      {R"({"network": {"recoveryIpv4": {"dns": ["10.0.0.53", "10.0.0.54", "10.0.0.55"]}}})",
       "recoveryIpv4.dns: expected a list of 1 to 2 IPv4 addresses"},
      {R"({"network": {"recoveryIpv4": {"dns": ["dns.example"]}}})", "recoveryIpv4.dns[0]: expected an IPv4 address"},
      {R"({"embeddedDevice": {}})", "embeddedDevice: expected either {\"image\": \"file\"} or {\"directory\""},
      {R"({"embeddedDevice": {"image": "aed.img", "directory": "aed"}})", "embeddedDevice: expected either"},
      {R"({"embeddedDevice": {"directory": "aed", "blockSize": 4096}})", "blockSize: the volume made from a directory"},
      {R"({"embeddedDevice": {"directory": 1}})", "embeddedDevice: directory: expected a string"},
      {R"({"embeddedDevice": {"image": "aed.img", "label": "AED"}})", "embeddedDevice: unknown key \"label\""},
      {R"({"embeddedDevice": {"image": "aed.img", "pci": {"device": 40}}})",
       "embeddedDevice: pci.device: expected a number from 0 to 31"},
      {R"({"embeddedDevice": {"image": "aed.img", "writeBack": "yes"}})", "embeddedDevice: writeBack: expected true"},
  };
  for (const auto& [json, message] : cases) {
    try {
      sim::ParsePlatformDescription(json, "");
      ADD_FAILURE() << "accepted " << json;
    } catch (const sim::DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << json << " -> " << e.what();
    }
  }
}

// The same switch has three meanings depending on the command: it takes the next word as the value
// in vars set, takes no word and picks the output format in vars get, and turns on text mode
// elsewhere.
TEST(CommandLine, TextIsAValueInVarsSetAFormatInVarsGetAndTheDisplayElsewhere) {
  auto set = sim::ParseCommandLine({"vars", "set", "N", "--text", "abc", "--attrs", "0x7", "--state", "s"});
  EXPECT_EQ(set.value, "abc");
  EXPECT_EQ(set.valueFormat, sim::ValueFormat::Text);
  // Attributes may be given in hex with the 0x prefix.
  EXPECT_EQ(set.attributes, 7u);
  // The switch must not also turn on the display mode once the command has claimed it.
  EXPECT_FALSE(set.textMode);

  auto get = sim::ParseCommandLine({"vars", "get", "N", "--text"});
  EXPECT_EQ(get.valueFormat, sim::ValueFormat::Text);
  // No value may be set here, since --text is the last word and has nothing to take.
  EXPECT_FALSE(get.value);

  // Here the switch stands before the command, so its meaning can't depend on the command having
  // been read already.
  auto boot = sim::ParseCommandLine({"--text", "boot", "--reboots", "2", "--lang", "de-DE", "--save-ramdisk", "r.img"});
  EXPECT_TRUE(boot.textMode);
  EXPECT_EQ(boot.command, "boot");
  EXPECT_EQ(boot.reboots, 2u);
  EXPECT_EQ(boot.language, "de-DE");
  EXPECT_EQ(boot.saveRamDiskFile, "r.img");

  // The causes in order: no command, a switch without its value, a negative count, a count with
  // trailing letters, two values for one variable, a string id above 65535, --save-ramdisk with a
  // command other than boot, and --save-ramdisk without a file name. The failure text prints the
  // last word and guards against the empty list, where back() would be undefined.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {}, {"boot", "--state"}, {"boot", "--reboots", "-1"}, {"boot", "--reboots", "1x"},
           {"vars", "set", "N", "--hex", "01", "--text", "a"}, {"hii", "strings", "G", "--id", "70000"},
           {"hii", "list", "--save-ramdisk", "r.img"}, {"boot", "--save-ramdisk"}})
    EXPECT_THROW(sim::ParseCommandLine(bad), sim::UsageError) << (bad.empty() ? "" : bad.back());
}

}  // namespace
