// The system-information build: SMBIOS values, factory data and dates into the string keys,
// the long-text splits, the memory slots, the processor values and the flag variables.
#include <gtest/gtest.h>

#include <cstring>

#include "forms_boot.h"
#include "lib/globals.h"
#include "setup_forms/actions/config_access.h"
#include "platform/host/cpu/cpu_model.h"
#include "platform/host/hii/hii_services.h"
#include "tests/hii/package_builder.h"
#include "uefi/protocol/hii_database.h"
#include "velk/platform_variables.h"
#include "velk/setup_forms.h"
#include "velk/setup_forms_platform.h"

namespace {

// An SMBIOS record built field by field at the offsets of the SMBIOS layout.
class Record {
 public:
  Record(UINT8 type, UINT16 handle, size_t length) : record_{type, handle, std::vector<UINT8>(length - 4, 0), {}} {}
  Record& Byte(size_t offset, UINT8 v) { return Put(offset, &v, 1); }
  Record& Word(size_t offset, UINT16 v) { return Put(offset, &v, 2); }
  Record& Dword(size_t offset, UINT32 v) { return Put(offset, &v, 4); }
  Record& Str(size_t offset, const std::string& text) {
    record_.strings.push_back(text);
    return Byte(offset, static_cast<UINT8>(record_.strings.size()));
  }
  operator host::SmbiosRecord() const { return record_; }

 private:
  Record& Put(size_t offset, const void* v, size_t n) {
    std::memcpy(record_.formatted.data() + offset - 4, v, n);
    return *this;
  }
  host::SmbiosRecord record_;
};

Record Processor(UINT16 handle, UINT16 l1, UINT16 l2, UINT16 l3) {
  return Record(4, handle, 0x28)
      .Str(0x10, "Velk CPU " + std::to_string(handle))
      .Byte(0x08, 0xA6)
      .Word(0x16, 2400)
      .Word(0x1A, l1)
      .Word(0x1C, l2)
      .Word(0x1E, l3)
      .Byte(0x23, 8);
}

Record Cache(UINT16 handle, UINT16 configuration, UINT16 installed, UINT8 systemType) {
  return Record(7, handle, 0x13).Word(0x05, configuration).Word(0x09, installed).Byte(0x11, systemType);
}

Record MemoryDevice(UINT16 handle, UINT16 array, UINT16 size, const std::string& locator,
                    const std::string& maker = "Maker") {
  return Record(17, handle, 0x28).Word(0x04, array).Word(0x0C, size).Str(0x10, locator).Str(0x17, maker);
}

struct SysInfoBoot : FormsBoot {
  explicit SysInfoBoot(const std::vector<host::SmbiosRecord>& records, const FormsBootOptions& options = {})
      : FormsBoot(options) {
    host::InstallSmbios(*platform, records);
  }
  void Run() {
    ASSERT_EQ(Start(), EFI_SUCCESS);
    host::InstallSysInfoTrigger(*platform);
  }
  std::optional<std::u16string> Key(UINTN key) const { return stringUpdate->Text(key); }
  // The placeholder's English text as the forms show it.
  std::u16string Shown(UINT32 key) {
    auto* keys = Locate<SETUP_STRING_KEY_PROTOCOL>(SETUP_STRING_KEY_PROTOCOL_GUID);
    EFI_HII_HANDLE handle = nullptr;
    UINT16 id = 0;
    if (EFI_ERROR(keys->LookupStringKey(key, &handle, &id))) return u"<no key>";
    return host::GetHiiString(*platform, handle, id, "en-US").value_or(u"<no string>");
  }
  std::vector<UINT8> SetupMemFlags() { return Variable(u"SetupMemFlags").value_or(std::vector<UINT8>{}); }
};

std::vector<host::SmbiosRecord> TypicalMachine() {
  return {
      Record(0, 0, 0x18).Str(0x05, "V1.23").Str(0x08, "03/04/2026"),
      Record(1, 1, 0x1B).Str(0x05, "Velk Book 14").Str(0x07, "SN123").Str(0x19, "SKU9").Str(0x1A, "Velk Books"),
      Record(2, 2, 0x0F).Str(0x05, "Board 8A").Str(0x07, "CT-42"),
      Record(3, 3, 0x15).Str(0x08, "ASSET-1"),
      Cache(0x10, 0x0180, 48, 4),      // L1 data
      Cache(0x11, 0x0180, 32, 3),      // L1 instruction
      Cache(0x12, 0x0181, 0x8010, 5),  // L2, 1 MB
      Cache(0x13, 0x0182, 1536, 5),    // L3
      Processor(0x20, 0x10, 0x12, 0x13),
      Processor(0x21, 0x10, 0x12, 0x99),
      Processor(0x22, 0x10, 0x12, 0x13),  // a third processor is ignored
      Record(16, 0x30, 0x17),
      MemoryDevice(0x40, 0x30, 8192, "DIMM A").Word(0x15, 3200).Word(0x20, 2933),
      MemoryDevice(0x41, 0x30, 0xFFFF, "DIMM B"),
      Record(19, 0x50, 0x1F).Dword(0x04, 0).Dword(0x08, 8 * 1024 * 1024 - 1),
      Record(22, 0x60, 0x1A).Word(0x10, 7).Word(0x12, 0x4A21),
  };
}

TEST(SystemInformation, FillsTheKeysOfATypicalMachine) {
  SysInfoBoot boot(TypicalMachine());
  boot.Run();
  const std::pair<UINTN, const char16_t*> expected[] = {
      {1, u"V1.23  03/04/2026"}, {43, u"V1.23"}, {44, u"03/04/2026"}, {3, u"Velk Book 14"}, {4, u"SN123"},
      {6, u"SKU9"}, {21, u"Velk Books"}, {9, u"CT-42"}, {22, u"Board 8A"}, {10, u"ASSET-1"},
      {12, u""}, {47, u"Velk CPU 32"}, {48, u"Velk CPU 33"}, {51, u" 6"}, {49, u"2400 MHz"}, {123, u" 8"},
      {45, u"80 KB / 1 MB / 1536 KB"}, {46, u"80 KB / 1 MB / 0"}, {14, u"8192 MB"}, {55, u"2933 MHz"},
      {56, u"DIMM A"}, {72, u"8 GB Maker"}, {57, u"DIMM B"}, {73, u"Empty"}, {28, u"00007 2017/01/01"},
      {41, u"00/00/0000"}, {42, u"01/01/2026"},
  };
  for (const auto& [key, text] : expected) EXPECT_EQ(boot.Key(key), std::u16string(text)) << "key " << key;
  EXPECT_EQ(boot.Shown(3), u"Velk Book 14") << "the value reached the form's string";
  EXPECT_FALSE(boot.Key(29).has_value()) << "one battery only";
  EXPECT_EQ(boot.Variable(u"VelkCpuFlags"), (std::vector<UINT8>{1, 1, 0, 0, 0, 0}));

  UINT32 attributes = 0;
  auto installDate = boot.Variable(u"BiosInstallDate", nullptr, &attributes);
  ASSERT_TRUE(installDate.has_value());
  EXPECT_EQ(installDate->size(), 16u);
  EXPECT_EQ(attributes, 7u);

  // Built once: a second trigger changes nothing.
  boot.SetVariable(u"VelkCpuFlags", {9}, 6);
  host::InstallSysInfoTrigger(*boot.platform);
  EXPECT_EQ(boot.Variable(u"VelkCpuFlags"), (std::vector<UINT8>{9}));
}

TEST(SystemInformation, StoredInstallDateAndBornOnDateAreShown) {
  SysInfoBoot boot(TypicalMachine());
  EFI_TIME installed = {2024, 11, 5};
  std::vector<UINT8> bytes(sizeof(installed));
  std::memcpy(bytes.data(), &installed, sizeof(installed));
  boot.SetVariable(u"BiosInstallDate", bytes);
  boot.SetVariable(u"BornOnDate", {'2', '0', '2', '3', '0', '7', '1', '9'}, 7, &BORN_ON_DATE_GUID);
  boot.Run();
  EXPECT_EQ(boot.Key(42), u"11/05/2024");
  EXPECT_EQ(boot.Key(41), u"07/19/2023");
}

TEST(SystemInformation, LongTextsAreSplitOverTheFollowingKeys) {
  struct Case {
    size_t featureLength;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {{50, {50}}, {120, {40, 40, 40}}, {101, {34, 34, 33}}, {249, {50, 50, 50, 50, 49}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.featureLength);
    SysInfoBoot boot(TypicalMachine());
    std::u16string feature;
    for (size_t i = 0; i < c.featureLength; ++i) feature.push_back(static_cast<char16_t>(u'A' + i % 26));
    boot.SetVariable(u"FactoryConfig", FactoryConfigImage(feature), 7, &FACTORY_DATA_GUID);
    boot.Run();
    EXPECT_EQ(boot.Key(15), feature) << "the service gets the whole text first";
    size_t at = 0;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(boot.Shown(static_cast<UINT32>(15 + i)), feature.substr(at, c.pieces[i])) << "piece " << i;
      at += c.pieces[i];
    }
    EXPECT_EQ(boot.SetupMemFlags()[1], c.pieces.size());
  }
}

// Platform languages ("x-UEFI...") hold data, not display text: the pieces of a split text
// go only to the display languages.
TEST(SystemInformation, PiecesSkipPlatformLanguages) {
  SysInfoBoot boot(TypicalMachine());
  const std::u16string feature(120, u'F');
  boot.SetVariable(u"FactoryConfig", FactoryConfigImage(feature), 7, &FACTORY_DATA_GUID);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);

  auto* keys = boot.Locate<SETUP_STRING_KEY_PROTOCOL>(SETUP_STRING_KEY_PROTOCOL_GUID);
  EFI_HII_HANDLE handle = nullptr;
  UINT16 id = 0;
  ASSERT_EQ(keys->LookupStringKey(15, &handle, &id), EFI_SUCCESS);
  // The list again with one more string package: updating replaces packages by type.
  auto* database = boot.Locate<EFI_HII_DATABASE_PROTOCOL>(EFI_HII_DATABASE_PROTOCOL_GUID);
  UINTN size = 0;
  ASSERT_EQ(database->ExportPackageLists(database, handle, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  hii_test::Bytes list(size);
  ASSERT_EQ(database->ExportPackageLists(database, handle, &size,
                                         reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data())),
            EFI_SUCCESS);
  const hii_test::Bytes strings = hii_test::StringPackageBuilder("x-UEFI-velk").Skip2(id - 1).Ucs2(u"data").End();
  list.insert(list.end() - sizeof(EFI_HII_PACKAGE_HEADER), strings.begin(), strings.end());
  const UINT32 length = static_cast<UINT32>(list.size());
  std::memcpy(list.data() + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &length, sizeof(length));
  ASSERT_EQ(database->UpdatePackageList(database, handle,
                                        reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data())),
            EFI_SUCCESS);
  ASSERT_EQ(host::GetHiiString(*boot.platform, handle, id, "x-UEFI-velk"), u"data");

  host::InstallSysInfoTrigger(*boot.platform);
  EXPECT_EQ(boot.Shown(15), std::u16string(40, u'F'));
  EXPECT_EQ(host::GetHiiString(*boot.platform, handle, id, "de-DE"), std::u16string(40, u'F'));
  EXPECT_EQ(host::GetHiiString(*boot.platform, handle, id, "x-UEFI-velk"), feature)
      << "the whole text the update service set stays";
}

TEST(SystemInformation, AssetTagAndProductNameLengthFlags) {
  const std::pair<size_t, UINT8> cases[] = {{50, 0}, {51, 1}};
  for (const auto& [length, flag] : cases) {
    SCOPED_TRACE(length);
    std::vector<host::SmbiosRecord> records = TypicalMachine();
    const std::string text(length, 'n');
    records[1] = Record(1, 1, 0x1B).Str(0x05, text);
    records[3] = Record(3, 3, 0x15).Str(0x08, text + "t");  // one longer than the name
    SysInfoBoot boot(records);
    std::vector<UINT8> tags(324, 0);
    boot.SetVariable(u"VELK_TAGS", tags);
    boot.Run();
    std::vector<UINT8> flags = boot.SetupMemFlags();
    EXPECT_EQ(flags[4], flag) << "product name";
    EXPECT_EQ(flags[0], 0) << "decided by the asset tracking number, handled last";
    const std::string tag = text + "t";
    const size_t half = (tag.size() + 1) / 2;
    EXPECT_EQ(boot.Shown(10), std::u16string(tag.begin(), tag.begin() + (tag.size() > 50 ? half : tag.size())));
  }
}

TEST(SystemInformation, AssetTrackingNumberComesFromTheTagsVariable) {
  SysInfoBoot boot(TypicalMachine());
  std::vector<UINT8> tags(324, 0);
  const std::u16string tag(90, u'T');  // only 81 characters are taken
  std::memcpy(tags.data(), tag.data(), tag.size() * 2);
  boot.SetVariable(u"VELK_TAGS", tags);
  boot.Run();
  EXPECT_EQ(boot.Key(12), std::u16string(81, u'T'));
  EXPECT_EQ(boot.Shown(12), std::u16string(41, u'T'));
  EXPECT_EQ(boot.Shown(13), std::u16string(40, u'T'));
  EXPECT_EQ(boot.SetupMemFlags()[0], 1);
}

TEST(SystemInformation, UuidKeysAndTheirFlag) {
  struct Case {
    const char* name;
    std::vector<UINT8> smbiosUuid;
    std::optional<bool> specialMode;
    bool key129;
    UINT8 flag;
  };
  std::vector<UINT8> uuid(16);
  for (int i = 0; i < 16; ++i) uuid[i] = static_cast<UINT8>(0x10 + i);
  const Case cases[] = {
      {"all ones", std::vector<UINT8>(16, 0xFF), false, false, 0},
      {"all ones in special mode", std::vector<UINT8>(16, 0xFF), true, false, 1},
      {"set", uuid, std::nullopt, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormsBootOptions options;
    options.specialMode = c.specialMode;
    SysInfoBoot boot(TypicalMachine(), options);
    std::vector<UINT8> mud(430, 0);
    std::copy(uuid.begin(), uuid.end(), mud.begin() + 414);
    boot.SetVariable(u"VELK_MUD", mud, 7, &FACTORY_DATA_GUID);
    boot.SetVariable(u"E83D2AA9", c.smbiosUuid, 7, &FACTORY_DATA_GUID);
    boot.Run();
    EXPECT_EQ(boot.Key(8), u"101112131415161718191A1B1C1D1E1F");
    EXPECT_EQ(boot.Key(128), u"13121110-1514-1716-1819-1A1B1C1D1E1F");
    EXPECT_EQ(boot.Key(129).has_value(), c.key129);
    EXPECT_EQ(boot.SetupMemFlags()[5], c.flag);
  }
}

TEST(SystemInformation, MemorySlotsFollowTheirArray) {
  std::vector<host::SmbiosRecord> records = {
      Record(16, 0x30, 0x17),
      Record(16, 0x31, 0x17),
      MemoryDevice(0x40, 0x30, 16384, "A1"),
      MemoryDevice(0x41, 0x31, 0xFFFF, "B1"),
      MemoryDevice(0x42, 0x31, 0x8000 | 512, "kb"),  // KB units: shown in B1's slot with B1's size
      MemoryDevice(0x43, 0x31, 0x7FFF, "B3", "0000").Dword(0x1C, 32768),
  };
  SysInfoBoot boot(records);
  boot.Run();
  EXPECT_EQ(boot.Key(56), u"A1");
  EXPECT_EQ(boot.Key(72), u"16 GB Maker");
  EXPECT_EQ(boot.Key(65), u"kb") << "the KB record takes over its predecessor's slot";
  EXPECT_EQ(boot.Key(81), u"Empty");
  EXPECT_EQ(boot.Key(66), u"B3") << "third slot of the second array";
  EXPECT_EQ(boot.Key(82), u"32 GB");
}

// Ranges of 4 TB and more carry their bounds (in bytes) in the extended fields; the 32-bit
// fields are then all ones and would give a wrapped size.
// Eight slots per group of keys: the ninth to sixteenth modules reuse them, later ones are
// not shown.
TEST(SystemInformation, OnlySixteenModulesAreShown) {
  std::vector<host::SmbiosRecord> records = {Record(16, 0x30, 0x17)};
  for (int j = 1; j <= 17; ++j)
    records.push_back(MemoryDevice(static_cast<UINT16>(0x40 + j), 0x30, 1024, "M" + std::to_string(j)));
  SysInfoBoot boot(records);
  boot.Run();
  EXPECT_EQ(boot.Key(56), u"M9");
  EXPECT_EQ(boot.Key(63), u"M16");
}

TEST(SystemInformation, MemorySizeOfALargeRangeUsesTheExtendedAddresses) {
  const UINT64 end = (8ull << 40) - 1;  // 8 TB
  const host::SmbiosRecord large = Record(19, 0x50, 0x1F)
                                       .Dword(0x04, 0xFFFFFFFF)
                                       .Dword(0x08, 0xFFFFFFFF)
                                       .Dword(0x17, static_cast<UINT32>(end))
                                       .Dword(0x1B, static_cast<UINT32>(end >> 32));
  const host::SmbiosRecord small = Record(19, 0x51, 0x0F).Dword(0x04, 0x100000).Dword(0x08, 0x1FFFFF);
  const std::pair<std::vector<host::SmbiosRecord>, const char16_t*> cases[] = {
      {{small, large}, u"8388608 MB"},
      {{large, small}, u"1024 MB"},  // the last range wins
  };
  for (const auto& [records, expected] : cases) {
    SysInfoBoot boot(records);
    boot.Run();
    EXPECT_EQ(boot.Key(14), std::u16string(expected));
  }
}

TEST(SystemInformation, MicrocodeRevisionFollowsPlatformSupportByteSeven) {
  for (UINT8 byte7 : {0, 1}) {
    SCOPED_TRACE(byte7);
    FormsBootOptions options;
    options.platformInfo = host::PlatformInfoOptions{};
    options.platformInfo->record[8] = byte7;  // lands in PlatformSupport byte 7
    SysInfoBoot boot({Processor(0x20, 0, 0, 0)}, options);
    host::CurrentCpu().SetMicrocodeRevision(0x000000B4);
    host::CurrentCpu().WriteMsr(0x8B, 0x12345678ull << 32);
    boot.Run();
    EXPECT_EQ(boot.Key(53), byte7 ? u"      B4" : u"1234567800000000");
  }
}

TEST(SystemInformation, FailedAssetTagEndsTheWalk) {
  FormsBootOptions options;
  options.stringUpdate.failingKeys = {10};
  SysInfoBoot boot(TypicalMachine(), options);
  boot.Run();
  EXPECT_TRUE(boot.Key(3).has_value()) << "records before the enclosure were handled";
  EXPECT_FALSE(boot.Key(47).has_value()) << "records after it were not";
  EXPECT_FALSE(boot.Key(28).has_value());
  EXPECT_TRUE(boot.Key(41).has_value()) << "the steps after the walk still run";
}

TEST(SystemInformation, LeavesNoPoolBehind) {
  SysInfoBoot boot(TypicalMachine());
  boot.SetVariable(u"FactoryConfig", FactoryConfigImage(std::u16string(120, u'F')), 7, &FACTORY_DATA_GUID);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  const size_t before = boot.platform->OutstandingPoolAllocations();
  host::InstallSysInfoTrigger(*boot.platform);
  ASSERT_TRUE(boot.Key(15).has_value());
  EXPECT_EQ(boot.platform->OutstandingPoolAllocations(), before);
}

// Every allocation of the start-up and of the build may fail: the driver copes, whatever it
// then leaves unset.
TEST(SystemInformation, SurvivesAnyFailedAllocation) {
  for (size_t n = 0; n < 360; n += 9) {
    SCOPED_TRACE(n);
    SysInfoBoot boot(TypicalMachine());
    boot.SetVariable(u"FactoryConfig", FactoryConfigImage(std::u16string(120, u'F')), 7, &FACTORY_DATA_GUID);
    boot.platform->FailAllocationAfter(n);
    const EFI_STATUS status = boot.Start();
    host::InstallSysInfoTrigger(*boot.platform);
    boot.platform->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
    boot.platform->FailAllocationAfter(std::nullopt);
    if (!EFI_ERROR(status)) {
      EXPECT_NE(mSetupFormsStringsHandle, nullptr);
    }
  }
}

TEST(SystemInformation, WithoutSmbiosNothingIsBuilt) {
  FormsBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  host::InstallSysInfoTrigger(*boot.platform);
  EXPECT_TRUE(boot.stringUpdate->Texts().empty());
  EXPECT_FALSE(boot.Variable(u"BiosInstallDate").has_value());
}

}  // namespace
