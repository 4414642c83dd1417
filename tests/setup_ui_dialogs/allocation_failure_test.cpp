// Every dialog slot with each of its allocations failing in turn, in graphics and in text
// mode: the dialog still answers (a part that could not be built is left out), reports
// nothing it did not do, and leaves no pool behind.
#include <functional>
#include <string>

#include "dialog_test_env.h"
#include "lib/globals.h"
#include "lib/list.h"
#include "lib/pool.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"

namespace dialogtest {
namespace {

// What one call returned.
struct Answer {
  EFI_STATUS status = EFI_SUCCESS;
  UINT64 result = 0;
  UINT16 length = 0;
  CHAR16* string = nullptr;
  std::u16string Text() const { return string ? string : u""; }
};

enum class Family { Page, Choice, Input };

struct SlotCase {
  const char* name;
  Family family;
  const char* script;  // what the user does while the dialog runs (a page: time passing)
  std::function<EFI_STATUS(Items&, Answer&)> call;
};

UINT16 kButtonKeys[] = {0x0D, 0x0E};  // F3, F4

// The slot (by table order) and the mode of one sweep.
struct SweepCase {
  int slot;
  bool text;
};

class AllocationFailureTest : public DialogTest, public ::testing::WithParamInterface<SweepCase> {
 protected:
  std::vector<SlotCase> Cases() {
    auto lines = [](Items& i) { return i.Lines({u"First line of the page", u"second\nand third"}); };
    auto buttons = [](Items& i) { return i.Choices({u"Yes", u"No", u"Cancel"}); };
    return {
        {"ShowPage", Family::Page, "wait 1s",
         [=, this](Items& i, Answer&) { return mDialogProtocol.ShowPage(u"Title", nullptr, lines(i), Progress()); }},
        {"ShowPageAndWait", Family::Page, "Enter",
         [=, this](Items& i, Answer&) { return mDialogProtocol.ShowPageAndWait(u"Title", nullptr, lines(i), 0, lines(i)); }},
        {"AskChoice", Family::Choice, "Down Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.AskChoice(u"Title", nullptr, lines(i), buttons(i), TRUE, 0, &a.result, FALSE, 0);
         }},
        {"AskChoiceCentred", Family::Choice, "Right Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.AskChoiceCentred(u"Title", nullptr, lines(i), buttons(i), FALSE, TRUE, 0, &a.result,
                                                   TRUE, 30);
         }},
        {"InputString", Family::Input, "\"abc\" Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.InputString(u"Title", nullptr, lines(i), FALSE, 16, &a.length, &a.string);
         }},
        {"Reserved5", Family::Page, "wait 1s", [](Items&, Answer&) { return mDialogProtocol.Reserved5(); }},
        {"ShowTwoColumnPage", Family::Page, "wait 1s",
         [=, this](Items& i, Answer&) {
           return mDialogProtocol.ShowTwoColumnPage(u"Title", lines(i), i.Lines({u"Left", u"Left 2"}),
                                                    i.Lines({u"Right", u"Right 2"}), lines(i), 1, 2, 20);
         }},
        {"InputPassword", Family::Input, "\"abc\" Enter",
         [](Items&, Answer& a) { return mDialogProtocol.InputPassword(u"Password", 16, &a.length, &a.string); }},
        {"InputStringWithList", Family::Input, "\"abc\" Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.InputStringWithList(u"Title", nullptr, lines(i), FALSE, 16, Dropdown(i), &a.length,
                                                      &a.string);
         }},
        {"AskChoiceWithKeys", Family::Choice, "F4",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.AskChoiceWithKeys(u"Title", nullptr, lines(i), buttons(i), kButtonKeys, FALSE,
                                                    FALSE, 0, &a.result, FALSE, 0);
         }},
        {"AskChoiceFull", Family::Choice, "Up Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.AskChoiceFull(u"Title", nullptr, lines(i), buttons(i), nullptr, TRUE, FALSE, 2,
                                                &a.result, FALSE, 0, FALSE);
         }},
        {"InputStringEx", Family::Input, "\"abc\" Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.InputStringEx(u"Title", nullptr, lines(i), 0, 0, TRUE, 16, &a.length, &a.string);
         }},
        {"InputStringWithListEx", Family::Input, "\"abc\" Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.InputStringWithListEx(u"Title", nullptr, lines(i), 0, 0, FALSE, 16, Dropdown(i),
                                                        &a.length, &a.string);
         }},
        {"InputStringFull", Family::Input, "\"abc\" Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.InputStringFull(u"Title", nullptr, lines(i), HotKeys(), &hotKeyPressed_, FALSE, 16,
                                                  &a.length, &a.string, 60);
         }},
        {"InputStringWithListFull", Family::Input, "\"abc\" Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.InputStringWithListFull(u"Title", nullptr, lines(i), HotKeys(), &hotKeyPressed_,
                                                          FALSE, 16, Dropdown(i), &a.length, &a.string, 60);
         }},
        {"MessageBox", Family::Choice, "Down Enter",
         [=, this](Items& i, Answer& a) {
           return mDialogProtocol.MessageBox(u"Title", nullptr, lines(i), buttons(i), kButtonKeys, TRUE, TRUE, 0,
                                             &a.result, TRUE, 90, TRUE);
         }},
        {"ShowLogPage", Family::Page, "wait 1s",
         [=, this](Items& i, Answer&) {
           return mDialogProtocol.ShowLogPage(u"Log", u"----", nullptr, i.Lines({u"one", u"two", u"three\nfour"}),
                                              lines(i), Progress(), 1, 3);
         }},
        {"ShowProgressPage", Family::Page, "wait 1s",
         [=, this](Items& i, Answer&) {
           return mDialogProtocol.ShowProgressPage(u"Title", nullptr, lines(i), Progress(), lines(i));
         }},
        {"ShowProgressPageFull", Family::Page, "wait 1s",
         [=, this](Items& i, Answer&) {
           return mDialogProtocol.ShowProgressPageFull(u"Title", nullptr, lines(i), nullptr, lines(i));
         }},
    };
  }

  UI_PROGRESS_ITEM** Progress() {
    progress_ = {0, const_cast<CHAR16*>(u"Copying"), 40};
    progressList_[0] = &progress_;
    progressList_[1] = nullptr;
    return progressList_;
  }
  UI_DROPDOWN** Dropdown(Items& i) {
    dropdown_ = {const_cast<CHAR16*>(u"Language"), i.Choices({u"English", u"Deutsch", u"Suomi"}), 1, nullptr};
    dropdownList_[0] = &dropdown_;
    return dropdownList_;
  }
  LIST_ENTRY* HotKeys() {
    InitializeListHead(&hotKeys_);
    hotKey_.Key = {0x0C, 0};  // F2
    InsertTailList(&hotKeys_, &hotKey_.Link);
    return &hotKeys_;
  }

  // Runs the case once with the allocation `failing` (counted from the call) made to fail,
  // or none; returns how many allocations the call asked for.
  size_t Run(const SlotCase& c, std::optional<size_t> failing, Answer& answer) {
    Items items;
    Script(c.script);
    const size_t asked = Env().platform->AllocationsAsked();
    Env().platform->FailAllocationAfter(failing);
    answer.status = c.call(items, answer);
    Env().platform->FailAllocationAfter(std::nullopt);
    return Env().platform->AllocationsAsked() - asked;
  }

  // The answer a dialog may give when one of its allocations failed: the one it gives
  // without a failure, or, for the string dialogs, a copy that could not be made.
  void ExpectSound(const SlotCase& c, const Answer& plain, const std::u16string& plainText, const Answer& failed) {
    switch (c.family) {
      case Family::Page:
        EXPECT_EQ(failed.status, plain.status);
        break;
      case Family::Choice:
        EXPECT_EQ(failed.status, plain.status);
        EXPECT_EQ(failed.result, plain.result);
        break;
      case Family::Input:
        if (failed.status == EFI_OUT_OF_RESOURCES) {
          EXPECT_EQ(failed.string, nullptr);
        } else {
          ASSERT_EQ(failed.status, plain.status);
          ASSERT_NE(failed.string, nullptr) << "success without the string";
          EXPECT_EQ(failed.Text(), plainText);
          EXPECT_EQ(failed.length, plain.length);
        }
        break;
    }
  }

  void Sweep(const SlotCase& c) {
    Answer warm;  // builds the screen and what the dialogs keep across calls
    Run(c, std::nullopt, warm);
    FreePool(warm.string);
    Answer plain;
    const size_t before = OutstandingPool();
    const size_t count = Run(c, std::nullopt, plain);
    EXPECT_EQ(OutstandingPool(), before + (plain.string != nullptr));
    const std::u16string plainText = plain.Text();
    FreePool(plain.string);
    for (size_t n = 0; n < count; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count) + " fails");
      Answer failed;
      Run(c, n, failed);
      ExpectSound(c, plain, plainText, failed);
      FreePool(failed.string);
      // A buffer kept across calls (the pointer's save-under) may be missing until the next call.
      EXPECT_LE(OutstandingPool(), before) << "pool left behind";
    }
    Answer again;
    Run(c, std::nullopt, again);
    FreePool(again.string);
    EXPECT_EQ(OutstandingPool(), before);
    std::printf("%s: %zu allocation points swept\n", c.name, count);
  }

  UI_PROGRESS_ITEM progress_{};
  UI_PROGRESS_ITEM* progressList_[2] = {};
  UI_DROPDOWN dropdown_{};
  UI_DROPDOWN* dropdownList_[1] = {};
  LIST_ENTRY hotKeys_{};
  UI_HOT_KEY hotKey_{};
  EFI_INPUT_KEY hotKeyPressed_{};
};

TEST_P(AllocationFailureTest, EveryAllocationOfTheSlotMayFail) {
  if (GetParam().text) UseTextMode();
  const std::vector<SlotCase> cases = Cases();
  ASSERT_EQ(cases.size(), 19u);
  Sweep(cases[GetParam().slot]);
}

std::vector<SweepCase> AllSweeps() {
  std::vector<SweepCase> sweeps;
  for (bool text : {false, true})
    for (int slot = 0; slot < 19; ++slot) sweeps.push_back({slot, text});
  return sweeps;
}
INSTANTIATE_TEST_SUITE_P(Slots, AllocationFailureTest, ::testing::ValuesIn(AllSweeps()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           return (info.param.text ? "Text" : "Graphics") + std::to_string(info.param.slot);
                         });

}  // namespace
}  // namespace dialogtest
