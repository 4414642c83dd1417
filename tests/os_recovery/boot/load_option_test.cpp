// Load-option variables: the trailer written after the UEFI form, reading with and
// without it, what makes a variable invalid, and the option names.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "os_recovery/boot/load_option.h"
#include "tests/os_recovery/boot/launch_fixture.h"

namespace {

// A small file path: a hard-drive-like vendor node and a file node, as bytes.
std::vector<UINT8> SamplePath() {
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> node(CreateDeviceNode(HARDWARE_DEVICE_PATH, HW_PCI_DP, 6));
  EFI_DEVICE_PATH_PROTOCOL end;
  SetDevicePathEndNode(&end);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> pci(AppendDevicePathNode(&end, node.Get()));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> file(CreateFilePathNode(u"\\efi\\boot\\bootx64.efi"));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(AppendDevicePathNode(pci.Get(), file.Get()));
  const auto* bytes = reinterpret_cast<const UINT8*>(path.Get());
  return std::vector<UINT8>(bytes, bytes + GetDevicePathSize(path.Get()));
}

// The UEFI EFI_LOAD_OPTION bytes (no trailer).
std::vector<UINT8> UefiForm(const std::u16string& description, const std::vector<UINT8>& path,
                            const std::vector<UINT8>& optional, UINT32 attributes = 1) {
  std::vector<UINT8> bytes(6);
  std::memcpy(bytes.data(), &attributes, 4);
  const UINT16 length = static_cast<UINT16>(path.size());
  std::memcpy(bytes.data() + 4, &length, 2);
  const auto* text = reinterpret_cast<const UINT8*>(description.c_str());
  bytes.insert(bytes.end(), text, text + (description.size() + 1) * 2);
  bytes.insert(bytes.end(), path.begin(), path.end());
  bytes.insert(bytes.end(), optional.begin(), optional.end());
  return bytes;
}

class LoadOptionTest : public RecoveryLaunchTest {};

TEST_F(LoadOptionTest, WrittenVariableIsTheUefiFormPlusTheTrailerAndReadsBack) {
  const std::vector<UINT8> path = SamplePath();
  const std::vector<UINT8> optional = {1, 2, 3};
  BOOT_LOAD_OPTION option;
  ASSERT_EQ(InitializeLoadOption(&option, 0x2A, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"Agent",
                                 reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()), optional.data(), 3),
            EFI_SUCCESS);
  option.Trailer.ClassFlags = 0x10;
  ASSERT_EQ(WriteLoadOptionVariable(&option), EFI_SUCCESS);
  FreeLoadOption(&option);

  const auto stored = GlobalVariable(u"Boot002A");
  ASSERT_TRUE(stored);
  std::vector<UINT8> expected = UefiForm(u"Agent", path, optional);
  expected.insert(expected.end(), {0x10, 0, 0, 0, 'I', 'S', 'P', 'H'});
  EXPECT_EQ(*stored, expected);

  BOOT_LOAD_OPTION read;
  ASSERT_EQ(ReadLoadOptionVariable(u"Boot002A", &read), EFI_SUCCESS);
  EXPECT_EQ(read.OptionNumber, 0x2Au);
  EXPECT_EQ(read.OptionType, LoadOptionTypeBoot);
  EXPECT_EQ(read.Attributes, LOAD_OPTION_ACTIVE);
  EXPECT_EQ(std::u16string(read.Description), u"Agent");
  EXPECT_EQ(std::vector<UINT8>(read.OptionalData, read.OptionalData + read.OptionalDataSize), optional);
  EXPECT_EQ(read.Trailer.ClassFlags, 0x10u);
  EXPECT_EQ(GetDevicePathSize(read.FilePath), path.size());
  FreeLoadOption(&read);
}

TEST_F(LoadOptionTest, TailIsOptionalDataUnlessItEndsInTheSignature) {
  const std::vector<UINT8> path = SamplePath();
  struct Case {
    std::vector<UINT8> tail;
    std::vector<UINT8> optional;
    UINT32 classFlags;
  } cases[] = {
      {{}, {}, 0},
      {{9, 8, 7}, {9, 8, 7}, 0},                                           // written by others: no trailer
      {{0xAA, 0xBB, 0x08, 0, 0, 0, 'I', 'S', 'P', 'H'}, {0xAA, 0xBB}, 8},  // data that ends in "ISPH"
      {{'I', 'S', 'P', 'H'}, {'I', 'S', 'P', 'H'}, 0},                     // too short for a trailer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail.size());
    const std::vector<UINT8> bytes = UefiForm(u"X", path, c.tail);
    BOOT_LOAD_OPTION option = {};
    ASSERT_EQ(ParseLoadOption(bytes.data(), bytes.size(), &option), EFI_SUCCESS);
    EXPECT_EQ(std::vector<UINT8>(option.OptionalData, option.OptionalData + option.OptionalDataSize), c.optional);
    EXPECT_EQ(option.Trailer.ClassFlags, c.classFlags);
    EXPECT_EQ(option.Trailer.Signature, LOAD_OPTION_TRAILER_SIGNATURE);
    FreeLoadOption(&option);
  }
}

TEST_F(LoadOptionTest, InvalidVariablesAreRefused) {
  const std::vector<UINT8> path = SamplePath();
  std::vector<UINT8> valid = UefiForm(u"Ok", path, {});
  auto withLength = [&](UINT16 length) {
    std::vector<UINT8> bytes = valid;
    std::memcpy(bytes.data() + 4, &length, 2);
    return bytes;
  };
  std::vector<UINT8> unterminated(valid.begin(), valid.begin() + 6);
  unterminated.insert(unterminated.end(), {'A', 0, 'B', 0});
  std::vector<UINT8> noEndNode = valid;
  noEndNode[noEndNode.size() - 3] = 0x01;  // the end node's sub-type: "end of instance"
  const std::vector<std::vector<UINT8>> cases = {
      std::vector<UINT8>(valid.begin(), valid.begin() + 6),  // not longer than 6 bytes
      unterminated,
      withLength(0),
      withLength(static_cast<UINT16>(path.size() + 1)),  // runs past the variable
      withLength(static_cast<UINT16>(path.size() - 4)),  // cuts the end node off
      noEndNode,
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    BOOT_LOAD_OPTION option = {};
    EXPECT_EQ(ParseLoadOption(cases[i].data(), cases[i].size(), &option), EFI_INVALID_PARAMETER) << "case " << i;
  }
  SetGlobalVariable(u"Boot0003", unterminated);
  BOOT_LOAD_OPTION option;
  EXPECT_EQ(ReadLoadOptionVariable(u"Boot0003", &option), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadLoadOptionVariable(u"Boot0004", &option), EFI_NOT_FOUND);
}

TEST_F(LoadOptionTest, OptionNames) {
  struct Case {
    std::u16string name;
    bool valid;
    UINT32 type;
    UINTN number;
  } cases[] = {{u"Boot000A", true, LoadOptionTypeBoot, 10}, {u"Bootabcd", true, LoadOptionTypeBoot, 0xABCD},
               {u"Driver0001", true, LoadOptionTypeDriver, 1}, {u"Boot00G1", false}, {u"Boot0001x", false},
               {u"Boot001", false}, {u"BootOrder", false}, {u"Sysprep0001", false}};
  for (const auto& c : cases) {
    UINT32 type = 99;
    UINTN number = 99;
    EXPECT_EQ(ParseLoadOptionVariableName(c.name.c_str(), &type, &number), c.valid) << std::string(c.name.begin(), c.name.end());
    if (c.valid) {
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(number, c.number);
    }
  }
  CHAR16 name[16];
  LoadOptionVariableName(LoadOptionTypeBoot, 0xAB, name);
  EXPECT_EQ(std::u16string(name), u"Boot00AB");
  LoadOptionVariableName(LoadOptionTypeDriver, 0x1F, name);
  EXPECT_EQ(std::u16string(name), u"Driver001F");
}

}  // namespace
