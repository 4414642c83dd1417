// The platform components of the setup UI, reached through their protocols and ports as
// the drivers reach them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver_boot.h"
#include "lib/cpu_io.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "platform/host/components/audio_alert_service.h"
#include "platform/host/components/extended_cmos_model.h"
#include "platform/host/components/pcd_keys.h"
#include "platform/host/hii/hii_services.h"
#include "uefi/protocol/pcd.h"
#include "velk/audio_alert.h"
#include "velk/fast_boot.h"
#include "velk/platform_pcd.h"
#include "velk/setup_string_provider.h"

namespace {

// Also spelled out as key text in DescriptionKeysNameTokensInTheirSpaces, so these fields and
// those strings have to change together.
constexpr EFI_GUID kNamedSpace = {0x4ecde820, 0x892d, 0x4b17, {0x86, 0x09, 0x34, 0x5c, 0xd6, 0x1e, 0x06, 0xd2}};

// Gathers the ids that the all-languages test checks one by one. A field left out here goes
// unchecked there.
std::vector<EFI_STRING_ID> UsedIds(const SETUP_STRING_PROVIDER_PROTOCOL& r) {
  return {r.YesButton,     r.NoButton,        r.CancelButton,       r.SaveQuestion,  r.ExitTitle,
          r.SessionText18, r.SessionText20,   r.HelpButton,         r.NumericHint,   r.OrderBrowseHint,
          r.OrderBrowseHintAlt, r.OrderMoveHint, r.OrderMoveHintAlt, r.BalloonClose, r.GeneralHelp,
          r.SessionText54, r.SessionText56,   r.SessionText58,      r.StringHint};
}

TEST(StringProvider, EveryIdTheUiReadsNamesAStringInAllLanguages) {
  DriverBoot boot({}, {}, false);
  auto* record = boot.Locate<SETUP_STRING_PROVIDER_PROTOCOL>(SETUP_STRING_PROVIDER_PROTOCOL_GUID);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->Strings, nullptr);
  CHAR8* languages = HiiGetSupportedLanguages(record->Strings);
  ASSERT_NE(languages, nullptr);
  // The comparison is exact, order and separators included. The loop below repeats the list, so a
  // new language goes into both places.
  EXPECT_STREQ(languages, "en-US;da-DA;de-DE;es-ES;fi-FI;fr-FR;it-IT;ja-JA;nl-BE;no-NO;pt-PT;sv-SV;zh-CN;zh-TW;ru-RU");
  FreePool(languages);
  for (const char* language : {"en-US", "da-DA", "de-DE", "es-ES", "fi-FI", "fr-FR", "it-IT", "ja-JA", "nl-BE",
                               "no-NO", "pt-PT", "sv-SV", "zh-CN", "zh-TW", "ru-RU"})
    for (EFI_STRING_ID id : UsedIds(*record)) {
      // Zero is not a valid HII string id, so an unset field ends the test here, while a missing
      // text below is only recorded and the loop goes on.
      ASSERT_NE(id, 0);
      const auto text = host::GetHiiString(*boot.platform, record->Strings, id, language);
      EXPECT_TRUE(text && !text->empty()) << language << " lacks " << id;
    }
}

// The ids stay fixed while the language changes: YesButton reads "Yes", then "Ja", then "はい" from
// the same record.
TEST(StringProvider, TextsFollowThePlatformLanguage) {
  DriverBoot boot({}, {}, false);
  auto* record = boot.Locate<SETUP_STRING_PROVIDER_PROTOCOL>(SETUP_STRING_PROVIDER_PROTOCOL_GUID);
  ASSERT_NE(record, nullptr);
  struct Case {
    const char* language;
    std::u16string yes, help;
  } cases[] = {{"en-US", u"Yes", u"Help"}, {"de-DE", u"Ja", u"Hilfe"}, {"ja-JA", u"はい", u"ヘルプ"}};
  for (const Case& c : cases) {
    SetPlatformLanguage(c.language);
    for (auto [id, expected] : {std::pair{record->YesButton, c.yes}, std::pair{record->HelpButton, c.help}}) {
      // The null language makes the lookup follow PlatformLang, which is why it is set before the
      // read. The returned text is a pool copy that the caller frees.
      CHAR16* text = HiiGetString(record->Strings, id, nullptr);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), expected) << c.language;
      FreePool(text);
    }
  }
}

TEST(StringProvider, LeftOutWhenTheDescriptionHasNone) {
  host::ComponentOptions options;
  options.stringProvider = false;
  DriverBoot boot({}, options, false);
  EXPECT_EQ(boot.Locate<SETUP_STRING_PROVIDER_PROTOCOL>(SETUP_STRING_PROVIDER_PROTOCOL_GUID), nullptr);
}

// Both protocols work on one store, so a value written through either table has to read back
// through the other. The checks run in sequence and later ones depend on earlier writes.
TEST(PcdService, BooleansOfTheDefaultAndNamedSpacesThroughBothProtocols) {
  host::ComponentOptions options;
  // A nullopt space means the default token space. The last entry exists only under kNamedSpace.
  options.pcdBooleans = {{std::nullopt, 454, true}, {std::nullopt, 455, false}, {kNamedSpace, 0x2000002B, true}};
  DriverBoot boot({}, options, false);
  auto* pi = boot.Locate<EFI_PCD_PROTOCOL>(EFI_PCD_PROTOCOL_GUID);
  auto* legacy = boot.Locate<PCD_PROTOCOL>(PCD_PROTOCOL_GUID);
  ASSERT_TRUE(pi && legacy);

  EXPECT_TRUE(legacy->GetBool(454));
  EXPECT_TRUE(pi->GetBool(nullptr, 454));
  EXPECT_FALSE(legacy->GetBool(455));
  EXPECT_TRUE(pi->GetBool(&kNamedSpace, 0x2000002B));
  EXPECT_TRUE(legacy->GetBoolEx(&kNamedSpace, 0x2000002B));
  EXPECT_FALSE(legacy->GetBool(0x2000002B)) << "named tokens are not in the default space";
  EXPECT_FALSE(pi->GetBool(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN)) << "declared FALSE";

  // 455 was declared FALSE, so the TRUE read through the other protocol can only come from this
  // write.
  EXPECT_EQ(legacy->SetBool(455, TRUE), EFI_SUCCESS);
  EXPECT_TRUE(pi->GetBool(nullptr, 455));
  EXPECT_EQ(pi->SetBool(&kNamedSpace, 0x2000002B, FALSE), EFI_SUCCESS);
  EXPECT_FALSE(legacy->GetBoolEx(&kNamedSpace, 0x2000002B));
  EXPECT_EQ(pi->SetBool(&kNamedSpace, 551, TRUE), EFI_SUCCESS) << "an undeclared dynamic token is added";
  EXPECT_TRUE(pi->GetBool(&kNamedSpace, 551));

  // GetSize gives one byte for this token, the size of a UINT8, and Set8 is still refused: the
  // type has to match, not just the size.
  EXPECT_EQ(legacy->Set8(454, 3), EFI_INVALID_PARAMETER) << "a boolean is not a UINT8";
  EXPECT_EQ(pi->GetSize(nullptr, 454), 1u);
  // An absent token has size 0, which tells it apart from a declared boolean with size 1.
  EXPECT_EQ(pi->GetSize(nullptr, 999), 0u);
}

TEST(PcdService, WalksTokensAndSpacesAndCallsBackOnSet) {
  host::ComponentOptions options;
  options.pcdBooleans = {{std::nullopt, 454, true}, {std::nullopt, 542, false}, {kNamedSpace, 7, true}};
  DriverBoot boot({}, options, false);
  auto* pi = boot.Locate<EFI_PCD_PROTOCOL>(EFI_PCD_PROTOCOL_GUID);
  ASSERT_NE(pi, nullptr);

  // Token 0 both starts and ends the walk: 0 gives 454, 454 gives 542, 542 gives 0. Token 7
  // belongs to kNamedSpace and must not show up here.
  std::vector<UINTN> tokens;
  UINTN token = 0;
  do {
    ASSERT_EQ(pi->GetNextToken(nullptr, &token), EFI_SUCCESS);
    if (token != 0) tokens.push_back(token);
  } while (token != 0);
  EXPECT_EQ(tokens, (std::vector<UINTN>{454, 542}));
  // Stepping on from a token the space does not hold is an error, unlike the end of the walk,
  // which is EFI_SUCCESS with token 0.
  token = 12345;
  EXPECT_EQ(pi->GetNextToken(nullptr, &token), EFI_NOT_FOUND);

  std::vector<EFI_GUID> spaces;
  // The same scheme as for tokens, with a null pointer as start and end. The GUIDs are copied out,
  // so the checks below do not depend on the service's pointers.
  const EFI_GUID* space = nullptr;
  do {
    ASSERT_EQ(pi->GetNextTokenSpace(&space), EFI_SUCCESS);
    if (space != nullptr) spaces.push_back(*space);
  } while (space != nullptr);
  ASSERT_EQ(spaces.size(), 2u);  // the named one and the platform's own
  // Either order is accepted, as the walk's order of spaces is not part of the test.
  EXPECT_TRUE(spaces[0] == kNamedSpace || spaces[1] == kNamedSpace);

  // Static because the callback has to convert to a plain function pointer, which a lambda with
  // captures cannot do.
  static int calls;
  static BOOLEAN seen;
  // Cleared by hand since statics keep their values when the test is repeated in one process.
  calls = 0;
  auto callback = [](const EFI_GUID*, UINTN, VOID* data, UINTN size) EFIAPI {
    ++calls;
    // The size is tested first, so the byte is read only when exactly one was passed.
    seen = size == 1 && *static_cast<UINT8*>(data) != 0;
  };
  ASSERT_EQ(pi->CallbackOnSet(nullptr, 542, callback), EFI_SUCCESS);
  pi->SetBool(nullptr, 542, TRUE);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(seen);
  ASSERT_EQ(pi->CancelCallback(nullptr, 542, callback), EFI_SUCCESS);
  // The count has to stay at 1 here, showing that the cancelled callback is no longer run by a
  // set.
  pi->SetBool(nullptr, 542, FALSE);
  EXPECT_EQ(calls, 1);
}

// Accepted keys are a decimal or 0x token, a GUID in either case with or without braces followed
// by a colon and token, and a known name. 0x1C6 is 256 + 192 + 6 = 454, the same token as the
// first key.
TEST(PcdService, DescriptionKeysNameTokensInTheirSpaces) {
  struct Case {
    const char* key;
    std::optional<EFI_GUID> space;
    UINTN token;
  } good[] = {{"454", std::nullopt, 454},
              {"0x1C6", std::nullopt, 454},
              {"4ECDE820-892D-4B17-8609-345CD61E06D2:0x2000002B", kNamedSpace, 0x2000002B},
              {"{4ecde820-892d-4b17-8609-345cd61e06d2}:7", kNamedSpace, 7},
              {"UiActivePcd", PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN}};
  for (const Case& c : good) {
    const auto setting = host::ParsePcdBooleanSetting(c.key, true);
    ASSERT_TRUE(setting) << c.key;
    EXPECT_EQ(setting->tokenSpace.has_value(), c.space.has_value()) << c.key;
    // A failed EXPECT does not stop the test, so both optionals are checked again before they are
    // dereferenced.
    if (c.space && setting->tokenSpace) {
      EXPECT_TRUE(*setting->tokenSpace == *c.space) << c.key;
    }
    EXPECT_EQ(setting->token, c.token) << c.key;
    EXPECT_TRUE(setting->value);
  }
  // In turn: no text, a prefix without digits, a trailing letter, an unknown name, a shortened
  // GUID, and a GUID without its token.
  for (const char* bad : {"", "0x", "12a", "PcdSomething", "4ECDE820-892D:5", "4ECDE820-892D-4B17-8609-345CD61E06D2:"})
    EXPECT_FALSE(host::ParsePcdBooleanSetting(bad, false)) << bad;
}

TEST(Components, ChangesAndSoundsAppearInThePlatformTrace) {
  host::PlatformOptions platformOptions;
  platformOptions.traceFile = std::filesystem::path(::testing::TempDir()) / "components_trace.txt";
  std::string text;
  {
    // The inner scope destroys the platform before the trace is opened for reading.
    DriverBoot boot(platformOptions, {}, false);
    boot.Locate<PCD_PROTOCOL>(PCD_PROTOCOL_GUID)->SetBool(454, TRUE);
    boot.Locate<AUDIO_ALERT_PROTOCOL>(AUDIO_ALERT_PROTOCOL_GUID)->PlayAlert();
    IoWrite8(EXTENDED_CMOS_INDEX_PORT, CMOS_FAST_BOOT_INDEX);
    IoWrite8(EXTENDED_CMOS_DATA_PORT, 1);
  }
  std::ifstream in(platformOptions.traceFile);
  text.assign(std::istreambuf_iterator<char>(in), {});
  // The trace writes the token in hex, 454 as 0x1c6, but the CMOS index in decimal, where
  // CMOS_FAST_BOOT_INDEX appears as 107.
  EXPECT_NE(text.find("pcd-set default 0x1c6 = 0x1"), std::string::npos) << text;
  EXPECT_NE(text.find("sound alert"), std::string::npos);
  EXPECT_NE(text.find("cmos-write 107 = 0x01"), std::string::npos);
}

TEST(AudioAlert, EachSlotPlaysItsSound) {
  DriverBoot boot({}, {}, false);
  auto* alert = boot.Locate<AUDIO_ALERT_PROTOCOL>(AUDIO_ALERT_PROTOCOL_GUID);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->PlayAlert(), EFI_SUCCESS);
  EXPECT_EQ(alert->PlayAlert(), EFI_SUCCESS);
  EXPECT_EQ(alert->PlayFailure(), EFI_SUCCESS);
  // Two alerts and one failure must give 2, 1 and 0, which also requires the counters to start
  // from zero in this boot.
  const host::AudioAlert& model = host::CurrentAudioAlert();
  EXPECT_EQ(model.Count(host::AlertSound::Alert), 2u);
  EXPECT_EQ(model.Count(host::AlertSound::Failure), 1u);
  EXPECT_EQ(model.Count(host::AlertSound::Success), 0u);
}

// The option has three states: true and false install the protocol and set its answer, nullopt
// leaves the protocol out.
TEST(FastBootQuery, AnswersTheBootPathQuestion) {
  struct Case {
    std::optional<bool> fastBootPath;
    bool installed;
    UINT32 answer;
  } cases[] = {{true, true, 1}, {false, true, 0}, {std::nullopt, false, 0}};
  for (const Case& c : cases) {
    host::ComponentOptions options;
    options.fastBootPath = c.fastBootPath;
    DriverBoot boot({}, options, false);
    auto* query = boot.Locate<FAST_BOOT_QUERY_PROTOCOL>(FAST_BOOT_QUERY_PROTOCOL_GUID);
    ASSERT_EQ(query != nullptr, c.installed);
    if (query == nullptr) continue;
    // One variable carries the question in and the answer out, so it has to be set again before
    // the next query.
    UINT32 inOut = FAST_BOOT_QUERY_BOOT_PATH;
    EXPECT_EQ(query->Query(&inOut), EFI_SUCCESS);
    EXPECT_EQ(inOut, c.answer);
    // An unknown question is refused and leaves the caller's 9 in place.
    inOut = 9;
    EXPECT_EQ(query->Query(&inOut), EFI_UNSUPPORTED);
    EXPECT_EQ(inOut, 9u);
    EXPECT_EQ(query->Query(nullptr), EFI_INVALID_PARAMETER);
  }
}

// The index has to be written first, as it selects the byte the data port returns. It stays
// selected afterwards, which a later check of the index port relies on.
UINT8 CmosRead(UINT8 index) {
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, index);
  return IoRead8(EXTENDED_CMOS_DATA_PORT);
}

TEST(ExtendedCmos, FastBootBitAndBytesThroughThePorts) {
  for (bool fastBoot : {false, true}) {
    host::ComponentOptions options;
    options.fastBootCmos = fastBoot;
    // The fast boot option only sets bit 0 on top of the byte given here: 0x80 becomes 0x81 when
    // it is on and stays 0x80 when off.
    options.cmosBytes = {{CMOS_FAST_BOOT_INDEX, 0x80}, {108, 0x42}};
    DriverBoot boot({}, options, false);
    EXPECT_EQ(CmosRead(CMOS_FAST_BOOT_INDEX), fastBoot ? 0x81 : 0x80) << "the other bits are kept";
    EXPECT_EQ(CmosRead(108), 0x42);
  }
  DriverBoot boot({}, {}, false);
  // Written through the ports and then read from the model directly, so the write is checked apart
  // from the port's read path.
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, 109);
  IoWrite8(EXTENDED_CMOS_DATA_PORT, 0x0D);
  EXPECT_EQ(host::CurrentExtendedCmos().Byte(109), 0x0D);
  // 0x80 | 109 is 0xED; without its top bit that is 0x6D, or 109 again, so the byte written above
  // comes back.
  EXPECT_EQ(CmosRead(0x80 | 109), 0x0D) << "the index register keeps 7 bits";
  // Has to come before the next CmosRead, which would select 110.
  EXPECT_EQ(IoRead8(EXTENDED_CMOS_INDEX_PORT), 109);
  EXPECT_EQ(CmosRead(110), 0) << "a fresh bank reads zero";
  EXPECT_EQ(host::CurrentExtendedCmos().Bytes()[109], 0x0D);
}

}  // namespace
