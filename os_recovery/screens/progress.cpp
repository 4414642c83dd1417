// The progress window of a transfer: the source, a wait line whose dots advance each
// second, and the file with its percentage, redrawn only when the second or the
// percentage changes.
#include "hii/mRecoveryMessages_ids.h"
#include "lib/cpu_io.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "os_recovery/screens/screens.h"

namespace {

constexpr UINTN kLineBufferBytes = 512;

struct PROGRESS_WINDOW {
  BOOLEAN TextsReady;
  CHAR16* Title;
  CHAR16* SourceLine;
  CHAR16* WaitLine;
  CHAR16* Verb;
  UINT64 LastSecond;
  UINTN LastPercent;
  BOOLEAN Shown;     // LastSecond / LastPercent are valid
  UINTN Dots;        // 0..3
  UINTN Generation;  // gLibGeneration the texts were built in
  UINT32 Source;     // the source and fetch the texts were built for
  UINT32 Transfer;
};
constinit PROGRESS_WINDOW mProgress = {};
constinit UINT64 mTscPerSecond = 0;
constinit UINTN mTscGeneration = 0;

// Time-stamp ticks per second, measured over a 1 ms stall the first time they are needed.
UINT64 TscPerSecond() {
  if (mTscPerSecond == 0 || mTscGeneration != gLibGeneration) {
    const UINT64 start = AsmReadTsc();
    gBS->Stall(1000);
    mTscPerSecond = (AsmReadTsc() - start) * 1000;
    if (mTscPerSecond == 0) mTscPerSecond = 1;
    mTscGeneration = gLibGeneration;
  }
  return mTscPerSecond;
}

VOID FreeProgressTexts() {
  FreePool(mProgress.Title);
  FreePool(mProgress.SourceLine);
  FreePool(mProgress.WaitLine);
  FreePool(mProgress.Verb);
  mProgress = {};
}

BOOLEAN BuildProgressTexts() {
  const UINT32 source = mRecoveryRun.ProgressSource;
  mProgress.Title = RecoveryText(STR_PROGRESS_TITLE);
  mProgress.SourceLine = RecoveryText(source == RecoverySourceNetwork    ? STR_DOWNLOADING_FROM_NETWORK
                                      : source == RecoverySourceEmbedded ? STR_LOADING_FROM_EMBEDDED
                                                                         : STR_LOADING_FROM_LOCAL);
  mProgress.WaitLine = RecoveryText(STR_TAKES_MINUTES);
  mProgress.Verb = RecoveryText(source == RecoverySourceNetwork ? STR_DOWNLOADING : STR_COPYING);
  mProgress.Generation = gLibGeneration;
  mProgress.Source = source;
  mProgress.Transfer = mRecoveryRun.ProgressTransfer;
  mProgress.TextsReady = mProgress.Title != nullptr && mProgress.SourceLine != nullptr &&
                         mProgress.WaitLine != nullptr && mProgress.Verb != nullptr;
  if (!mProgress.TextsReady) FreeProgressTexts();
  return mProgress.TextsReady;
}

VOID DrawProgress(UINTN Percent) {
  SETUP_UI_DIALOG_PROTOCOL* dialogs = RecoveryDialogService();
  if (dialogs == nullptr) return;
  DialogLines lines(3);
  if (!lines.Valid()) return;
  lines.Add(CatSPrint(nullptr, u"%s", mProgress.SourceLine));
  lines.Add(CatSPrint(nullptr, u"%s%.*s", mProgress.WaitLine, static_cast<int>(mProgress.Dots), u"..."));
  auto* file = static_cast<CHAR16*>(AllocateZeroPool(kLineBufferBytes));
  if (file != nullptr) {
    if (mRecoveryRun.CurrentFile != nullptr)
      UnicodeSPrint(file, kLineBufferBytes, u"%s \"%s\" (%d%%)", mProgress.Verb, mRecoveryRun.CurrentFile,
                    static_cast<int>(Percent));
    else
      UnicodeSPrint(file, kLineBufferBytes, u"%s (%d%%)", mProgress.Verb, static_cast<int>(Percent));
  }
  lines.Add(file);
  CHAR16 noLabel[] = u"";
  UI_PROGRESS_ITEM item = {0, noLabel, static_cast<UINT8>(Percent)};
  UI_PROGRESS_ITEM* progress[] = {&item, nullptr};
  dialogs->ShowPage(mProgress.Title, nullptr, lines.List(), progress);
}

}  // namespace

VOID ShowRecoveryProgress(UINTN Total, UINTN Done) {
  // Texts of an earlier firmware instance (tests start new ones) belong to a pool that is gone.
  if (mProgress.Generation != gLibGeneration) mProgress = {};
  // Each fetch shows its own source and verb, also after one that ended without completing.
  if (mProgress.TextsReady &&
      (mProgress.Source != mRecoveryRun.ProgressSource || mProgress.Transfer != mRecoveryRun.ProgressTransfer))
    FreeProgressTexts();
  UINTN percent = 0;
  if (Total != 0) {
    // Done x 100 may not fit for very large transfers; then the quotient is taken first.
    UINTN scaled;
    percent = __builtin_mul_overflow(Done, static_cast<UINTN>(100), &scaled) ? Done / (Total / 100 + 1) : scaled / Total;
  }
  if (percent > 100) percent = 100;
  const UINT64 second = AsmReadTsc() / TscPerSecond();
  const BOOLEAN changed = !mProgress.Shown || second != mProgress.LastSecond || percent != mProgress.LastPercent;
  if (changed && (mProgress.TextsReady || BuildProgressTexts())) {
    if (mProgress.Shown && second != mProgress.LastSecond) mProgress.Dots = (mProgress.Dots + 1) % 4;
    DrawProgress(percent);
    mProgress.LastSecond = second;
    mProgress.LastPercent = percent;
    mProgress.Shown = TRUE;
  }
  // The transfer is complete: the next one starts with fresh texts.
  if (Done == Total) FreeProgressTexts();
}
