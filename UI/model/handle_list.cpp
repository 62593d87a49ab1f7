// The handle list: a doubly linked list of fixed-size global-memory items with a stack of
// iterators.
#include "model/handle_list.h"

namespace {

inline HandleListLinks* LockLinks(HGLOBAL item) {
  return static_cast<HandleListLinks*>(GlobalLock(item));
}

inline HandleListIterator* TopFrame(const HandleList* list) {
  // Frames are fixed local memory: the handle is the address.
  return static_cast<HandleListIterator*>(list->iteratorTop);
}

// Links the item at the tail: its own links are cleared, the old last item points to it.
void ListLinkTail(HandleList* list, HGLOBAL item) {
  HandleListLinks* links = LockLinks(item);
  links->next = NULL;
  links->previous = NULL;
  if (list->last != NULL) {
    links->previous = list->last;
    HandleListLinks* lastLinks = LockLinks(list->last);
    lastLinks->next = item;
    GlobalUnlock(list->last);
  } else {
    list->first = item;
  }
  GlobalUnlock(item);
  list->last = item;
  list->lastAdded = item;
}

// The mirror of ListLinkTail.
void ListLinkHead(HandleList* list, HGLOBAL item) {
  HandleListLinks* links = LockLinks(item);
  links->next = NULL;
  links->previous = NULL;
  if (list->first != NULL) {
    links->next = list->first;
    HandleListLinks* firstLinks = LockLinks(list->first);
    firstLinks->previous = item;
    GlobalUnlock(list->first);
  } else {
    list->last = item;
  }
  GlobalUnlock(item);
  list->first = item;
  list->lastAdded = item;
}

// Joins the item's neighbours to each other; the item's own links are left as they were.
void ListUnlink(HandleList* list, HGLOBAL item) {
  HandleListLinks* links = LockLinks(item);
  HGLOBAL next = links->next;
  HGLOBAL previous = links->previous;
  GlobalUnlock(item);
  if (previous != NULL) {
    HandleListLinks* previousLinks = LockLinks(previous);
    previousLinks->next = next;
    GlobalUnlock(previous);
  } else {
    list->first = next;
  }
  if (next != NULL) {
    HandleListLinks* nextLinks = LockLinks(next);
    nextLinks->previous = previous;
    GlobalUnlock(next);
  } else {
    list->last = previous;
  }
}

}  // namespace

HandleList* ListInit(HandleList* list, LONG itemSize) {
  if (list == NULL) return NULL;
  list->itemSize = itemSize;
  list->count = 0;
  list->first = NULL;
  list->last = NULL;
  list->iteratorTop = NULL;
  list->lastAdded = NULL;
  return list;
}

BOOL ListContains(const HandleList* list, HGLOBAL item) {
  if (list == NULL || item == NULL) return FALSE;
  HGLOBAL walk = list->first;
  while (walk != NULL) {
    if (walk == item) return TRUE;
    HandleListLinks* links = LockLinks(walk);
    if (links == NULL) return FALSE;
    HGLOBAL next = links->next;
    GlobalUnlock(walk);
    walk = next;
  }
  return FALSE;
}

HGLOBAL ListAppendNew(HandleList* list) {
  if (list == NULL) return NULL;
  // An item smaller than its links would have them written past its end.
  if (list->itemSize < static_cast<LONG>(sizeof(HandleListLinks))) return NULL;
  HGLOBAL item = GlobalAlloc(GPTR, static_cast<SIZE_T>(list->itemSize));
  if (item == NULL) return NULL;
  list->count++;
  ListLinkTail(list, item);
  return item;
}

int ListRemove(HandleList* list, HGLOBAL item) {
  if (!ListContains(list, item)) return 0;
  ListUnlink(list, item);
  list->count--;
  if (list->lastAdded == item) list->lastAdded = NULL;
  GlobalFree(item);
  return 1;
}

int ListMoveToFront(HandleList* list, HGLOBAL item) {
  if (!ListContains(list, item)) return 0;
  ListUnlink(list, item);
  ListLinkHead(list, item);
  return 1;
}

int ListClear(HandleList* list) {
  if (list == NULL) return 0;
  // Iterations left open would keep frames, and a lock on an item about to be freed.
  while (list->iteratorTop != NULL) ListPopIterator(list);
  HGLOBAL item = list->first;
  while (item != NULL) {
    HandleListLinks* links = LockLinks(item);
    if (links == NULL) {
      // What could not be walked stays allocated and stays the list.
      list->first = item;
      list->lastAdded = NULL;
      return 0;
    }
    HGLOBAL next = links->next;
    GlobalUnlock(item);
    GlobalFree(item);
    list->count--;
    item = next;
  }
  ListInit(list, list->itemSize);
  return 1;
}

int ListPushIterator(HandleList* list) {
  if (list == NULL) return 0;
  HLOCAL block = LocalAlloc(LPTR, sizeof(HandleListIterator));
  if (block == NULL) return 0;
  HandleListIterator* frame = static_cast<HandleListIterator*>(block);
  frame->enclosing = list->iteratorTop;
  list->iteratorTop = block;
  return 1;
}

LPVOID ListNextForward(HandleList* list) {
  if (list == NULL || list->iteratorTop == NULL) return NULL;
  HandleListIterator* frame = TopFrame(list);
  frame->flags |= HANDLE_ITERATOR_FORWARD;
  HGLOBAL next;
  if (frame->current == NULL) {
    next = list->first;
  } else {
    next = static_cast<HandleListLinks*>(frame->currentAddress)->next;
    GlobalUnlock(frame->current);
  }
  frame->current = NULL;
  frame->currentAddress = next != NULL ? GlobalLock(next) : NULL;
  if (frame->currentAddress == NULL) {
    // The end of the list (or an item that cannot be locked) closes the iteration.
    ListPopIterator(list);
    return NULL;
  }
  frame->current = next;
  return frame->currentAddress;
}

int ListPopIterator(HandleList* list) {
  if (list == NULL || list->iteratorTop == NULL) return 0;
  HLOCAL block = list->iteratorTop;
  HandleListIterator* frame = TopFrame(list);
  if (frame->current != NULL && frame->currentAddress != NULL) GlobalUnlock(frame->current);
  list->iteratorTop = frame->enclosing;
  LocalFree(block);
  return 1;
}
