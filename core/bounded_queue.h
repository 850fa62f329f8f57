#pragma once

// Slots of one size handed in order from one thread that fills them to one that empties them,
// at most slotCount filled at a time: the read-ahead's chunks and the inflate stage's buffers.
// A slot given back is wiped before it can be filled again, and every slot when the queue is
// freed: they hold plain archive data.

#include <cstddef>
#include <cstdint>

struct BoundedQueue;

// Null when the slots or their semaphores cannot be had.
BoundedQueue* CreateBoundedQueue(unsigned slotCount, std::size_t slotSize);

// The filling thread: the next slot to fill, waiting until one is free; null once the queue is
// stopped.
uint8_t* TakeFreeSlot(BoundedQueue* queue);

// The filling thread: the slot it took last is filled and may be taken.
void PostFilledSlot(BoundedQueue* queue);

// The emptying thread: the next filled slot, waiting until there is one.
uint8_t* TakeFilledSlot(BoundedQueue* queue);

// The emptying thread: wipes the first `used` bytes of the slot it took last and gives it back
// to be filled.
void GiveBackSlot(BoundedQueue* queue, std::size_t used);

// The emptying thread: stops the queue and wakes the filling thread should it wait for a slot.
void StopBoundedQueue(BoundedQueue* queue);

// True once StopBoundedQueue has been called; either thread may ask.
bool IsBoundedQueueStopped(const BoundedQueue* queue);

// Wipes every slot and frees it all, once the filling thread has ended. Null does nothing.
void FreeBoundedQueue(BoundedQueue* queue);
