// Doubly linked circular lists of LIST_ENTRY links, with a head that is its own empty list.
// A record reaches its link's owner with ContainerOf (lib/cxx.h).
#pragma once
#include "uefi/base.h"

LIST_ENTRY* InitializeListHead(LIST_ENTRY* ListHead);
LIST_ENTRY* InsertHeadList(LIST_ENTRY* ListHead, LIST_ENTRY* Entry);
LIST_ENTRY* InsertTailList(LIST_ENTRY* ListHead, LIST_ENTRY* Entry);
// Unlinks Entry and returns the entry that followed it. Entry's links are cleared.
LIST_ENTRY* RemoveEntryList(LIST_ENTRY* Entry);
bool IsListEmpty(const LIST_ENTRY* ListHead);
LIST_ENTRY* GetFirstNode(const LIST_ENTRY* List);
LIST_ENTRY* GetNextNode(const LIST_ENTRY* List, const LIST_ENTRY* Node);
LIST_ENTRY* GetPreviousNode(const LIST_ENTRY* List, const LIST_ENTRY* Node);
// True when Node is the head itself, i.e. a walk has gone past the last entry.
bool IsNull(const LIST_ENTRY* List, const LIST_ENTRY* Node);
bool IsNodeAtEnd(const LIST_ENTRY* List, const LIST_ENTRY* Node);
UINTN ListLength(const LIST_ENTRY* ListHead);
