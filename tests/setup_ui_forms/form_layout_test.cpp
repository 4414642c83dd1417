// Laying out a form in graphics mode on the screen tests' platform (font and pictures).
#include <gtest/gtest.h>

#include "setup_ui/draw/bitmap.h"
#include "setup_ui/widgets/form_layout.h"
#include "statement_env.h"

namespace {

using FormLayoutTest = statementtest::StatementTest;

TEST_F(FormLayoutTest, GraphicsLayoutStacksImagesAndHitMapsAtContentWidth) {
  UI_FORM* form = MainForm(1);  // laid out once
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->VisualPage.Pixels, nullptr);
  EXPECT_EQ(form->VisualPage.Width, mScreen->ContentRect.Width);
  EXPECT_EQ(form->HitPage.Width, form->VisualPage.Width);
  EXPECT_EQ(form->HitPage.Height, form->VisualPage.Height);
  UINT32 total = 0;
  for (UINT32 i = 0; i < form->StatementCount; ++i) {
    UI_STATEMENT* s = form->Statements[i];
    UI_FILTER_RESULT visibility{};
    ASSERT_EQ(UiGetStatementVisibility(s, &visibility), EFI_SUCCESS);
    if (visibility.Hidden || s->NormalImage.Pixels == nullptr) continue;
    EXPECT_EQ(s->PageRow, static_cast<INT32>(total));
    // A selectable statement's hit map is on the hit page at its row; a greyed one has none.
    const UINT32 cell = UiPixelValue(form->HitPage.Pixels[static_cast<size_t>(s->PageRow) * form->HitPage.Width +
                                                          s->HitMap.Width / 2]);
    if (visibility.Greyed) {
      EXPECT_EQ(cell, 0u) << i;
    } else if (s->HitMap.Pixels != nullptr) {
      EXPECT_EQ(cell, UiPixelValue(s->HitMap.Pixels[s->HitMap.Width / 2])) << i;
    }
    total += s->NormalImage.Height;
  }
  EXPECT_GT(total, 0u);
  EXPECT_EQ(form->VisualPage.Height, total);
  // Laying out again with nothing changed keeps the pages.
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = form->VisualPage.Pixels;
  ASSERT_EQ(UiLayoutForm(form), EFI_SUCCESS);
  EXPECT_EQ(form->VisualPage.Pixels, pixels);
  const UI_FORM_VIEW view = UiFormView(form, 2);
  EXPECT_EQ(view.VisualPage, &form->VisualPage);
  EXPECT_EQ(view.HitPage, &form->HitPage);
  EXPECT_EQ(view.Depth, 2u);
}

}  // namespace
