// The string provider's record for the setup texts of setup_texts.uni: which id names which
// fixed text. Shared by the host platform and the OVMF platform kit, which both compile that
// file; include the generated header of the string ids first.
#pragma once

#include "velk/setup_string_provider.h"

inline SETUP_STRING_PROVIDER_PROTOCOL SetupTextsRecord(EFI_HII_HANDLE strings) {
  SETUP_STRING_PROVIDER_PROTOCOL r = {};
  r.Strings = strings;
  r.YesButton = STR_YES_BUTTON;
  r.NoButton = STR_NO_BUTTON;
  r.CancelButton = STR_CANCEL_BUTTON;
  r.SaveQuestion = STR_SAVE_QUESTION;
  r.ExitTitle = STR_EXIT_TITLE;
  r.SessionText18 = STR_SETUP_TITLE;
  r.SessionText20 = STR_PLEASE_WAIT;
  r.HelpButton = STR_HELP_BUTTON;
  r.NumericHint = STR_NUMERIC_HINT;
  r.OrderBrowseHint = STR_ORDER_BROWSE_HINT;
  r.OrderBrowseHintAlt = STR_ORDER_BROWSE_HINT_TOUCH;
  r.OrderMoveHint = STR_ORDER_MOVE_HINT;
  r.OrderMoveHintAlt = STR_ORDER_MOVE_HINT_TOUCH;
  r.BalloonClose = STR_CLOSE_BUTTON;
  r.GeneralHelp = STR_GENERAL_HELP;
  r.SessionText54 = STR_ENABLED;
  r.SessionText56 = STR_DISABLED;
  r.SessionText58 = STR_NOT_INSTALLED;
  r.StringHint = STR_STRING_HINT;
  return r;
}
