// ShowPageAndWait: it arms a setup session (kept for the rest of the program, so these
// tests run last) and waits for Enter, Esc or the Esc button.
#include "dialog_test_env.h"
#include "setup_ui/core/protocol_tables.h"

namespace dialogtest {
namespace {

using PageWaitTest = DialogTest;

TEST_F(PageWaitTest, EndsOnEnterEscOrTheEscButton) {
  for (const char* script : {"wait 2s Enter", "wait 2s Esc", "rmove -3000 -3000 wait 2s click 60 210"}) {
    SCOPED_TRACE(script);
    Script(script);
    EXPECT_EQ(mDialogProtocol.ShowPageAndWait(u"System Information", nullptr, items_.Lines({u"Details:"}), 0,
                                              items_.Lines({u"Press Enter to continue"})),
              EFI_SUCCESS);
    EXPECT_GT(SecondsSinceScript(), 1.9);
  }
  SaveScreenshot("page_and_wait");
}

TEST_F(PageWaitTest, TextModeShowsTheLinesAndWaits) {
  UseTextMode();
  Script("\"x\" wait 1s Enter");
  EXPECT_EQ(mDialogProtocol.ShowPageAndWait(u"System Information", nullptr, items_.Lines({u"Details:"}), 0,
                                            items_.Lines({u"Press Enter"})),
            EFI_SUCCESS);
  const std::vector<std::string> lines = TextLines();
  EXPECT_EQ(lines[0].rfind("System Information", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Details:", 0), 0u);
  EXPECT_EQ(lines[3].rfind("Press Enter", 0), 0u);
}

}  // namespace
}  // namespace dialogtest
