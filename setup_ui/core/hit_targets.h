// The hit-target registry: turns the objects under the pointer (statements, tabs, screen
// controls) into the 24-bit ids written in hit maps, and back. Ids start at 1; an object
// releases its id when it goes, and released ids are handed out again before new ones, so
// a setup that rebuilds its forms for hours keeps as many ids as it has objects.
#pragma once
#include "uefi/base.h"

// Hit codes are (id << 8) | part.
constexpr UINT32 UI_HIT_ID_SHIFT = 8;
constexpr UINT32 UI_HIT_PART_MASK = 0xFF;

constexpr UINT32 UiHitCode(UINT32 Id, UINT32 Part) { return (Id << UI_HIT_ID_SHIFT) | Part; }
constexpr UINT32 UiHitId(UINT32 HitCode) { return HitCode >> UI_HIT_ID_SHIFT; }

// Registers Object and returns its id; 0 when the registry cannot grow (no memory, or all
// 24-bit ids used).
UINT32 UiRegisterHitTarget(VOID* Object);
// Forgets the object registered under Id and lets a later registration reuse the id;
// nothing for 0 or an id not in use.
VOID UiReleaseHitTarget(UINT32 Id);
// The object registered under Id, or NULL when there is none.
VOID* UiLookupHitTarget(UINT32 Id);
// Frees the registry; the next registration starts again at id 1 (driver unload).
VOID UiFreeHitTargets();
