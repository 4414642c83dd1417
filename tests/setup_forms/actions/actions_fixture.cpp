#include "actions_fixture.h"

#include <cstring>

#include "hii/mActionForms.h"
#include "hii/mActionFormsMore.h"
#include "hii/mActionStrings.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "platform/host/components/audio_alert_service.h"
#include "platform/host/components/extended_cmos_model.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/platform_services/platform_services.h"
#include "platform/host/smm/smm_model.h"
#include "platform/host/variables/variable_store.h"
#include "setup_forms/actions/config_access.h"
#include "uefi/protocol/form_browser2.h"
#include "uefi/protocol/hii_config_routing.h"
#include "velk/setup_ui_dialog.h"
#include "velk/setup_ui_session.h"

ActionsTest* ActionsTest::current_ = nullptr;

namespace {

EFI_SET_VARIABLE gRealSetVariable = nullptr;
EFI_FREE_POOL gRealFreePool = nullptr;

// Notes a dialog string that is freed with its text still in it.
EFI_STATUS EFIAPI CheckingFreePool(VOID* buffer) {
  ActionsTest* test = ActionsTest::current_;
  if (test != nullptr) {
    auto found = test->handedOut_.find(buffer);
    if (found != test->handedOut_.end()) {
      const auto* chars = static_cast<const CHAR16*>(buffer);
      for (size_t i = 0; i < found->second; ++i)
        if (chars[i] != 0) {
          ++test->freedUnwiped_;
          break;
        }
      test->handedOut_.erase(found);
    }
  }
  return gRealFreePool(buffer);
}
unsigned gSetVariableCalls = 0;

EFI_STATUS EFIAPI CountingSetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size,
                                      const VOID* data) {
  ++gSetVariableCalls;
  return gRealSetVariable(name, guid, attributes, size, data);
}

std::string GuidKey(const EFI_GUID& guid) { return std::string(reinterpret_cast<const char*>(&guid), sizeof(guid)); }

std::u16string Hex(const UINT8* bytes, size_t count) {
  static const char16_t digits[] = u"0123456789abcdef";
  std::u16string text;
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xF];
  }
  return text;
}

std::u16string Header(const EFI_GUID& guid, const std::u16string& name) {
  std::u16string header = u"GUID=" + Hex(reinterpret_cast<const UINT8*>(&guid), sizeof(guid)) + u"&NAME=";
  for (char16_t c : name) {
    UINT8 be[2] = {static_cast<UINT8>(c >> 8), static_cast<UINT8>(c)};
    header += Hex(be, 2);
  }
  return header + u"&PATH=00";
}

EFI_HII_CONFIG_ROUTING_PROTOCOL* Routing() {
  VOID* interface = nullptr;
  host::Platform::Current().BootServices()->LocateProtocol(&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, nullptr, &interface);
  return static_cast<EFI_HII_CONFIG_ROUTING_PROTOCOL*>(interface);
}

std::u16string WidthText(size_t width) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%zx", width);
  return std::u16string(buffer, buffer + std::strlen(buffer));
}

CHAR16* PoolCopy(const std::u16string& text) {
  VOID* buffer = nullptr;
  host::Platform::Current().BootServices()->AllocatePool(EfiBootServicesData, (text.size() + 1) * 2, &buffer);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * 2);
  return static_cast<CHAR16*>(buffer);
}

ShownDialog Shown(const CHAR16* title, UI_TEXT_LINE** lines) {
  ShownDialog shown;
  if (title != nullptr) shown.title = title;
  for (UINTN i = 0; lines != nullptr && lines[i] != nullptr; ++i) {
    shown.lines.push_back(lines[i]->Text != nullptr ? lines[i]->Text : u"");
    shown.kinds.push_back(lines[i]->Greyed);
  }
  return shown;
}

// ---- Scripted setup-UI dialogs ----
EFI_STATUS EFIAPI InputString(const CHAR16* title, UI_DIALOG_IMAGE*, UI_TEXT_LINE** lines, BOOLEAN password,
                              UINT16 maxLength, UINT16* length, CHAR16** string) {
  ActionsTest& test = *ActionsTest::current_;
  ShownDialog shown = Shown(title, lines);
  shown.password = password;
  shown.maxLength = maxLength;
  test.inputs_.push_back(shown);
  *length = 0;
  *string = nullptr;
  if (test.answers_.empty()) {
    ADD_FAILURE() << "an input dialog opened with no answer scripted";
    return EFI_ABORTED;
  }
  TypedAnswer answer = test.answers_.front();
  test.answers_.pop_front();
  if (answer.text) {
    *string = PoolCopy(*answer.text);
    test.handedOut_[*string] = answer.text->size();
    *length = static_cast<UINT16>(answer.text->size());
  }
  return answer.status;
}

EFI_STATUS EFIAPI MessageBox(const CHAR16* title, UI_DIALOG_IMAGE*, UI_TEXT_LINE** lines, UI_CHOICE** buttons,
                             UINT16*, BOOLEAN, BOOLEAN, UINT16, UINT64* result, BOOLEAN, UINT16, BOOLEAN) {
  ShownDialog shown = Shown(title, lines);
  for (UINTN i = 0; buttons != nullptr && buttons[i] != nullptr; ++i) shown.buttons.push_back(buttons[i]->Text);
  ActionsTest::current_->messages_.push_back(shown);
  if (result != nullptr) *result = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Unsupported() { return EFI_UNSUPPORTED; }

SETUP_UI_DIALOG_PROTOCOL MakeDialogs() {
  SETUP_UI_DIALOG_PROTOCOL dialogs{};
  dialogs.InputString = InputString;
  dialogs.Reserved5 = Unsupported;
  dialogs.MessageBox = MessageBox;
  return dialogs;
}
SETUP_UI_DIALOG_PROTOCOL gDialogs = MakeDialogs();

BOOLEAN EFIAPI ConfirmExit() {
  ++ActionsTest::current_->exitQuestions_;
  return ActionsTest::current_->exitAnswer_.value_or(false);
}
SETUP_UI_EXIT_PROTOCOL gExit = {ConfirmExit, ConfirmExit};

// ---- A form browser keeping one copy per store ----
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL*, UINTN* size, EFI_STRING data, BOOLEAN retrieve,
                                  const EFI_GUID* guid, const CHAR16* name) {
  ActionsTest& test = *ActionsTest::current_;
  if (guid == nullptr || name == nullptr) return EFI_UNSUPPORTED;
  auto store = test.stores_.find({GuidKey(*guid), name});
  if (store == test.stores_.end()) return EFI_NOT_FOUND;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = Routing();
  std::u16string header = Header(*guid, name);
  if (retrieve) {
    std::u16string request = header + u"&OFFSET=0&WIDTH=" + WidthText(store->second.size());
    EFI_STRING config = nullptr;
    EFI_STRING progress = nullptr;
    EFI_STATUS status = routing->BlockToConfig(routing, request.c_str(), store->second.data(), store->second.size(),
                                               &config, &progress);
    if (EFI_ERROR(status)) return status;
    std::u16string body(std::u16string(config).substr(header.size() + 1));
    host::Platform::Current().BootServices()->FreePool(config);
    UINTN needed = (body.size() + 1) * sizeof(CHAR16);
    if (*size < needed) {
      *size = needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(data, body.c_str(), needed);
    *size = needed;
    return EFI_SUCCESS;
  }
  std::u16string config = header + u"&" + data;
  UINTN blockSize = store->second.size();
  EFI_STRING progress = nullptr;
  return routing->ConfigToBlock(routing, config.c_str(), store->second.data(), &blockSize, &progress);
}
EFI_FORM_BROWSER2_PROTOCOL gBrowser = {nullptr, BrowserCallback};

std::vector<UINT8> Framed(const UINT8* package, size_t size) {
  std::vector<UINT8> framed(sizeof(UINT32) + size);
  UINT32 length = static_cast<UINT32>(framed.size());
  std::memcpy(framed.data(), &length, sizeof(length));
  std::memcpy(framed.data() + sizeof(length), package, size);
  return framed;
}

void Install(host::Platform& platform, const EFI_GUID& guid, VOID* interface) {
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(platform.BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface),
            EFI_SUCCESS);
}

}  // namespace

// The driver state the start-up would leave.
SETUP_FORMSET_CONTEXT* mFormSetContexts = nullptr;
EFI_HII_HANDLE mSetupFormsStringsHandle = nullptr;

void ActionsTest::Boot(const ActionsPlatformOptions& options) {
  current_ = this;
  mSetupFormsStringsHandle = nullptr;
  platform_.reset();
  platform_ = std::make_unique<host::Platform>();
  host::Platform& platform = *platform_;
  VelkLibInit(platform.FirmwareImageHandle(), platform.SystemTable());
  host::InstallHiiServices(platform);
  host::InstallExtendedCmos(platform, {});
  host::InstallAudioAlert(platform, false);
  host::InstallSmm(platform);
  host::InstallSetupSmmHandlers(platform);
  services_ = &host::InstallSetupServices(platform, options.services);
  if (options.dialogs) Install(platform, SETUP_UI_DIALOG_PROTOCOL_GUID, &gDialogs);
  if (options.browser) Install(platform, EFI_FORM_BROWSER2_PROTOCOL_GUID, &gBrowser);
  exitAnswer_ = options.exitAnswer;
  if (options.exitAnswer) Install(platform, SETUP_UI_EXIT_PROTOCOL_GUID, &gExit);

  gRealSetVariable = platform.RuntimeServices()->SetVariable;
  platform.RuntimeServices()->SetVariable = CountingSetVariable;
  gSetVariableCalls = 0;
  gRealFreePool = platform.BootServices()->FreePool;
  platform.BootServices()->FreePool = CheckingFreePool;
  handedOut_.clear();
  freedUnwiped_ = 0;

  std::vector<UINT8> strings = Framed(mActionStrings, mActionStringsSize);
  mSetupFormsStringsHandle = HiiAddPackages(&SETUP_FORMS_STRINGS_GUID, nullptr, strings.data(), nullptr);
  ASSERT_NE(mSetupFormsStringsHandle, nullptr);
  std::vector<UINT8> forms = Framed(mActionForms, mActionFormsSize);
  ASSERT_NE(HiiAddPackages(&SETUP_MAIN_FORMSET_GUID, nullptr, strings.data(), forms.data(), nullptr), nullptr);
  std::vector<UINT8> moreForms = Framed(mActionFormsMore, mActionFormsMoreSize);
  ASSERT_NE(HiiAddPackages(&SETUP_SECURITY_FORMSET_GUID, nullptr, strings.data(), moreForms.data(), nullptr), nullptr);

  access_ = {SetupFormsExtractConfig, SetupFormsRouteConfig, SetupFormsCallback};
  answers_.clear();
  inputs_.clear();
  messages_.clear();
  stores_.clear();
  exitQuestions_ = 0;
  reset_.reset();
}

ActionsTest::~ActionsTest() {
  for (auto& restore : restores_) restore();
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answers were not used";
  mSetupFormsStringsHandle = nullptr;
  current_ = nullptr;
}

void ActionsTest::SetBrowserStore(const EFI_GUID& guid, const std::u16string& name, std::vector<UINT8> bytes) {
  stores_[{GuidKey(guid), name}] = std::move(bytes);
}

std::vector<UINT8>& ActionsTest::BrowserStore(const EFI_GUID& guid, const std::u16string& name) {
  return stores_.at({GuidKey(guid), name});
}

bool ActionsTest::HasBrowserStore(const EFI_GUID& guid, const std::u16string& name) const {
  return stores_.count({GuidKey(guid), name}) != 0;
}

void ActionsTest::SetVariable(const std::u16string& name, const EFI_GUID& guid, std::vector<UINT8> bytes,
                              UINT32 attributes) {
  ASSERT_EQ(platform_->Variables().Set(name.c_str(), &guid, attributes, bytes.size(), bytes.data()), EFI_SUCCESS);
}

std::optional<std::vector<UINT8>> ActionsTest::Variable(const std::u16string& name, const EFI_GUID& guid,
                                                        UINT32* attributes) {
  const host::VariableRecord* record = platform_->Variables().Find(name, guid);
  if (record == nullptr) return std::nullopt;
  if (attributes != nullptr) *attributes = record->attributes;
  return record->data;
}

unsigned ActionsTest::SetVariableCalls() const { return gSetVariableCalls; }

EFI_STATUS ActionsTest::Press(EFI_QUESTION_ID question) {
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  try {
    return access_.Callback(&access_, EFI_BROWSER_ACTION_CHANGED, question, 0, nullptr, &request);
  } catch (const host::ResetRequest& reset) {
    reset_ = reset;
    return EFI_SUCCESS;
  }
}

std::u16string ActionsTest::Text(EFI_STRING_ID id) {
  auto text = host::GetHiiString(host::Platform::Current(), mSetupFormsStringsHandle, id, "en-US");
  return text.value_or(u"<missing>");
}

std::u16string ActionsTest::Utf16(const std::vector<UINT8>& bytes, size_t firstChar, size_t chars) const {
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), bytes.data() + firstChar * 2, chars * 2);
  return text;
}

std::u16string ActionsTest::ConfigFor(const EFI_GUID& guid, const std::u16string& name,
                                      const std::vector<UINT8>& bytes) {
  std::u16string request = RequestFor(guid, name, bytes.size());
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = Routing();
  EFI_STRING config = nullptr;
  EFI_STRING progress = nullptr;
  EXPECT_EQ(routing->BlockToConfig(routing, request.c_str(), bytes.data(), bytes.size(), &config, &progress),
            EFI_SUCCESS);
  std::u16string text = config != nullptr ? config : u"";
  if (config != nullptr) platform_->BootServices()->FreePool(config);
  return text;
}

std::u16string ActionsTest::RequestFor(const EFI_GUID& guid, const std::u16string& name, size_t width) {
  return Header(guid, name) + u"&OFFSET=0&WIDTH=" + WidthText(width);
}
