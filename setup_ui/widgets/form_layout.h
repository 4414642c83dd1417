// Laying out a form: its statements rendered and stacked into the visual and hit pages
// (graphics) or the text page (text mode), and the view the screen shows of it.
#pragma once
#include "setup_ui/core/screen.h"
#include "setup_ui/widgets/form_set.h"

// Renders every visible statement, evaluating the conditions in stream order, and rebuilds
// the form's pages; sets each shown statement's PageRow. Pages are reallocated only when
// their size changes. EFI_INVALID_PARAMETER without a form; EFI_OUT_OF_RESOURCES when a
// page cannot be allocated (the form then has no pages).
EFI_STATUS UiLayoutForm(UI_FORM* Form);
// What the content area shows of a laid-out form at navigation depth Depth.
UI_FORM_VIEW UiFormView(const UI_FORM* Form, UINT64 Depth);
