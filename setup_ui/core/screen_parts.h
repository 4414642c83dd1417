// Pieces of the screen context shared by its building, drawing and action files.
#pragma once
#include "setup_ui/core/screen.h"

extern const UI_SCREEN_SOURCES* mScreenSources;
extern const UI_SCREEN_NAVIGATION* mScreenNavigation;

// Lays out one tab per form set of mScreenSources (pictures, hit maps, places).
EFI_STATUS UiBuildTabs(UI_SCREEN* Screen);
// The back, help, arrow and scroll-track controls, the bottom band and the scroll strips.
EFI_STATUS UiBuildControls(UI_SCREEN* Screen);
// Frees the tab records and their pictures.
VOID UiFreeTabs(UI_SCREEN* Screen);
// Frees a control's pictures.
VOID UiFreeControl(UI_SCREEN_CONTROL* Control);
// Makes Control's hit map (Height x Width, every cell its hit code) after registering it.
EFI_STATUS UiInitControl(UI_SCREEN_CONTROL* Control, UINT32 Column, UINT32 Row, UINT32 Width, UINT32 Height,
                         UINT32 Part, UI_CONTROL_ACTION Action);
// Copies Control's hit map into the hit buffer at its place.
VOID UiMarkControl(UI_SCREEN* Screen, const UI_SCREEN_CONTROL* Control);
// Renders Text in the colour pair into Text->Image (reduced by the ordinary text factor).
EFI_STATUS UiRenderLabel(UI_TEXT* Text, const UI_COLOUR_PAIR& Colours);
