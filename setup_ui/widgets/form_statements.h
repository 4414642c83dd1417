// The statement objects of a form, built from its compiled stream, and the list of those
// the one-second refresh re-renders.
#pragma once
#include "setup_ui/widgets/form_set.h"

// Builds Form->Statements from Form->Stream up to the first DISABLE_IF or the end of the
// form: statements from a DISABLE_IF on are never built. EFI_NOT_FOUND when the stream does
// not start with FORM or yields no statement; EFI_OUT_OF_RESOURCES when an allocation fails.
EFI_STATUS UiBuildStatementList(UI_FORM* Form);
// Builds Form->RefreshList: statements marked by a REFRESH (unless right after a TIME) and,
// in graphics mode, every TIME statement.
EFI_STATUS UiBuildRefreshList(UI_FORM* Form);
// Destroys the statements and frees both lists.
VOID UiReleaseStatements(UI_FORM* Form);
