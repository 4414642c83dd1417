// Management-mode messages: borrowing from the communication region table, giving the
// buffers back, one message end to end, and the two messages of the setup forms with the
// host's handlers behind them.
#include <gtest/gtest.h>

#include <cstring>

#include "forms_boot.h"
#include "lib/globals.h"
#include "lib/smm_mailbox.h"
#include "setup_forms/services/smm_messages.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINT64 kOwner = 0x1122334455667788ull;

FormsBootOptions WithSmm(host::SmmOptions smm) {
  FormsBootOptions options;
  options.smm = smm;
  return options;
}

bool AllConventionalAndClean(host::SmmModel& smm) {
  for (UINT32 i = 0; i < smm.RegionCount(); ++i) {
    const EFI_MEMORY_DESCRIPTOR* d = smm.Descriptor(i);
    if (d->Type != EfiConventionalMemory || d->VirtualStart != 0 || d->Attribute != 0) return false;
  }
  return true;
}

TEST(SmmMailbox, BorrowTakesTheFirstFittingRangeAfterTheFirstAndMarksIt) {
  host::SmmOptions smm;
  smm.regionCount = 4;
  smm.pagesPerRegion = 1;
  FormsBoot boot(WithSmm(smm));
  host::SmmModel& model = host::CurrentSmm();
  // Range 2 is bigger; range 1 is already someone's.
  model.Descriptor(1)->Type = EfiReservedMemoryType;
  std::memset(reinterpret_cast<void*>(model.Descriptor(2)->PhysicalStart), 0xAB, 64);

  VOID* buffer = nullptr;
  ASSERT_EQ(SmmBorrowBuffer(kOwner, 48, &buffer), EFI_SUCCESS);
  const EFI_MEMORY_DESCRIPTOR* taken = model.Descriptor(2);
  EXPECT_EQ(buffer, reinterpret_cast<VOID*>(taken->PhysicalStart));
  EXPECT_EQ(taken->Type, 0u);
  EXPECT_EQ(taken->VirtualStart, kOwner);
  EXPECT_EQ(taken->Attribute, (48ull << 32) | 1);
  const auto* bytes = static_cast<const UINT8*>(buffer);
  EXPECT_EQ(std::count(bytes, bytes + 48, 0), 48) << "the borrowed bytes are zeroed";
  EXPECT_EQ(bytes[48], 0xAB) << "and no more";

  EXPECT_EQ(SmmBorrowBuffer(kOwner, 4097, &buffer), EFI_OUT_OF_RESOURCES) << "no range is that big";
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(SmmBorrowBuffer(kOwner, 0, &buffer), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SmmBorrowBuffer(kOwner, UINTN{1} << 32, &buffer), EFI_INVALID_PARAMETER)
      << "a size the range cannot record";
  EXPECT_EQ(boot.platform->CurrentTpl(), TPL_APPLICATION);
}

TEST(SmmMailbox, TheFirstRangeIsNeverLent) {
  host::SmmOptions smm;
  smm.regionTypes = {EfiConventionalMemory, EfiReservedMemoryType, EfiBootServicesData};
  smm.regionCount = 3;
  FormsBoot boot(WithSmm(smm));
  VOID* buffer = nullptr;
  EXPECT_EQ(SmmBorrowBuffer(kOwner, 16, &buffer), EFI_OUT_OF_RESOURCES);
}

TEST(SmmMailbox, WithoutRegionTableNothingIsBorrowedOrSent) {
  host::SmmOptions smm;
  smm.installRegionTable = false;
  FormsBoot boot(WithSmm(smm));
  VOID* buffer = nullptr;
  EXPECT_EQ(SmmBorrowBuffer(kOwner, 16, &buffer), EFI_OUT_OF_RESOURCES);
  UINT8 reply[2];
  EXPECT_EQ(SendPlatformFlagsMessage(reply), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(host::CurrentSmm().Messages().empty());
}

TEST(SmmMailbox, ReleaseGivesBackOnlyTheOwnersRangesAndZeroesThem) {
  host::SmmOptions smm;
  smm.regionCount = 4;
  FormsBoot boot(WithSmm(smm));
  host::SmmModel& model = host::CurrentSmm();
  VOID* mine = nullptr;
  VOID* theirs = nullptr;
  ASSERT_EQ(SmmBorrowBuffer(kOwner, 32, &mine), EFI_SUCCESS);
  ASSERT_EQ(SmmBorrowBuffer(kOwner + 1, 32, &theirs), EFI_SUCCESS);
  std::memset(mine, 0x5A, 32);
  std::memset(theirs, 0x5A, 32);

  SmmReleaseBuffers(kOwner);
  EXPECT_EQ(model.Descriptor(1)->Type, static_cast<UINT32>(EfiConventionalMemory));
  EXPECT_EQ(model.Descriptor(1)->VirtualStart, 0u);
  EXPECT_EQ(model.Descriptor(1)->Attribute, 0u);
  EXPECT_EQ(static_cast<UINT8*>(mine)[0], 0);
  EXPECT_EQ(static_cast<UINT8*>(mine)[31], 0);
  EXPECT_EQ(model.Descriptor(2)->VirtualStart, kOwner + 1) << "another owner's range stays taken";
  EXPECT_EQ(static_cast<UINT8*>(theirs)[0], 0x5A);
}

TEST(SmmMailbox, MessageRoundTripReleasesItsBuffer) {
  FormsBoot boot;
  const EFI_GUID guid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  host::RegisterSmmHandler(*boot.platform, guid, [](std::span<UINT8> data) {
    for (UINT8& b : data) b = static_cast<UINT8>(b + 1);
    return EFI_SUCCESS;
  });
  UINT8 data[3] = {1, 2, 3};
  ASSERT_EQ(SmmSendMessage(kOwner, guid, data, sizeof(data)), EFI_SUCCESS);
  EXPECT_EQ(data[0], 2);
  EXPECT_EQ(data[2], 4);
  ASSERT_EQ(host::CurrentSmm().Messages().size(), 1u);
  EXPECT_EQ(host::CurrentSmm().Messages()[0].request, (std::vector<UINT8>{1, 2, 3}));
  EXPECT_TRUE(AllConventionalAndClean(host::CurrentSmm()));

  const EFI_GUID unknown = {0x9};
  EXPECT_EQ(SmmSendMessage(kOwner, unknown, data, sizeof(data)), EFI_NOT_FOUND);
  EXPECT_EQ(data[0], 2) << "no answer, nothing copied";
  EXPECT_TRUE(AllConventionalAndClean(host::CurrentSmm()));
}

TEST(SmmMailbox, WithoutCommunicationProtocolNothingIsSent) {
  host::SmmOptions smm;
  smm.installCommunication = false;
  FormsBoot boot(WithSmm(smm));
  UINT8 reply[2] = {9, 9};
  EXPECT_EQ(SendPlatformFlagsMessage(reply), EFI_NOT_FOUND);
  EXPECT_TRUE(host::CurrentSmm().Messages().empty());
  EXPECT_TRUE(AllConventionalAndClean(host::CurrentSmm()));
}

TEST(SmmModel, CommunicateAcceptsOnlyMessagesInsideTheRegion) {
  FormsBoot boot;
  host::SmmModel& model = host::CurrentSmm();
  model.RegisterHandler(PLATFORM_FLAGS_SMM_GUID, [](std::span<UINT8>) { return EFI_SUCCESS; });
  alignas(8) UINT8 outside[64] = {};
  std::memcpy(outside, &PLATFORM_FLAGS_SMM_GUID, sizeof(EFI_GUID));
  outside[16] = 2;
  EXPECT_EQ(model.Communicate(outside, nullptr), EFI_ACCESS_DENIED);

  // A MessageLength that runs past the end of its range.
  auto* inside = reinterpret_cast<UINT8*>(model.Descriptor(1)->PhysicalStart);
  std::memcpy(inside, &PLATFORM_FLAGS_SMM_GUID, sizeof(EFI_GUID));
  const UINT64 tooLong = EFI_PAGE_SIZE;
  std::memcpy(inside + 16, &tooLong, sizeof(tooLong));
  EXPECT_EQ(model.Communicate(inside, nullptr), EFI_ACCESS_DENIED);
  UINTN small = 24;
  const UINT64 two = 2;
  std::memcpy(inside + 16, &two, sizeof(two));
  EXPECT_EQ(model.Communicate(inside, &small), EFI_BAD_BUFFER_SIZE) << "CommSize smaller than the message";
  EXPECT_TRUE(model.Messages().empty());
}

// A platform built after another (possibly at the same address) gets a model of its own
// when a handler is registered before any model was installed on it.
TEST(SmmModel, HandlerRegisteredFirstBringsAModelOfItsPlatform) {
  { FormsBoot earlier; }
  FormsBootOptions options;
  options.smm.reset();
  FormsBoot boot(options);
  const EFI_GUID guid = {0x77};
  host::RegisterSmmHandler(*boot.platform, guid, [](std::span<UINT8> data) {
    data[0] = 0x42;
    return EFI_SUCCESS;
  });
  UINT8 data[1] = {0};
  ASSERT_EQ(SmmSendMessage(kOwner, guid, data, sizeof(data)), EFI_SUCCESS);
  EXPECT_EQ(data[0], 0x42);
}

TEST(SetupSmmMessages, PlatformFlagsAnswerByteOne) {
  FormsBootOptions options;
  options.smmHandlers.platformFlag = 0x3C;
  FormsBoot boot(options);
  UINT8 reply[2] = {7, 7};
  ASSERT_EQ(SendPlatformFlagsMessage(reply), EFI_SUCCESS);
  EXPECT_EQ(reply[1], 0x3C);
  EXPECT_EQ(host::CurrentSmm().Messages()[0].request, (std::vector<UINT8>{0, 0})) << "sent as zeros";
}

TEST(SetupSmmMessages, FactoryDataIsValidatedAndCommitted) {
  FormsBoot boot;
  EFI_STATUS answer = EFI_SUCCESS;
  ASSERT_EQ(SendFactoryDataRequest(FactoryDataValidateConfig, u"aBcqXY", &answer), EFI_SUCCESS);
  EXPECT_EQ(answer, EFI_SUCCESS);
  EXPECT_FALSE(boot.Variable(u"FactoryConfig", &FACTORY_DATA_GUID).has_value()) << "validation stores nothing";
  ASSERT_EQ(SendFactoryDataRequest(FactoryDataValidateConfig, u"bad\ttext", &answer), EFI_SUCCESS);
  EXPECT_EQ(answer, EFI_CRC_ERROR);
  ASSERT_EQ(SendFactoryDataRequest(FactoryDataValidateConfig, std::u16string(250, u'a').c_str(), &answer),
            EFI_SUCCESS);
  EXPECT_EQ(answer, EFI_CRC_ERROR) << "longer than 249 characters";

  ASSERT_EQ(SendFactoryDataRequest(FactoryDataCommitConfig, u"aBcqXY", &answer), EFI_SUCCESS);
  EXPECT_EQ(answer, EFI_SUCCESS);
  EXPECT_EQ(*boot.Variable(u"FactoryConfig", &FACTORY_DATA_GUID), FactoryConfigImage(u"aBcqXY"));
  ASSERT_EQ(SendFactoryDataRequest(FactoryDataCommitBuildId, u"BUILD-1", &answer), EFI_SUCCESS);
  EXPECT_EQ(answer, EFI_SUCCESS);
  EXPECT_EQ(*boot.Variable(u"BuildId", &FACTORY_DATA_GUID), FactoryConfigImage(u"BUILD-1", 112));

  // The request went out with the string in communication memory and its status preset.
  const host::SmmMessageRecord& last = host::CurrentSmm().Messages().back();
  FACTORY_DATA_REQUEST sent;
  std::memcpy(&sent, last.request.data(), sizeof(sent));
  EXPECT_EQ(sent.Command, 2u);
  EXPECT_EQ(sent.Status, static_cast<UINT64>(EFI_INVALID_PARAMETER));
  EXPECT_TRUE(AllConventionalAndClean(host::CurrentSmm())) << "both buffers given back";
}

TEST(SetupSmmMessages, FactoryDataHandlerRefusesStringsOutsideTheRegion) {
  FormsBoot boot;
  const CHAR16 text[] = u"abc";
  FACTORY_DATA_REQUEST request = {FactoryDataValidateConfig, reinterpret_cast<UINT64>(text),
                                  static_cast<UINT64>(EFI_INVALID_PARAMETER)};
  ASSERT_EQ(SmmSendMessage(SetupFormsSmmOwner(), FACTORY_DATA_SMM_GUID, &request, sizeof(request)), EFI_SUCCESS);
  EXPECT_EQ(request.Status, static_cast<UINT64>(EFI_ACCESS_DENIED));
}

}  // namespace
