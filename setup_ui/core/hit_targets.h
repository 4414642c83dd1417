// The hit-target registry: turns the objects under the pointer (statements, tabs, screen
// controls) into the 24-bit ids written in hit maps, and back. Ids start at 1, grow by one
// per registration and are never reused; objects are never removed.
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
// The object registered under Id, or NULL when there is none.
VOID* UiLookupHitTarget(UINT32 Id);
// Frees the registry; the next registration starts again at id 1 (driver unload).
VOID UiFreeHitTargets();
