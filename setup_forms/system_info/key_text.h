// Writing values into the placeholders named by string keys: whole texts through the
// platform's update service, and the pieces of a long text split over following keys.
#pragma once
#include "velk/setup_forms_platform.h"

// Texts up to this length stay whole; longer ones are split.
constexpr UINTN KEY_TEXT_PIECE_LIMIT = 50;

// SetStringByKey(Key, Text); EFI_NOT_FOUND without the service or for a NULL Text.
EFI_STATUS SetKeyText(SETUP_STRING_UPDATE_PROTOCOL* Update, UINTN Key, const CHAR16* Text);

// Sets the placeholder of Key to Length characters of Text in every language of its package
// list but the "x-UEFI" ones.
EFI_STATUS SetKeyPiece(UINT32 Key, const CHAR16* Text, UINTN Length);

// Sets Key to Text; a text longer than the limit is then split in two halves, the first
// ⌈L/2⌉ characters on Key and the rest on Key + 1. *Split tells whether it was split.
EFI_STATUS SetKeyTextInTwo(SETUP_STRING_UPDATE_PROTOCOL* Update, UINT32 Key, const CHAR16* Text, BOOLEAN* Split);

// Sets Key to Text; a text longer than the limit is then split into n = ⌈L/limit⌉ nearly
// equal pieces on Key, Key + 1, ... (the first L mod n one character longer). *Pieces gets n.
EFI_STATUS SetKeyTextInPieces(SETUP_STRING_UPDATE_PROTOCOL* Update, UINT32 Key, const CHAR16* Text, UINT8* Pieces);
