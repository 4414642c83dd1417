#include "sim/platform_description.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/host/core/rtc.h"

namespace sim {
namespace {

using nlohmann::json;

EFI_TIME ParseTime(const std::string& text) {
  EFI_TIME t{};
  unsigned year, month, day, hour, minute, second;
  char tail;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6)
    throw DescriptionError("startTime: expected YYYY-MM-DDTHH:MM:SS, found \"" + text + "\"");
  t.Year = static_cast<UINT16>(year);
  t.Month = static_cast<UINT8>(month);
  t.Day = static_cast<UINT8>(day);
  t.Hour = static_cast<UINT8>(hour);
  t.Minute = static_cast<UINT8>(minute);
  t.Second = static_cast<UINT8>(second);
  t.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  if (!host::IsValidTime(t)) throw DescriptionError("startTime: \"" + text + "\" is not a valid date and time");
  return t;
}

UINT32 Dimension(const json& graphics, const char* key, UINT32 fallback) {
  if (!graphics.contains(key)) return fallback;
  const json& v = graphics[key];
  if (!v.is_number_unsigned() || v.get<UINT64>() == 0 || v.get<UINT64>() > 8192)
    throw DescriptionError(std::string("graphics.") + key + ": expected a number of pixels from 1 to 8192");
  return v.get<UINT32>();
}

void RefuseUnknownKeys(const json& object, std::initializer_list<const char*> known, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (!ok) throw DescriptionError(where + "unknown key \"" + key + "\"");
  }
}

}  // namespace

PlatformDescription ParsePlatformDescription(std::string_view text, const std::filesystem::path& baseDir) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw DescriptionError(std::string("not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) throw DescriptionError("the description must be a JSON object");
  RefuseUnknownKeys(doc, {"graphics", "startTime", "volumes", "pcds"}, "");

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
    for (size_t i = 0; i < volumes.size(); ++i) {
      const json& v = volumes[i];
      const std::string where = "volumes[" + std::to_string(i) + "]: ";
      if (!v.is_object() || !v.contains("image") || !v["image"].is_string())
        throw DescriptionError(where + "expected {\"image\": \"file\"}");
      RefuseUnknownKeys(v, {"image", "readOnly", "removable"}, where);
      VolumeDescription volume;
      std::filesystem::path image = v["image"].get<std::string>();
      volume.image = image.is_absolute() ? image : baseDir / image;
      for (auto [key, flag] : {std::pair{"readOnly", &volume.readOnly}, std::pair{"removable", &volume.removable}}) {
        if (!v.contains(key)) continue;
        if (!v[key].is_boolean()) throw DescriptionError(where + key + ": expected true or false");
        *flag = v[key].get<bool>();
      }
      d.volumes.push_back(volume);
    }
  }
  if (doc.contains("pcds")) {
    const json& pcds = doc["pcds"];
    if (!pcds.is_object()) throw DescriptionError("pcds: expected an object of names and values");
    for (const auto& [name, value] : pcds.items())
      if (!value.is_number_integer() && !value.is_string() && !value.is_boolean())
        throw DescriptionError("pcds." + name + ": expected an integer, a string or a boolean");
    d.pcds = pcds;
  }
  return d;
}

PlatformDescription LoadPlatformDescription(const std::filesystem::path& file) {
  if (file.empty()) return PlatformDescription{};
  std::ifstream in(file);
  if (!in) throw DescriptionError("cannot read the platform description " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return ParsePlatformDescription(text.str(), file.parent_path());
  } catch (const DescriptionError& e) {
    throw DescriptionError(file.string() + ": " + e.what());
  }
}

}  // namespace sim
