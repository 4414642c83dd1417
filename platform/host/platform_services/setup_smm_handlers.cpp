/*
 * Answers two SMM messages: a platform flags query and a factory data request.
 * InstallSetupSmmHandlers registers a handler for each. The factory handler copies the request out
 * of the message, gets a status from AnswerFactoryData and copies the request back with that
 * status in it. On the way the string passes through RequestString and Printable, and Commit
 * stores it as a variable when the command asks for that.
 */
#include <cstring>
#include <memory>

#include "platform/host/platform_services/platform_services.h"
#include "platform/host/smm/smm_model.h"
#include "velk/setup_forms.h"

namespace host {
namespace {

constexpr size_t kFactoryConfigChars = 249;
// 500 bytes hold 249 two-byte characters and a zero terminator; the build id sizes follow the same
// rule, (55 + 1) * 2 = 112.
constexpr size_t kFactoryConfigSize = 500;
constexpr size_t kBuildIdChars = 55;
constexpr size_t kBuildIdSize = 112;
constexpr UINT32 kFactoryAttributes = 0x7;

// The string a request points at, read only inside communication memory. nullopt when it
// leaves that memory before its terminator or is longer than maxChars.
std::optional<std::u16string> RequestString(const SmmModel& smm, UINT64 address, size_t maxChars) {
  std::u16string text;
  for (size_t i = 0;; ++i) {
    const auto* at = reinterpret_cast<const CHAR16*>(static_cast<uintptr_t>(address)) + i;
    // Checked per character before the read, because the string's length is unknown until its
    // terminator turns up.
    if (!smm.InRegion(at, sizeof(CHAR16))) return std::nullopt;
    CHAR16 c;
    std::memcpy(&c, at, sizeof(c));
    if (c == 0) return text;
    if (text.size() == maxChars) return std::nullopt;
    text.push_back(c);
  }
}

bool Printable(const std::u16string& text, size_t maxChars) {
  if (text.empty() || text.size() > maxChars) return false;
  for (char16_t c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

EFI_STATUS Commit(const CHAR16* name, const std::u16string& text, size_t size) {
  // The variable has a fixed size whatever the text length, and the zero fill supplies the
  // terminator. The text must fit in size bytes, which the caller's Printable check ensures.
  std::vector<UINT8> data(size, 0);
  std::memcpy(data.data(), text.data(), text.size() * sizeof(CHAR16));
  return Platform::Current().RuntimeServices()->SetVariable(const_cast<CHAR16*>(name), &FACTORY_DATA_GUID,
                                                            kFactoryAttributes, data.size(), data.data());
}

EFI_STATUS AnswerFactoryData(const SmmModel& smm, const FACTORY_DATA_REQUEST& request) {
  const bool buildId = request.Command == FactoryDataCommitBuildId;
  if (request.Command > FactoryDataCommitBuildId) return EFI_UNSUPPORTED;
  const size_t maxChars = buildId ? kBuildIdChars : kFactoryConfigChars;
  // One character more than allowed is still read, so that a long string is refused as invalid.
  const std::optional<std::u16string> text = RequestString(smm, request.String, maxChars + 1);
  // For a build id, 55 characters can pass, 56 are read but fail Printable, and 57 already end
  // here.
  if (!text) return EFI_ACCESS_DENIED;
  if (!Printable(*text, maxChars)) return buildId ? EFI_INVALID_PARAMETER : EFI_CRC_ERROR;
  switch (request.Command) {
    case FactoryDataValidateConfig: return EFI_SUCCESS;
    case FactoryDataCommitConfig: return Commit(u"FactoryConfig", *text, kFactoryConfigSize);
    default: return Commit(u"BuildId", *text, kBuildIdSize);
  }
}

}  // namespace

void InstallSetupSmmHandlers(Platform& platform, const SetupSmmOptions& options) {
  const UINT8 flag = options.platformFlag;
  RegisterSmmHandler(platform, PLATFORM_FLAGS_SMM_GUID, [flag](std::span<UINT8> data) {
    if (data.size() != PLATFORM_FLAGS_MESSAGE_LENGTH) return EFI_INVALID_PARAMETER;
    data[0] = 0;
    data[1] = flag;
    return EFI_SUCCESS;
  });
  // Copied out of options, so the handler does not depend on the caller's object staying alive.
  const std::optional<EFI_STATUS> forced = options.factoryDataAnswer;
  RegisterSmmHandler(platform, FACTORY_DATA_SMM_GUID, [forced](std::span<UINT8> data) {
    if (data.size() != sizeof(FACTORY_DATA_REQUEST)) return EFI_INVALID_PARAMETER;
    FACTORY_DATA_REQUEST request;
    std::memcpy(&request, data.data(), sizeof(request));
    // A forced status skips AnswerFactoryData, so no string is read and no variable is written.
    request.Status = forced ? *forced : AnswerFactoryData(CurrentSmm(), request);
    std::memcpy(data.data(), &request, sizeof(request));
    // Success here means the message was well formed; the outcome of the command travels in
    // request.Status.
    return EFI_SUCCESS;
  });
}

}  // namespace host
