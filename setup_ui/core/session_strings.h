// The session's fixed texts: the exit questions' words, the help button's label, the help
// balloon's close label and the general help, taken from the platform's string provider in
// the platform language and kept for the driver's lifetime.
#pragma once
#include "uefi/base.h"

enum UI_SESSION_TEXT : UINT32 {
  UiTextYes,           // yes button (value 1) of both exit questions
  UiTextNo,            // no button (value 0)
  UiTextCancel,        // cancel button of the exit question
  UiTextSaveQuestion,  // question of the save question, first line of the exit question
  UiTextExitTitle,     // title of the exit question
  UiText18,            // resolved with the set, not shown
  UiText20,
  UiTextHelpButton,    // label of the screen's help button
  UiTextBalloonClose,  // close button of the help balloon
  UiTextGeneralHelp,   // F1 and the help button
  UiText54,
  UiText56,
  UiText58,
  UiSessionTextCount
};

// Looks every text up again (first initialisation and after a language change). A text the
// provider does not resolve reads "***"; without any provider the driver's own English
// texts are used.
VOID UiResolveSessionTexts();
// Never NULL.
const CHAR16* UiSessionText(UI_SESSION_TEXT Text);
// Frees the resolved texts (tests; the driver keeps them).
VOID UiReleaseSessionTexts();
