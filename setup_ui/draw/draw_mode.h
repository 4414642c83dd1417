// Display mode of the setup UI as the drawing code sees it.
#pragma once
#include "uefi/base.h"

// TRUE when the whole UI renders on the 80 x 25 text console instead of the graphics
// output; set once by the session start-up when the platform asks for the text console.
// In text mode no bitmaps are drawn and no font is loaded.
extern BOOLEAN mTextMode;
