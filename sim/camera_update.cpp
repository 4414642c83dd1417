#include "sim/camera_update.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/options.h"
#include "sim/status_text.h"

namespace sim {
namespace {

std::string Hex(UINT32 value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%04X", value);
  return text;
}

std::string Cameras(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text + (names.size() == 1 ? " camera" : " cameras");
}

// One line on what the delivery did; empty `failure` when it succeeded.
std::string Report(const CameraUpdateRequest& request, const host::CameraUpdateOutcome& outcome, bool& failed) {
  const std::string head = "camera update " + request.family + " " + Hex(request.delivery.version) + ": ";
  failed = !outcome.Succeeded();
  if (!outcome.handlerFound)
    return head + "no " + request.family + " camera is registered with the update framework; nothing delivered";
  const std::string flash =
      outcome.flashChanged.empty() ? "flash unchanged" : "flash of the " + Cameras(outcome.flashChanged) + " rewritten";
  if (!outcome.flashNotSaved.empty())
    return head + flash + ", but the flash of the " + Cameras(outcome.flashNotSaved) +
           " could not be kept in the state directory";
  if (outcome.camerasUpdated == 0)
    return head + "no camera completed the update (the camera driver set no \"done\" state" +
           (EFI_ERROR(outcome.handlerStatus) ? "; its handler returned " + StatusName(outcome.handlerStatus) : "") +
           "); " + flash;
  if (outcome.flashChanged.empty())
    return head + "done, nothing written (the camera already runs this version)";
  return head + std::to_string(outcome.camerasUpdated) + " camera(s) updated; " + flash;
}

}  // namespace

CameraUpdateRequest ParseCameraUpdateArgument(const std::string& argument) {
  const std::string usage = "--camera-update " + argument + ": ";
  const size_t first = argument.find(':');
  const size_t second = first == std::string::npos ? first : argument.find(':', first + 1);
  if (second == std::string::npos) throw UsageError(usage + "expected FAMILY:VERSION:FILE (e.g. realtek:0x0106:cam.bin)");
  CameraUpdateRequest request;
  request.argument = argument;
  request.family = argument.substr(0, first);
  if (request.family == "realtek") request.delivery.imageType = REALTEK_IMAGE1_GUID;
  else if (request.family == "sunplus") request.delivery.imageType = SUNPLUS_IMAGE1_GUID;
  else throw UsageError(usage + "the family is \"realtek\" or \"sunplus\"");

  const std::string version = argument.substr(first + 1, second - first - 1);
  const bool hex = version.starts_with("0x") || version.starts_with("0X");
  const std::string digits = hex ? version.substr(2) : version;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.size() > (hex ? 8u : 10u) || digits.find_first_not_of(allowed) != std::string::npos ||
      std::stoull(digits, nullptr, hex ? 16 : 10) > 0xFFFFFFFFull)
    throw UsageError(usage + "the version is a number from 0 to 0xFFFFFFFF");
  request.delivery.version = static_cast<UINT32>(std::stoull(digits, nullptr, hex ? 16 : 10));

  const std::string file = argument.substr(second + 1);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw UsageError(usage + "the image file " + file + (std::filesystem::exists(file, ec) ? " is not a file" : " does not exist"));
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError(usage + "cannot read the image file " + file);
  request.delivery.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw UsageError(usage + "cannot read the image file " + file);
  if (request.delivery.image.empty()) throw UsageError(usage + "the image file " + file + " is empty");
  return request;
}

std::vector<std::string> DeliverCameraUpdates(const std::vector<CameraUpdateRequest>& requests, std::ostream& log) {
  std::vector<std::string> failures;
  for (const CameraUpdateRequest& request : requests) {
    bool failed = false;
    const std::string line =
        Report(request, host::DeliverCameraUpdate(host::CurrentUsbCameras(), request.delivery), failed);
    log << line << "\n";
    if (failed) failures.push_back(line);
  }
  return failures;
}

}  // namespace sim
