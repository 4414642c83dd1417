// Help icons of statements: placed after a statement's content, or at a given point, and
// marked in the statement's hit map so that the pointer can open the help.
#pragma once
#include "setup_ui/draw/bitmap.h"

enum UI_VISUAL_STATE : UINT8 {
  UiStateNormal = 0,
  UiStateHovered = 1,
  UiStateSelected = 2,
};

// The pictures a statement keeps, in the order its header holds them.
struct UI_STATE_IMAGES {
  UI_BITMAP NormalImage;
  UI_BITMAP SelectedImage;
  UI_BITMAP HoverImage;
  UI_BITMAP GreyedImage;
  UI_BITMAP HitMap;    // hit codes, same size as NormalImage
  CHAR16* TextLine;    // the statement's line in text mode
};

// Places Icon 10 pixels after the last column of Bitmap holding a pixel other than
// Background, vertically centred; blended on an opaque background, copied on a
// transparent one. Reports the position through OutColumn / OutRow when given and, when
// HitCode is non-zero, fills the icon's rectangle of OwnerHitMap with it. Nothing happens
// in text mode or when Text is missing or only spaces.
VOID UiPlaceIcon(UI_BITMAP* Bitmap, const CHAR16* Text, UINT32 Background, const UI_BITMAP* Icon,
                 UI_BITMAP* OwnerHitMap, UINT32 HitCode, UINT32* OutColumn, UINT32* OutRow);

// The help icons that the screen context provides: one for the normal state and one that
// the hovered and selected states share. Set when the screen is built.
VOID UiSetHelpIcons(const UI_BITMAP* Normal, const UI_BITMAP* Highlighted);

// Copies the state's help icon into the owner's bitmap for State, centred on Row at
// Column, and fills the same rectangle of the owner's hit map with HitCode when it is
// non-zero. Nothing happens in text mode, when Text is missing or only spaces, or before
// the help icons are set.
VOID UiPlaceMarkedIcon(UI_STATE_IMAGES* Owner, const CHAR16* Text, UI_VISUAL_STATE State, UINT32 HitCode,
                       UINT32 Column, UINT32 Row);
