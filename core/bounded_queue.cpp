#include "core/bounded_queue.h"

#include <atomic>
#include <new>

#include "base/secure_wipe.h"
#include "core/second_thread.h"

struct BoundedQueue {
    unsigned slotCount;
    std::size_t slotSize;
    uint8_t* slots;                // slotCount x slotSize, used round in turn
    CountingSemaphore* freeSlots;  // slots the filling thread may fill
    CountingSemaphore* fullSlots;  // slots filled and not yet taken
    std::atomic<bool> stopping;
    unsigned nextToFill;   // the filling thread's
    unsigned nextToEmpty;  // the emptying thread's
    uint8_t* emptying;     // the emptying thread's: the slot it took last
};

namespace {

// The slot at *next, moving *next on round the slots.
uint8_t* TakeSlotAt(BoundedQueue* queue, unsigned* next) {
    uint8_t* slot = queue->slots + std::size_t{*next} * queue->slotSize;
    if (++*next == queue->slotCount) *next = 0;
    return slot;
}

}  // namespace

BoundedQueue* CreateBoundedQueue(unsigned slotCount, std::size_t slotSize) {
    BoundedQueue* queue = new (std::nothrow) BoundedQueue{};
    if (queue == nullptr) return nullptr;
    queue->slotCount = slotCount;
    queue->slotSize = slotSize;
    queue->slots = new (std::nothrow) uint8_t[slotCount * slotSize];
    // One count more than slots: stopping gives one to wake the filling thread.
    queue->freeSlots = CreateCountingSemaphore(slotCount, slotCount + 1);
    queue->fullSlots = CreateCountingSemaphore(0, slotCount);
    if (queue->slots == nullptr || queue->freeSlots == nullptr || queue->fullSlots == nullptr) {
        FreeBoundedQueue(queue);
        return nullptr;
    }
    return queue;
}

uint8_t* TakeFreeSlot(BoundedQueue* queue) {
    WaitCountingSemaphore(queue->freeSlots);
    if (IsBoundedQueueStopped(queue)) return nullptr;
    return TakeSlotAt(queue, &queue->nextToFill);
}

void PostFilledSlot(BoundedQueue* queue) { PostCountingSemaphore(queue->fullSlots); }

uint8_t* TakeFilledSlot(BoundedQueue* queue) {
    WaitCountingSemaphore(queue->fullSlots);
    queue->emptying = TakeSlotAt(queue, &queue->nextToEmpty);
    return queue->emptying;
}

void GiveBackSlot(BoundedQueue* queue, std::size_t used) {
    SecureWipe(queue->emptying, used);
    PostCountingSemaphore(queue->freeSlots);
}

void StopBoundedQueue(BoundedQueue* queue) {
    queue->stopping.store(true, std::memory_order_release);
    PostCountingSemaphore(queue->freeSlots);
}

bool IsBoundedQueueStopped(const BoundedQueue* queue) {
    return queue->stopping.load(std::memory_order_acquire);
}

void FreeBoundedQueue(BoundedQueue* queue) {
    if (queue == nullptr) return;
    if (queue->freeSlots != nullptr) DestroyCountingSemaphore(queue->freeSlots);
    if (queue->fullSlots != nullptr) DestroyCountingSemaphore(queue->fullSlots);
    if (queue->slots != nullptr) {
        SecureWipe(queue->slots, queue->slotCount * queue->slotSize);
        delete[] queue->slots;
    }
    delete queue;
}
