// The UI driver's code is linked once into each test program and driven on many platforms in
// turn; these put its module state back to what a freshly loaded image has.
#pragma once

// Gives back everything the UI keeps between calls (form sets, storage, screen, buffers,
// hit targets, font, session texts, timers) while the platform it came from still runs.
void ReleaseUiDriverState();

// Sets every module global to its load-time value; takes nothing back.
void ResetUiDriverGlobals();
