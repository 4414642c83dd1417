// The form-set classes the setup browser shows, one tab per form set: a form set whose class
// extension (the GUID opcode of class kind) carries another value, or none, is not shown.
#pragma once
#include "uefi/base.h"

constexpr UINT16 VELK_SETUP_FORM_SET_CLASSES[] = {0xC1, 0xC2, 0xC8, 0xC9};
