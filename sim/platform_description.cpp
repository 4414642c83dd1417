#include "sim/platform_description.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/host/core/rtc.h"
#include "platform/host/variables/guid_parse.h"
#include "sim/camera_description.h"
#include "sim/smbios_description.h"
#include "sim/embedded_device_description.h"
#include "sim/secure_boot_description.h"
#include "sim/network_description.h"
#include "sim/recovery_description.h"

namespace sim {
namespace {

using nlohmann::json;

// Fields the text does not carry, such as nanoseconds and daylight, stay zero from the
// initialiser.
EFI_TIME ParseTime(const std::string& text) {
  EFI_TIME t{};
  unsigned year, month, day, hour, minute, second;
  char tail;
  // The trailing %c detects leftovers: a complete time converts exactly 6 items, whereas
  // "2026-01-01T00:00:00Z" converts 7 and is refused.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6)
    throw DescriptionError("startTime: expected YYYY-MM-DDTHH:MM:SS, found \"" + text + "\"");
  t.Year = static_cast<UINT16>(year);
  t.Month = static_cast<UINT8>(month);
  t.Day = static_cast<UINT8>(day);
  t.Hour = static_cast<UINT8>(hour);
  t.Minute = static_cast<UINT8>(minute);
  t.Second = static_cast<UINT8>(second);
  t.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  // The scan only checks the shape; whether the date and time exist is left to host::IsValidTime.
  if (!host::IsValidTime(t)) throw DescriptionError("startTime: \"" + text + "\" is not a valid date and time");
  return t;
}

// An absent key keeps the fallback, but a present one must be valid; a bad value is never replaced
// by the default.
UINT32 Dimension(const json& graphics, const char* key, UINT32 fallback) {
  if (!graphics.contains(key)) return fallback;
  const json& v = graphics[key];
  // The type test must come first, since get on a string would throw the JSON library's own
  // exception instead of a DescriptionError. It also turns away negative numbers and fractions
  // such as 1024.0.
  if (!v.is_number_unsigned() || v.get<UINT64>() == 0 || v.get<UINT64>() > 8192)
    throw DescriptionError(std::string("graphics.") + key + ": expected a number of pixels from 1 to 8192");
  return v.get<UINT32>();
}

// An unsigned integer member no larger than `max`; nullopt when absent.
std::optional<UINT64> Unsigned(const json& object, const char* key, UINT64 max, const std::string& where) {
  if (!object.contains(key)) return std::nullopt;
  const json& v = object[key];
  // With the limit checked here, callers can narrow the result to the field's type without losing
  // bits.
  if (!v.is_number_unsigned() || v.get<UINT64>() > max)
    throw DescriptionError(where + key + ": expected a number from 0 to " + std::to_string(max));
  return v.get<UINT64>();
}

UINT32 BlockSize(const json& volume, const std::string& where) {
  const UINT64 size = Unsigned(volume, "blockSize", 65536, where).value_or(512);
  // A power of two has a single bit set, so size & (size - 1) is 0: 4096 & 4095 gives 0, but 1536
  // & 1535 gives 1024 and is refused. The lower limit also keeps out 0, which would pass the bit
  // test.
  if (size < 512 || (size & (size - 1)))
    throw DescriptionError(where + "blockSize: expected a power of two from 512 to 65536");
  return static_cast<UINT32>(size);
}

// A 32-bit MBR disk signature as hex ("0x1234ABCD"), stored little-endian.
std::optional<std::array<UINT8, 16>> MbrSignature(const std::string& text) {
  const std::string digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
  // At most 8 hex digits fit 32 bits, and with only digits left stoul below can neither throw nor
  // meet a sign or a second prefix.
  if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  const UINT32 value = static_cast<UINT32>(std::stoul(digits, nullptr, 16));
  std::array<UINT8, 16> signature{};
  // Lowest byte first: 0x1234ABCD becomes CD AB 34 12, and the other 12 bytes stay zero.
  for (int i = 0; i < 4; ++i) signature[i] = static_cast<UINT8>(value >> (8 * i));
  return signature;
}

// The hard-drive node of a single-partition image. A GPT partition is signed by a GUID,
// an MBR one by the disk's 32-bit signature.
host::PartitionNodeFields Partition(const json& p, const std::string& where) {
  if (!p.is_object()) throw DescriptionError(where + "expected an object");
  RefuseUnknownKeys(p, {"number", "startLba", "format", "signature"}, where);
  host::PartitionNodeFields fields;
  // An absent number keeps the default of PartitionNodeFields; the zero test below covers
  // whichever value results.
  fields.number = static_cast<UINT32>(Unsigned(p, "number", 0xFFFFFFFFu, where).value_or(fields.number));
  if (fields.number == 0) throw DescriptionError(where + "number: partitions are numbered from 1");
  fields.startLba = Unsigned(p, "startLba", UINT64_MAX, where).value_or(fields.startLba);
  std::string format = "gpt";
  // A format that is not a string becomes empty text, so it fails the next check with the same
  // message as an unknown name.
  if (p.contains("format")) format = p["format"].is_string() ? p["format"].get<std::string>() : "";
  if (format != "gpt" && format != "mbr") throw DescriptionError(where + "format: expected \"gpt\" or \"mbr\"");
  const bool gpt = format == "gpt";
  // Both fields use 2 for GPT and 1 for MBR, as the hard-drive device path node of UEFI does, and
  // must agree with the kind of signature stored below.
  fields.format = gpt ? 2 : 1;
  fields.signatureType = gpt ? 2 : 1;
  if (!p.contains("signature")) return fields;
  const json& signature = p["signature"];
  const std::string text = signature.is_string() ? signature.get<std::string>() : "";
  if (gpt) {
    auto guid = host::ParseGuid(text);
    if (!guid) throw DescriptionError(where + "signature: a GPT partition's signature is a GUID");
    // Copies the GUID in its in-memory layout, which fills all 16 signature bytes; an MBR
    // signature uses just the first 4.
    std::memcpy(fields.signature.data(), &*guid, sizeof(EFI_GUID));
  } else {
    auto mbr = MbrSignature(text);
    if (!mbr) throw DescriptionError(where + "signature: an MBR partition's signature is 32-bit hex (\"0x1234ABCD\")");
    fields.signature = *mbr;
  }
  return fields;
}

}  // namespace

// Only "image" is required; the other members start from the defaults of VolumeDescription. The
// image file is not opened here, only its path is worked out.
VolumeDescription ParseVolume(const json& v, const std::string& where, const std::filesystem::path& baseDir) {
  if (!v.is_object() || !v.contains("image") || !v["image"].is_string())
    throw DescriptionError(where + "expected {\"image\": \"file\"}");
  RefuseUnknownKeys(v, {"image", "readOnly", "removable", "blockSize", "pci", "usb", "partition"}, where);
  VolumeDescription volume;
  std::filesystem::path image = v["image"].get<std::string>();
  // Relative paths count from baseDir, not from the directory the program was started in.
  volume.file = image.is_absolute() ? image : baseDir / image;
  // Each key is paired with a pointer to its member, so both flags share one check and an absent
  // key leaves its default untouched.
  for (auto [key, flag] : {std::pair{"readOnly", &volume.readOnly}, std::pair{"removable", &volume.removable}}) {
    if (!v.contains(key)) continue;
    if (!v[key].is_boolean()) throw DescriptionError(where + key + ": expected true or false");
    *flag = v[key].get<bool>();
  }
  volume.blockSize = BlockSize(v, where);
  if (v.contains("pci")) {
    const json& pci = v["pci"];
    // Errors about a member read "pci.device: ...", while those about the object itself use "pci:
    // ", hence two prefixes.
    const std::string at = where + "pci.";
    if (!pci.is_object()) throw DescriptionError(where + "pci: expected {\"device\": N, \"function\": N}");
    RefuseUnknownKeys(pci, {"device", "function"}, where + "pci: ");
    // PCI allows 32 devices on a bus and 8 functions in a device, so the highest numbers are 31
    // and 7.
    volume.pciDevice = static_cast<UINT8>(Unsigned(pci, "device", 31, at).value_or(volume.pciDevice));
    volume.pciFunction = static_cast<UINT8>(Unsigned(pci, "function", 7, at).value_or(volume.pciFunction));
  }
  if (v.contains("usb")) {
    const json& usb = v["usb"];
    if (!usb.is_array()) throw DescriptionError(where + "usb: expected an array of {\"port\": N, \"interface\": N}");
    for (size_t i = 0; i < usb.size(); ++i) {
      const std::string item = where + "usb[" + std::to_string(i) + "]";
      // The port has to be present, because the optional that Unsigned returns for it is
      // dereferenced below without a test.
      if (!usb[i].is_object() || !usb[i].contains("port"))
        throw DescriptionError(item + ": expected {\"port\": N, \"interface\": N}");
      RefuseUnknownKeys(usb[i], {"port", "interface"}, item + ": ");
      // Nodes keep the order of the array, which is their order in the device path. {"port": 2}
      // adds the pair 2, 0.
      volume.usbNodes.emplace_back(static_cast<UINT8>(*Unsigned(usb[i], "port", 255, item + ".")),
                                   static_cast<UINT8>(Unsigned(usb[i], "interface", 255, item + ".").value_or(0)));
    }
  }
  if (v.contains("partition")) volume.partition = Partition(v["partition"], where + "partition: ");
  return volume;
}

// Makes a misspelt key an error instead of a setting silently left at its default. The prefix in
// "where" must bring its own punctuation, as nothing is put between it and the message.
void RefuseUnknownKeys(const json& object, std::initializer_list<const char*> known, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (!ok) throw DescriptionError(where + "unknown key \"" + key + "\"");
  }
}

std::optional<std::vector<UINT8>> HexBytes(const std::string& text) {
  if (text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
  std::vector<UINT8> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<UINT8>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

PlatformDescription ParsePlatformDescription(std::string_view text, const std::filesystem::path& baseDir) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw DescriptionError(std::string("not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) throw DescriptionError("the description must be a JSON object");
  RefuseUnknownKeys(doc, {"graphics", "startTime", "volumes", "pcds", "recovery", "cameras", "smbios", "platformInfo",
                         "network", "embeddedDevice", "secureBoot"},
                    "");

  PlatformDescription d;
  if (doc.contains("graphics")) {
    const json& g = doc["graphics"];
    if (!g.is_object()) throw DescriptionError("graphics: expected an object with width and height");
    RefuseUnknownKeys(g, {"width", "height"}, "graphics: ");
    d.graphicsWidth = Dimension(g, "width", d.graphicsWidth);
    d.graphicsHeight = Dimension(g, "height", d.graphicsHeight);
  }
  if (doc.contains("startTime")) {
    if (!doc["startTime"].is_string()) throw DescriptionError("startTime: expected a string");
    d.startTime = ParseTime(doc["startTime"].get<std::string>());
  }
  if (doc.contains("volumes")) {
    const json& volumes = doc["volumes"];
    if (!volumes.is_array()) throw DescriptionError("volumes: expected an array");
    for (size_t i = 0; i < volumes.size(); ++i)
      d.volumes.push_back(ParseVolume(volumes[i], "volumes[" + std::to_string(i) + "]: ", baseDir));
  }
  if (doc.contains("pcds")) {
    const json& pcds = doc["pcds"];
    if (!pcds.is_object()) throw DescriptionError("pcds: expected an object of names and values");
    for (const auto& [name, value] : pcds.items())
      if (!value.is_boolean())
        throw DescriptionError("pcds." + name + ": expected a boolean (the platform models boolean PCDs)");
    d.pcds = pcds;
  }
  if (doc.contains("recovery")) d.recoveryConfig = ParseRecoveryDescription(doc["recovery"], baseDir);
  if (doc.contains("cameras")) d.cameras = ParseCameraDescription(doc["cameras"]);
  if (doc.contains("smbios")) d.smbios = ParseSmbiosDescription(doc["smbios"]);
  if (doc.contains("platformInfo")) d.platformInfo = ParsePlatformInfoDescription(doc["platformInfo"]);
  if (doc.contains("network")) d.network = ParseNetworkDescription(doc["network"]);
  if (doc.contains("secureBoot")) d.secureBoot = ParseSecureBootDescription(doc["secureBoot"]);
  if (doc.contains("embeddedDevice")) d.embeddedDevice = ParseEmbeddedDeviceDescription(doc["embeddedDevice"], baseDir);
  return d;
}

PlatformDescription LoadPlatformDescription(const std::filesystem::path& file) {
  if (file.empty()) return PlatformDescription{};
  std::ifstream in(file);
  if (!in) throw DescriptionError("cannot read the platform description " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  try {
    // The file's own folder is the base for paths: "lab/board.json" naming "disk.img" gives
    // "lab/disk.img".
    return ParsePlatformDescription(text.str(), file.parent_path());
  } catch (const DescriptionError& e) {
    // Puts the file in front of the position already in the message, as in "board.json:
    // volumes[0]: blockSize: ...".
    throw DescriptionError(file.string() + ": " + e.what());
  }
}

}  // namespace sim
