// The handle list: a doubly linked list of fixed-size, zero-initialised items with a stack of
// iterators, in which a property sheet keeps its watermark, font-substitution and overlay lists.
// Every item is a fixed global-memory block, so its handle is its address; its first two fields
// are the links (HandleListLinks), and the owner's data follows them.
//
// The usual loop is:
//   ListPushIterator(list);
//   while ((item = ListNextForward(list)) != NULL) { ... if (done) { ListPopIterator(list); break; } }
// An item must not be removed, nor the list cleared, while an iteration stands on that item.
// A list belongs to one sheet and is used on the thread that runs it.
#pragma once

#include <windows.h>

// The links at the start of every item.
typedef struct HandleListLinks {
  HGLOBAL next;
  HGLOBAL previous;
} HandleListLinks;

typedef struct HandleList {
  LONG itemSize;          // bytes of every item, the links included
  LONG count;
  HGLOBAL first;
  HGLOBAL last;
  HLOCAL iteratorTop;     // the innermost open iteration, NULL when none
  HGLOBAL lastAdded;      // the item most recently linked in; cleared when it is removed
} HandleList;

// One open iteration, in local memory; frames form a stack per list.
typedef struct HandleListIterator {
  HLOCAL enclosing;       // the frame of the iteration this one runs inside
  HGLOBAL current;
  LPVOID currentAddress;  // locked address of current; NULL before the first step
  WORD flags;             // HANDLE_ITERATOR_FORWARD
} HandleListIterator;

#define HANDLE_ITERATOR_FORWARD 0x2

// Clears the header and sets the item size; returns list, NULL for a NULL list.
HandleList* ListInit(HandleList* list, LONG itemSize);

// Allocates a zeroed item and links it at the tail; NULL for a NULL list, an item size too small
// for the links, or when memory runs out.
HGLOBAL ListAppendNew(HandleList* list);

// Unlinks and frees an item of the list: 1, or 0 when the list or item is NULL or the item is
// not in this list (nothing changes then).
int ListRemove(HandleList* list, HGLOBAL item);

// Moves an item of the list to the head: 1, or 0 as ListRemove.
int ListMoveToFront(HandleList* list, HGLOBAL item);

// Frees every item (and any iteration left open) and re-initialises the header with the same item
// size: 1, or 0 for a NULL list or when an item cannot be locked, in which case that item and the
// ones after it stay allocated and stay the list.
int ListClear(HandleList* list);

// Opens an iteration: 1, or 0 for a NULL list or when memory runs out (the stack is unchanged).
int ListPushIterator(HandleList* list);

// Steps the innermost iteration and returns the address of its new current item, the first item
// on the first step. At the end it closes the iteration and returns NULL; NULL also for a NULL
// list or when no iteration is open.
LPVOID ListNextForward(HandleList* list);

// Closes the innermost iteration early: 1, or 0 for a NULL list or when none is open.
int ListPopIterator(HandleList* list);

// TRUE when item is linked in the list (walks from first).
BOOL ListContains(const HandleList* list, HGLOBAL item);
