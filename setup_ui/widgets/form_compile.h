// Compiling a FORMS package into the statement streams of its forms and the form set's
// question table.
#pragma once
#include "setup_ui/widgets/form_set.h"

// Markers of the compiled stream besides those of condition.h (two bytes each).
constexpr UINT8 UI_OP_END_OPTIONS = 0x10;     // closes ONE_OF, CHECKBOX, ORDERED_LIST, DATE, TIME
constexpr UINT8 UI_OP_END_EXPRESSION = 0x29;  // closes the scope of a condition's expression
constexpr UINT8 UI_MARKER_LENGTH = 0x02;
// Opcode that closes a package; it must end exactly at the package's end.
constexpr UINT8 UI_OP_END_PACKAGE = 0xFD;

// Compiles FormSet->Package into FormSet->Forms (FormId, FormSet, Stream) and its compacted
// question table; each VARSTORE opcode is registered with the variable-store registry.
// Holds no forms or questions on entry. EFI_BAD_BUFFER_SIZE when the end-of-package opcode
// does not end at the package's end or an opcode runs past it (forms finished before
// remain); EFI_OUT_OF_RESOURCES when an allocation fails.
EFI_STATUS UiCompileFormSet(UI_FORM_SET* FormSet);
