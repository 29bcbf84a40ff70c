// The member store's block: sorted member numbers beside their values, grown by doubling. Reads
// set members in declaration order, so an insertion is nearly always an append.
#include "platform/soap/members.h"

#include <cstring>
#include <new>

namespace soap {

// The block holds only raw pointers and member numbers, so deleting it frees none of the texts,
// lists or objects they point to; the owner's call to Free must come first.
MemberStore::~MemberStore() { ::operator delete(block_); }

void MemberStore::Insert(uint16_t key, void* value, size_t bytes) {
    // Growth starts at 3 slots and doubles a full block, so capacity runs 3, 6, 12, 24, and so on.
    if (!block_ || block_->size == block_->capacity) {
        const size_t size = block_ ? block_->size : 0;
        const size_t capacity = size ? 2 * size : 3;
        auto* grown = static_cast<Header*>(::operator new(BlockSize(capacity)));
        grown->size = static_cast<uint16_t>(size);
        grown->capacity = static_cast<uint16_t>(capacity);
        // With 8-byte pointers a 3-slot block is 8 + 3 × 10 = 38 bytes, which HeapBlock counts as
        // (38 + 8 + 15) & ~15 = 48.
        grown->bytes = static_cast<uint32_t>(HeapBlock(BlockSize(capacity)));
        if (block_) {
            // The new total keeps what earlier texts and lists added: the old total minus the old
            // block's own heap size.
            grown->bytes += block_->bytes - static_cast<uint32_t>(HeapBlock(BlockSize(block_->capacity)));
            std::memcpy(reinterpret_cast<void**>(grown + 1), Values(), size * sizeof(void*));
            // Member numbers sit after `capacity` value pointers, so they start at a new offset in
            // the grown block and are copied on their own.
            std::memcpy(reinterpret_cast<uint16_t*>(reinterpret_cast<void**>(grown + 1) + capacity), Keys(), size * sizeof(uint16_t));
            ::operator delete(block_);
        }
        block_ = grown;
    }
    void** values = Values();
    uint16_t* keys = Keys();
    // The scan runs from the end, so an append costs one comparison. Callers insert only numbers
    // that Find did not return, so no duplicate arises.
    size_t at = block_->size;
    while (at > 0 && keys[at - 1] > key) --at;
    std::memmove(values + at + 1, values + at, (block_->size - at) * sizeof(void*));
    std::memmove(keys + at + 1, keys + at, (block_->size - at) * sizeof(uint16_t));
    values[at] = value;
    keys[at] = key;
    ++block_->size;
    block_->bytes += static_cast<uint32_t>(bytes);
}

void MemberStore::Erase(uint16_t key) {
    void** values = Values();
    uint16_t* keys = Keys();
    // The key must be held. The only caller, Exchange, checks that with Find first.
    size_t at = 0;
    while (keys[at] != key) ++at;
    std::memmove(values + at, values + at + 1, (block_->size - at - 1) * sizeof(void*));
    std::memmove(keys + at, keys + at + 1, (block_->size - at - 1) * sizeof(uint16_t));
    --block_->size;
}

void* MemberStore::Exchange(uint16_t key, void* object) {
    void* old = Find(key);
    // Cases: replace in place, empty the member when the new pointer is null, or add when none was
    // held. Both null leaves the store unchanged.
    if (old && object) {
        void** values = Values();
        const uint16_t* keys = Keys();
        size_t at = 0;
        while (keys[at] != key) ++at;
        values[at] = object;
    } else if (old) {
        Erase(key);
    } else if (object) {
        Insert(key, object, 0);
    }
    return old;
}

void MemberStore::Free(const Drop* drops) {
    if (!block_) return;
    // block_ is nulled before any drop runs, so the store reads as empty from here on.
    Header* block = std::exchange(block_, nullptr);
    void** values = reinterpret_cast<void**>(block + 1);
    const uint16_t* keys = reinterpret_cast<const uint16_t*>(values + block->capacity);
    // `drops` is indexed by member number and must cover every number held. A null entry marks a
    // plain value kept in its slot.
    for (size_t i = 0; i < block->size; ++i)
        if (drops[keys[i]]) drops[keys[i]](values[i]);
    ::operator delete(block);
}

}  // namespace soap
