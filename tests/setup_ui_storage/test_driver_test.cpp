// The form-set test driver: what it publishes, and its configuration access answering
// through the platform's routing protocol, recording every call and updating its forms.
#include <algorithm>
#include <cstring>

#include "form_set_fixture.h"
#include "hii/mFormSetTestAdvanced_ids.h"
#include "hii/mFormSetTestBoot_ids.h"
#include "hii/mFormSetTestDynamic_ids.h"
#include "hii/mFormSetTestHidden_ids.h"
#include "hii/mFormSetTestMain_ids.h"
#include "hii/mFormSetTestPlain_ids.h"
#include "hii/mFormSetTestStrings_ids.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"

namespace {

// A null pointer becomes an empty string, so a recorded text can be compared directly. Where null
// and empty must be told apart, check TextWasNull instead.
std::u16string Text(const CHAR16* s) { return s ? std::u16string(s) : std::u16string(); }
// Takes ownership: the characters are copied before the pool string is freed, so the caller must
// not touch its pointer afterwards.
std::u16string TakeString(EFI_STRING s) {
  std::u16string text = Text(s);
  FreePool(s);
  return text;
}

size_t CountOf(const std::vector<IfrOpcodeAt>& ops, UINT8 opcode) {
  return std::count_if(ops.begin(), ops.end(), [&](const IfrOpcodeAt& op) { return op.opcode == opcode; });
}

using TestDriverTest = FormSetDriverTest;

TEST_F(TestDriverTest, PublishesOnePackageListPerFormSetWithItsClass) {
  struct Case {
    const EFI_GUID* guid;
    std::optional<UINT16> classValue;
  };
  // An empty optional means the exported form set carries no class value at all. The list count is
  // compared with this table below, so a form set added to the driver needs a row here as well.
  const Case cases[] = {{&MAIN_FORMS_FORMSET_GUID, 193}, {&ADVANCED_FORMS_FORMSET_GUID, 194},
                        {&BOOT_FORMS_FORMSET_GUID, 200}, {&DYNAMIC_FORMS_FORMSET_GUID, 201},
                        {&HIDDEN_FORMS_FORMSET_GUID, 202}, {&PLAIN_FORMS_FORMSET_GUID, std::nullopt}};
  const std::vector<host::HiiPackageListInfo> lists = host::ListHiiPackageLists(*platform);
  ASSERT_EQ(lists.size(), std::size(cases));
  for (const Case& c : cases) {
    const ExportedFormSet formSet = Export(*c.guid);
    EXPECT_EQ(formSet.classValue, c.classValue);
    EXPECT_EQ(formSet.owner.DriverHandle, driverHandle);
    // Matching by handle keeps the test independent of the order in which the database lists its
    // packages. The GUID is then checked separately on the entry found.
    auto list = std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.handle == formSet.hiiHandle; });
    ASSERT_NE(list, lists.end());
    EXPECT_EQ(list->guid, *c.guid);
    // The database adds the driver handle's device path.
    EXPECT_EQ(list->packageTypes, (std::vector<UINT8>{EFI_HII_PACKAGE_FORMS, EFI_HII_PACKAGE_STRINGS,
                                                       EFI_HII_PACKAGE_STRINGS, EFI_HII_PACKAGE_DEVICE_PATH}));
    // A string package holds one language, which is why two languages go with two
    // EFI_HII_PACKAGE_STRINGS entries above.
    EXPECT_EQ(list->languages, (std::vector<std::string>{"en-US", "de-DE"}));
  }
}

TEST_F(TestDriverTest, MainFormSetCarriesTheConstructsTheBrowserIsTestedWith) {
  const ExportedFormSet main = Export(MAIN_FORMS_FORMSET_GUID);
  const std::vector<IfrOpcodeAt> ops = WalkForms(main.forms);
  auto firstOf = [&](UINT8 opcode) {
    return std::find_if(ops.begin(), ops.end(), [&](const IfrOpcodeAt& op) { return op.opcode == opcode; });
  };
  // A GRAY_OUT_IF inside a SUPPRESS_IF, and an option inside a condition.
  auto suppress = firstOf(EFI_IFR_SUPPRESS_IF_OP);
  ASSERT_NE(suppress, ops.end());
  // The window is the SUPPRESS_IF itself and at most three opcodes after it, leaving room for its
  // condition before the nested GRAY_OUT_IF. The min keeps the end iterator inside the list when
  // fewer opcodes remain.
  const auto scopeStart = suppress + std::min<std::ptrdiff_t>(4, ops.end() - suppress);
  EXPECT_TRUE(
      std::any_of(suppress, scopeStart, [](const IfrOpcodeAt& op) { return op.opcode == EFI_IFR_GRAY_OUT_IF_OP; }));
  bool optionInCondition = false;
  // The pattern is SUPPRESS_IF at i, a condition of a single opcode at i + 1, and the option at i
  // + 2. Adding to i instead of subtracting from size() keeps the unsigned bound from wrapping on
  // a list shorter than two.
  for (size_t i = 0; i + 2 < ops.size(); ++i)
    optionInCondition |= ops[i].opcode == EFI_IFR_SUPPRESS_IF_OP && ops[i + 2].opcode == EFI_IFR_ONE_OF_OPTION_OP;
  EXPECT_TRUE(optionInCondition);
  EXPECT_EQ(CountOf(ops, EFI_IFR_REFRESH_OP), 1u);
  EXPECT_EQ(CountOf(ops, EFI_IFR_DATE_OP), 2u);
  EXPECT_EQ(CountOf(ops, EFI_IFR_TIME_OP), 2u);
  EXPECT_EQ(CountOf(ops, EFI_IFR_ONE_OF_OPTION_OP), 3u + 12u);
  // A link into the Advanced form set.
  bool crossLink = false;
  for (const IfrOpcodeAt& op : ops) {
    // The length shares its byte with the scope bit, so it has to be masked. A plain EFI_IFR_REF
    // is 15 bytes and names no form set, while EFI_IFR_REF3 is 33 bytes and does. Skipping shorter
    // opcodes keeps the copy below from reading into the next opcode.
    const UINT8 length = main.forms[op.offset + 1] & EFI_IFR_LENGTH_MASK;
    if (op.opcode != EFI_IFR_REF_OP || length < sizeof(EFI_IFR_REF3)) continue;
    EFI_IFR_REF3 ref;
    // Opcodes are packed back to back and can start at an odd offset, so the bytes are copied out
    // rather than read through a cast pointer.
    std::memcpy(&ref, &main.forms[op.offset], sizeof(ref));
    EFI_GUID target;  // aligned, for the comparison
    std::memcpy(&target, &ref.FormSetId, sizeof(target));
    crossLink |= target == ADVANCED_FORMS_FORMSET_GUID && ref.FormId == 5;
  }
  EXPECT_TRUE(crossLink);
  // The DISABLE_IF is followed by statements of the same form.
  auto disable = firstOf(EFI_IFR_DISABLE_IF_OP);
  ASSERT_NE(disable, ops.end());
  // The walk gives a flat list without nesting, so the form is taken to end at the next
  // EFI_IFR_FORM_OP, or at the end of the list if this is the last form.
  auto formEnd = std::find_if(disable, ops.end(), [&](const IfrOpcodeAt& op) { return op.opcode == EFI_IFR_FORM_OP; });
  EXPECT_EQ(CountOf(std::vector<IfrOpcodeAt>(disable, formEnd), EFI_IFR_CHECKBOX_OP), 1u);
}

TEST_F(TestDriverTest, ExtractAndRouteThroughTheRoutingProtocol) {
  // The header names the store but no offsets, so the request asks for the store as a whole.
  const std::u16string header = HeaderOf(u"SharedConfig");
  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  ASSERT_EQ(routing->ExtractConfig(routing, header.c_str(), &progress, &results), EFI_SUCCESS);
  const std::u16string answer = TakeString(results);
  std::vector<UINT8> block(sizeof(SHARED_CONFIG));
  UINTN size = block.size();
  ASSERT_EQ(routing->ConfigToBlock(routing, answer.c_str(), block.data(), &size, &progress), EFI_SUCCESS);
  EXPECT_EQ(block, StoreBytes(driver, u"SharedConfig"));
  std::vector<FORM_SET_TEST_CALL> calls = Calls();
  // ConfigToBlock only converts between text and bytes and never reaches the driver, so the
  // extraction is the one call logged. The log keeps growing through the test, which puts the
  // later RouteConfig at index 1.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, FormSetTestExtractConfig);
  // The request had no elements, yet the driver received an offset and width: the routing protocol
  // filled them in before passing the request on.
  EXPECT_TRUE(Text(calls[0].Text).starts_with(header + u"&OFFSET=0&WIDTH="));

  // New values go back to the driver's store.
  std::vector<UINT8> changed = block;
  changed[offsetof(SHARED_CONFIG, Mode)] = 0;
  changed[offsetof(SHARED_CONFIG, FlagB)] = 1;
  // Numbers in a configuration string are hexadecimal, so 1a asks for 26 bytes from offset 0. The
  // block given to BlockToConfig must reach at least that far.
  const std::u16string request = header + u"&OFFSET=0&WIDTH=1a";
  EFI_STRING config = nullptr;
  ASSERT_EQ(routing->BlockToConfig(routing, request.c_str(), changed.data(), changed.size(), &config, &progress),
            EFI_SUCCESS);
  const std::u16string configuration = TakeString(config);
  ASSERT_EQ(routing->RouteConfig(routing, configuration.c_str(), &progress), EFI_SUCCESS);
  EXPECT_EQ(StoreBytes(driver, u"SharedConfig"), changed);
  calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Kind, FormSetTestRouteConfig);
  EXPECT_EQ(Text(calls[1].Text), configuration);
  EXPECT_EQ(calls[1].Status, EFI_SUCCESS);

  // Values beyond the store are refused and change nothing.
  const std::u16string tooLong = header + u"&OFFSET=0&WIDTH=1&VALUE=09&OFFSET=30&WIDTH=1&VALUE=01";
  EXPECT_NE(routing->RouteConfig(routing, tooLong.c_str(), &progress), EFI_SUCCESS);
  EXPECT_EQ(StoreBytes(driver, u"SharedConfig"), changed);

  // A store the forms declare but the driver does not know.
  const std::u16string unknown = HeaderOf(u"Unanswered") + u"&OFFSET=0&WIDTH=8";
  EXPECT_EQ(routing->ExtractConfig(routing, unknown.c_str(), &progress, &results), EFI_NOT_FOUND);
  // A failed call is logged too, together with the status it returned.
  EXPECT_EQ(Calls().back().Status, EFI_NOT_FOUND);
}

TEST_F(TestDriverTest, ExtractConfigWithoutRequestAnswersForEveryStore) {
  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  // This goes straight to the driver's own interface instead of the routing protocol, so the null
  // request arrives unchanged and is logged as TextWasNull.
  ASSERT_EQ(configAccess->ExtractConfig(configAccess, nullptr, &progress, &results), EFI_SUCCESS);
  const std::u16string all = TakeString(results);
  for (const char16_t* name : {u"SharedConfig", u"MainConfig", u"BootConfig", u"DynamicConfig"}) {
    const size_t at = all.find(HeaderOf(name));
    // The name is narrowed one character at a time for the failure message, which is enough for
    // these ASCII names.
    ASSERT_NE(at, std::u16string::npos) << std::string(name, name + std::char_traits<char16_t>::length(name));
    std::vector<UINT8> block(StoreBytes(driver, name).size());
    UINTN size = block.size();
    // The answers for all stores are joined in one string, and a store's part runs up to the next
    // "&GUID=". For the last store find returns npos, and substr cuts the resulting huge count at
    // the end of the text.
    const std::u16string part = all.substr(at, all.find(u"&GUID=", at + 1) - at);
    ASSERT_EQ(routing->ConfigToBlock(routing, part.c_str(), block.data(), &size, &progress), EFI_SUCCESS);
    EXPECT_EQ(block, StoreBytes(driver, name));
  }
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_TRUE(Calls()[0].TextWasNull);
}

TEST_F(TestDriverTest, CallbacksAreRecordedAndAnswered) {
  EFI_IFR_TYPE_VALUE value{};
  value.b = TRUE;
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  EXPECT_EQ(configAccess->Callback(configAccess, EFI_BROWSER_ACTION_CHANGED, MAIN_FORMS_QID_Enabled,
                                   EFI_IFR_TYPE_BOOLEAN, &value, &request),
            EFI_SUCCESS);
  EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_NONE);
  EXPECT_EQ(configAccess->Callback(configAccess, EFI_BROWSER_ACTION_CHANGING, MAIN_FORMS_QID_SubmitExit,
                                   EFI_IFR_TYPE_ACTION, &value, &request),
            EFI_SUCCESS);
  EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_SUBMIT);

  const std::vector<FORM_SET_TEST_CALL> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, FormSetTestCallback);
  EXPECT_EQ(calls[0].Action, EFI_BROWSER_ACTION_CHANGED);
  EXPECT_EQ(calls[0].QuestionId, MAIN_FORMS_QID_Enabled);
  EXPECT_EQ(calls[0].Type, EFI_IFR_TYPE_BOOLEAN);
  EXPECT_EQ(calls[0].Value.b, TRUE);
  // The logged ActionRequest is the driver's answer, not the caller's input: the request went in
  // as NONE and was recorded as SUBMIT.
  EXPECT_EQ(calls[1].ActionRequest, EFI_BROWSER_ACTION_REQUEST_SUBMIT);
  // A null ActionRequest is refused, since the driver would have nowhere to put its answer. The
  // log was copied before this call, so the count of two above is not affected.
  EXPECT_EQ(configAccess->Callback(configAccess, EFI_BROWSER_ACTION_CHANGING, 1, 0, &value, nullptr),
            EFI_INVALID_PARAMETER);
}

TEST_F(TestDriverTest, LanguageCallbackSwitchesPlatformLangBackAndForth) {
  const EFI_HII_HANDLE main = driver->GetHiiHandle(&MAIN_FORMS_FORMSET_GUID);
  auto title = [&] {
    // A null language asks for the string in the current platform language, so reading the title
    // again shows whether the callback switched it.
    EFI_STRING s = HiiGetString(main, STR_MAIN_TITLE, nullptr);
    return TakeString(s);
  };
  EXPECT_EQ(title(), u"Main");
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  EFI_IFR_TYPE_VALUE value{};
  // The same question is triggered twice: the first pass turns English into German, the second
  // turns it back. Ending in English matters for the check below, where an unwanted switch would
  // show up as "Haupt".
  for (const char16_t* expected : {u"Haupt", u"Main"}) {
    ASSERT_EQ(configAccess->Callback(configAccess, EFI_BROWSER_ACTION_CHANGING, MAIN_FORMS_QID_SwitchLanguage,
                                     EFI_IFR_TYPE_ACTION, &value, &request),
              EFI_SUCCESS);
    EXPECT_EQ(title(), expected);
  }
  // Only the CHANGING callback acts.
  ASSERT_EQ(configAccess->Callback(configAccess, EFI_BROWSER_ACTION_RETRIEVE, MAIN_FORMS_QID_SwitchLanguage,
                                   EFI_IFR_TYPE_ACTION, &value, &request),
            EFI_SUCCESS);
  EXPECT_EQ(title(), u"Main");
}

struct FormsNotice {
  EFI_HII_HANDLE handle;
  std::vector<UINT8> package;
};
// The notification function receives no context pointer, so its records go into a global. A test
// must clear it before registering.
std::vector<FormsNotice> gFormsAdded;

EFI_STATUS EFIAPI RecordFormsAdded(UINT8, const EFI_GUID*, const EFI_HII_PACKAGE_HEADER* package,
                                   EFI_HII_HANDLE handle, EFI_HII_DATABASE_NOTIFY_TYPE) {
  const auto* bytes = reinterpret_cast<const UINT8*>(package);
  // The whole package is copied, header included, because Length counts the header. That makes it
  // directly comparable with an exported form package.
  gFormsAdded.push_back({handle, std::vector<UINT8>(bytes, bytes + package->Length)});
  return EFI_SUCCESS;
}

TEST_F(TestDriverTest, CallbackUpdatesItsFormPackage) {
  const ExportedFormSet before = Export(DYNAMIC_FORMS_FORMSET_GUID);
  EXPECT_EQ(CountOf(WalkForms(before.forms), EFI_IFR_CHECKBOX_OP), 0u);
  gFormsAdded.clear();
  EFI_HANDLE notify = nullptr;
  ASSERT_EQ(database->RegisterPackageNotify(database, EFI_HII_PACKAGE_FORMS, nullptr, RecordFormsAdded,
                                            EFI_HII_DATABASE_NOTIFY_ADD_PACK, &notify),
            EFI_SUCCESS);
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  EFI_IFR_TYPE_VALUE value{};
  ASSERT_EQ(configAccess->Callback(configAccess, EFI_BROWSER_ACTION_CHANGING, DYNAMIC_FORMS_QID_AddStatement,
                                   EFI_IFR_TYPE_ACTION, &value, &request),
            EFI_SUCCESS);
  // Recording stops here, so gFormsAdded holds only what was added while the callback ran.
  database->UnregisterPackageNotify(database, notify);

  const ExportedFormSet after = Export(DYNAMIC_FORMS_FORMSET_GUID);
  // The handle must survive the update: the forms are replaced inside the existing package list,
  // so handles held elsewhere keep working.
  EXPECT_EQ(after.hiiHandle, before.hiiHandle);
  const std::vector<IfrOpcodeAt> ops = WalkForms(after.forms);
  EXPECT_EQ(CountOf(ops, EFI_IFR_CHECKBOX_OP), 1u);
  EXPECT_EQ(CountOf(ops, EFI_IFR_TEXT_OP), 1u);
  // The update reached the database's watchers during the callback, as the browser sees it.
  ASSERT_EQ(gFormsAdded.size(), 1u);
  EXPECT_EQ(gFormsAdded[0].handle, before.hiiHandle);
  EXPECT_EQ(gFormsAdded[0].package, after.forms);
  // The strings stayed.
  EXPECT_EQ(TakeString(HiiGetString(after.hiiHandle, STR_ADDED, nullptr)), u"Added by the driver");
}

}  // namespace
