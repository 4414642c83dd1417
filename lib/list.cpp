/*
 * Implements circular lists whose links live inside the caller's records, so nothing here
 * allocates or frees. A head must be initialized to point at itself before use; insertion and
 * removal then need no special case for an empty list, because the head serves as both neighbours.
 */
#include "lib/list.h"

LIST_ENTRY* InitializeListHead(LIST_ENTRY* ListHead) {
  ListHead->ForwardLink = ListHead;
  ListHead->BackLink = ListHead;
  return ListHead;
}

LIST_ENTRY* InsertHeadList(LIST_ENTRY* ListHead, LIST_ENTRY* Entry) {
  Entry->ForwardLink = ListHead->ForwardLink;
  Entry->BackLink = ListHead;
  // Reaches the old first entry through Entry, or the head itself when the list was empty.
  Entry->ForwardLink->BackLink = Entry;
  ListHead->ForwardLink = Entry;
  return ListHead;
}

LIST_ENTRY* InsertTailList(LIST_ENTRY* ListHead, LIST_ENTRY* Entry) {
  Entry->ForwardLink = ListHead;
  Entry->BackLink = ListHead->BackLink;
  Entry->BackLink->ForwardLink = Entry;
  ListHead->BackLink = Entry;
  return ListHead;
}

LIST_ENTRY* RemoveEntryList(LIST_ENTRY* Entry) {
  LIST_ENTRY* next = Entry->ForwardLink;
  next->BackLink = Entry->BackLink;
  Entry->BackLink->ForwardLink = next;
  // A walk that removes entries must continue from the returned link, since Entry no longer leads
  // anywhere.
  Entry->ForwardLink = nullptr;
  Entry->BackLink = nullptr;
  return next;
}

bool IsListEmpty(const LIST_ENTRY* ListHead) { return ListHead->ForwardLink == ListHead; }
LIST_ENTRY* GetFirstNode(const LIST_ENTRY* List) { return List->ForwardLink; }
LIST_ENTRY* GetNextNode(const LIST_ENTRY*, const LIST_ENTRY* Node) { return Node->ForwardLink; }
LIST_ENTRY* GetPreviousNode(const LIST_ENTRY*, const LIST_ENTRY* Node) { return Node->BackLink; }
bool IsNull(const LIST_ENTRY* List, const LIST_ENTRY* Node) { return List == Node; }
// An empty list's BackLink is the head, hence the IsNull test.
bool IsNodeAtEnd(const LIST_ENTRY* List, const LIST_ENTRY* Node) { return !IsNull(List, Node) && List->BackLink == Node; }

UINTN ListLength(const LIST_ENTRY* ListHead) {
  UINTN count = 0;
  for (const LIST_ENTRY* link = ListHead->ForwardLink; link != ListHead; link = link->ForwardLink) ++count;
  return count;
}
