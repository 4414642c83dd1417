// The progress window of a transfer: its texts per source, the percentage, the dots that
// advance with the seconds, and redraws only on change.
#include <gtest/gtest.h>

#include "os_recovery/run/recovery_steps.h"
#include "platform/host/cpu/cpu_model.h"
#include "tests/os_recovery/boot/launch_fixture.h"

namespace {

using Texts = std::vector<std::u16string>;
constexpr UINT64 kSecond = 10'000'000;

class ProgressTest : public RecoveryLaunchTest {
 protected:
  ProgressTest() {
    host::InstallCpuAccess(*platform);
    platform->AdvanceTime(kSecond / 2);  // away from a second boundary
  }
};

TEST_F(ProgressTest, NetworkTransferShowsFileAndPercentage) {
  mRecoveryRun.ProgressSource = RecoverySourceNetwork;
  mRecoveryRun.CurrentFile = u"recovery.mft";
  ShowRecoveryProgress(200, 50);
  ASSERT_EQ(dialog->calls.size(), 1u);
  const DialogCall& call = dialog->Last();
  EXPECT_EQ(call.slot, 0);
  EXPECT_EQ(call.title, u"Velk Rekuvo");
  EXPECT_FALSE(call.imageGiven);
  EXPECT_EQ(call.lines, (Texts{u"Downloading Recovery Software from Network", u"This may take a few minutes",
                               u"Downloading \"recovery.mft\" (25%)"}));
  EXPECT_EQ(call.percents, std::vector<UINT8>{25});
  EXPECT_EQ(call.progressLabels, Texts{u""});
}

TEST_F(ProgressTest, RedrawsOnlyOnANewPercentageOrSecondAndTheDotsAdvance) {
  mRecoveryRun.ProgressSource = RecoverySourceNetwork;
  ShowRecoveryProgress(1000, 100);
  ShowRecoveryProgress(1000, 101);  // still 10 %, same second
  EXPECT_EQ(dialog->calls.size(), 1u);
  ShowRecoveryProgress(1000, 200);
  ASSERT_EQ(dialog->calls.size(), 2u);
  EXPECT_EQ(dialog->Last().lines[1], u"This may take a few minutes");
  EXPECT_EQ(dialog->Last().lines[2], u"Downloading (20%)");
  for (const char16_t* dots : {u".", u"..", u"...", u""}) {
    platform->AdvanceTime(kSecond);
    ShowRecoveryProgress(1000, 200);
    EXPECT_EQ(dialog->Last().lines[1], std::u16string(u"This may take a few minutes") + dots);
  }
  EXPECT_EQ(dialog->calls.size(), 6u);
}

TEST_F(ProgressTest, ACompleteTransferStartsTheNextWithFreshTexts) {
  mRecoveryRun.ProgressSource = RecoverySourceNetwork;
  ShowRecoveryProgress(10, 10);
  EXPECT_EQ(dialog->Last().percents, std::vector<UINT8>{100});
  mRecoveryRun.ProgressSource = RecoverySourceEmbedded;
  ShowRecoveryProgress(100, 5);
  EXPECT_EQ(dialog->Last().lines,
            (Texts{u"Loading Recovery Software from Embedded OS Recovery Device", u"This may take a few minutes",
                   u"Copying (5%)"}));
  ShowRecoveryProgress(100, 100);
  mRecoveryRun.ProgressSource = RecoverySourceLocalDrive;
  ShowRecoveryProgress(0, 0);  // unknown size
  EXPECT_EQ(dialog->Last().lines[0], u"Loading Recovery Software from Local Hard Drive");
  EXPECT_EQ(dialog->Last().lines[2], u"Copying (0%)");
}

// A fetch that fails after its first report never reaches done == total; the next fetch
// still shows its own source, verb and file, even within the same second and percentage.
TEST_F(ProgressTest, AFetchAfterAFailedOneShowsItsOwnSourceAndFile) {
  const struct {
    UINT32 source;
    const char16_t* file;
    Texts lines;
  } fetches[] = {
      {RecoverySourceEmbedded, u"recovery.mft",
       {u"Loading Recovery Software from Embedded OS Recovery Device", u"This may take a few minutes",
        u"Copying \"recovery.mft\" (5%)"}},
      {RecoverySourceNetwork, u"recovery.mft",
       {u"Downloading Recovery Software from Network", u"This may take a few minutes",
        u"Downloading \"recovery.mft\" (5%)"}},
      {RecoverySourceLocalDrive, u"recovery.mft",
       {u"Loading Recovery Software from Local Hard Drive", u"This may take a few minutes",
        u"Copying \"recovery.mft\" (5%)"}},
      {RecoverySourceLocalDrive, u"recovery.sig",
       {u"Loading Recovery Software from Local Hard Drive", u"This may take a few minutes",
        u"Copying \"recovery.sig\" (5%)"}},
  };
  for (const auto& fetch : fetches) {
    // As a fetch starts: its file, its source and a new transfer.
    mRecoveryRun.CurrentFile = fetch.file;
    mRecoveryRun.ProgressSource = fetch.source;
    ++mRecoveryRun.ProgressTransfer;
    const size_t before = dialog->calls.size();
    ShowRecoveryProgress(100, 5);  // then the fetch fails
    ASSERT_EQ(dialog->calls.size(), before + 1);
    EXPECT_EQ(dialog->Last().lines, fetch.lines);
  }
}

}  // namespace
