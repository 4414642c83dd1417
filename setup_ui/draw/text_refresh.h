// Keeping a text object in step with the HII string database (language changes).
#pragma once
#include "setup_ui/draw/help_icon.h"
#include "setup_ui/draw/text.h"

// Fetches string Text->StringId of Handle in the platform language. A text object without
// text takes it; an equal string is dropped; a changed one replaces Text, resets the object
// and, when Images is given, releases the owner's cached pictures and text-mode line.
// EFI_INVALID_PARAMETER without a string id; EFI_NOT_FOUND when the string cannot be
// fetched (the old text stays).
EFI_STATUS UiRefreshText(EFI_HII_HANDLE Handle, UI_TEXT* Text, UI_STATE_IMAGES* Images);
