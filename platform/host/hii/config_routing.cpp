/*
 * Routes configuration strings between callers and the drivers that own the settings. Extract and
 * Route share Dispatch, which splits the string, parses each part's header, finds the driver by
 * device path and calls it, turning the driver's progress pointer into an index into the whole
 * string. Export works the other way round: it starts from the drivers in the database and builds
 * the requests itself. Strings returned by drivers pass through TakePoolString, which frees them.
 */
#include "platform/host/hii/config_routing.h"

#include <algorithm>

#include "platform/host/hii/config_string.h"
#include "platform/host/hii/ifr_varstores.h"

namespace host::hii {
namespace {

// "&OFFSET=0&WIDTH=<size>": the whole of a buffer store.
std::u16string WholeBuffer(UINT16 size) {
  std::u16string block = u"&OFFSET=0&WIDTH=";
  // Writes four digits from the highest nibble down, so a size of 300 (0x12c) gives "012c".
  for (int shift = 12; shift >= 0; shift -= 4) block.push_back(u"0123456789abcdef"[(size >> shift) & 0xF]);
  return block;
}

// Skipping empty parts keeps a stray '&' out of the joined string.
void AppendResult(std::u16string& results, const std::u16string& part) {
  if (part.empty()) return;
  if (!results.empty()) results += u'&';
  results += part;
}

}  // namespace

// Empty when the handle has no device path. That matches no parsed header, because
// ParseConfigHeader refuses an empty PATH.
Bytes ConfigRouter::DevicePathOf(EFI_HANDLE handle) {
  VOID* interface = nullptr;
  if (EFI_ERROR(bootServices_->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &interface)) || !interface)
    return {};
  return DevicePathBytes(interface);
}

std::optional<ConfigRouter::Target> ConfigRouter::TargetForPath(const Bytes& path) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(bootServices_->LocateHandleBuffer(ByProtocol, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, nullptr, &count,
                                                  &handles)))
    return std::nullopt;
  std::optional<Target> found;
  // The first handle whose path is equal byte for byte and whose protocol can be fetched wins. The
  // search goes on past a match whose protocol cannot be fetched.
  for (UINTN i = 0; i < count && !found; ++i) {
    if (DevicePathOf(handles[i]) != path) continue;
    VOID* interface = nullptr;
    if (!EFI_ERROR(bootServices_->HandleProtocol(handles[i], &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &interface)))
      found = Target{handles[i], static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL*>(interface)};
  }
  // LocateHandleBuffer allocates the array from pool and leaves freeing it to the caller.
  bootServices_->FreePool(handles);
  return found;
}

std::u16string ConfigRouter::TakePoolString(EFI_STRING string) {
  if (string == nullptr) return {};
  std::u16string text(string);
  bootServices_->FreePool(string);
  return text;
}

// Handles the parts in order and stops at the first failure. Parts already routed by then are not
// undone.
EFI_STATUS ConfigRouter::Dispatch(Direction direction, std::u16string_view text, size_t& progress,
                                  std::u16string* results) {
  for (const ConfigPart& part : SplitMultiConfig(text)) {
    // A failure in a part's first pair is reported at the '&' that joins it to the one before.
    auto report = [&](size_t inPart) { progress = (inPart == 0 && part.start > 0) ? part.start - 1 : part.start + inPart; };
    // A copy, because the driver needs a terminated string and the text may grow below.
    std::u16string piece(text.substr(part.start, part.length));
    ConfigHeader header;
    const ConfigStatus parsed = ParseConfigHeader(piece, header);
    if (EFI_ERROR(parsed.status)) {
      // For a part that starts at index 40, a failure at 12 within it is reported as 52 and one at
      // 0 as 39.
      report(parsed.progress);
      return parsed.status;
    }
    const std::optional<Target> target = TargetForPath(header.path);
    if (!target) {
      report(0);
      return EFI_NOT_FOUND;
    }
    EFI_HII_CONFIG_ACCESS_PROTOCOL* access = target->access;
    // A request of the header alone asks for the whole store its forms declare.
    if (direction == Direction::kExtract && header.length == piece.size())
      for (const VarStoreName& store : BufferVarStoresOf(database_, target->handle))
        if (store.guid == header.guid && store.name == header.name && store.size > 0)
          piece += WholeBuffer(store.size);
    EFI_STRING driverProgress = nullptr;
    EFI_STRING driverResults = nullptr;
    const EFI_STATUS status = direction == Direction::kExtract
                                  ? access->ExtractConfig(access, piece.c_str(), &driverProgress, &driverResults)
                                  : access->RouteConfig(access, piece.c_str(), &driverProgress);
    // Taken before the status is looked at, so a string returned along with an error is freed as
    // well.
    const std::u16string answer = TakePoolString(driverResults);
    if (EFI_ERROR(status)) {
      // The limit is the caller's own part length, without any block appended above. A pointer
      // outside it has no place in the caller's string and is reported as the start of the part.
      const bool inside = driverProgress >= piece.c_str() && driverProgress <= piece.c_str() + part.length;
      report(inside ? static_cast<size_t>(driverProgress - piece.c_str()) : 0);
      return status;
    }
    if (results) AppendResult(*results, answer);
  }
  progress = text.size();
  return EFI_SUCCESS;
}

EFI_STATUS ConfigRouter::Extract(std::u16string_view request, size_t& progress, std::u16string& results) {
  results.clear();
  const EFI_STATUS status = Dispatch(Direction::kExtract, request, progress, &results);
  // Drops the answers of earlier parts, so a failed call hands back no partial result.
  if (EFI_ERROR(status)) results.clear();
  return status;
}

EFI_STATUS ConfigRouter::Route(std::u16string_view configuration, size_t& progress) {
  return Dispatch(Direction::kRoute, configuration, progress, nullptr);
}

EFI_STATUS ConfigRouter::Export(std::u16string& results) {
  results.clear();
  std::vector<EFI_HANDLE> asked;
  for (const auto& record : database_.Lists()) {
    const EFI_HANDLE driver = record->driverHandle;
    // A driver may own several package lists. Its stores are looked up by driver handle, so one
    // visit is enough and a second would repeat them.
    if (driver == nullptr || std::find(asked.begin(), asked.end(), driver) != asked.end()) continue;
    asked.push_back(driver);
    VOID* interface = nullptr;
    if (EFI_ERROR(bootServices_->HandleProtocol(driver, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &interface))) continue;
    auto* access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL*>(interface);
    const Bytes path = DevicePathOf(driver);
    // Without a path no valid header can be written for the driver.
    if (path.empty()) continue;
    for (const VarStoreName& store : BufferVarStoresOf(database_, driver)) {
      if (store.size == 0) continue;
      const std::u16string request = FormatConfigHeader(store.guid, store.name, path) + WholeBuffer(store.size);
      EFI_STRING driverProgress = nullptr;
      EFI_STRING driverResults = nullptr;
      const EFI_STATUS status = access->ExtractConfig(access, request.c_str(), &driverProgress, &driverResults);
      const std::u16string answer = TakePoolString(driverResults);
      if (!EFI_ERROR(status)) AppendResult(results, answer);  // a store its driver will not give is left out
    }
  }
  return EFI_SUCCESS;
}

}  // namespace host::hii
