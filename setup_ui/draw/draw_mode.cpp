/*
 * Starts as FALSE, so drawing code assumes graphics output until the flag is set.
 */
#include "setup_ui/draw/draw_mode.h"

BOOLEAN mTextMode = FALSE;
