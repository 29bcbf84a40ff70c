// Storage of a contract object's members. Texts, lists, owned objects and plain values live in one
// block of (member number, value) pairs that holds only the members set, and presence flags are
// bits: a reply's records set a few of their tens or hundreds of members, and must stay near their
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace soap {

// The bytes the heap takes for a block of `n`: its header, rounded to 16.
constexpr size_t HeapBlock(size_t n) { return n + 8 + 15 < 32 ? 32 : (n + 8 + 15) & ~size_t{15}; }

// The value a member never set reads as, shared by every object (made on first use, so it is
// there whatever the order of static initialisers).
template <class T>
const T& EmptyValue() {
    static const T empty{};
    return empty;
}

// The presence flags of a class's optional members, one bit each.
template <size_t N>
class PresenceBits {
public:
    bool Test(size_t i) const { return (bits_[i / 8] >> (i % 8)) & 1u; }
    void Set(size_t i) { bits_[i / 8] = static_cast<uint8_t>(bits_[i / 8] | (1u << (i % 8))); }

private:
    uint8_t bits_[(N + 7) / 8] = {};
};

// The members an object has set, by member number: a text or a list is held in a heap object of
// its own (so a reference to it stays valid while others are set), an owned object by its pointer,
// a plain value (a number, a flag, an enumeration) in its slot itself. A member not held reads as
// empty. The owner frees the values with Free before the store goes.
class MemberStore {
public:
    using Drop = void (*)(void*);

    MemberStore() = default;
    MemberStore(const MemberStore&) = delete;
    MemberStore& operator=(const MemberStore&) = delete;
    ~MemberStore();

    const void* Find(uint16_t key) const {
        if (!block_) return nullptr;
        const size_t at = Position(key);
        return at < block_->size ? Values()[at] : nullptr;
    }
    void* Find(uint16_t key) { return const_cast<void*>(std::as_const(*this).Find(key)); }

    template <class T>
    const T& Get(uint16_t key) const {
        const void* p = Find(key);
        return p ? *static_cast<const T*>(p) : EmptyValue<T>();
    }
    // A text or a list takes the place of the one held; an empty one is only stored over another.
    template <class T>
    void Put(uint16_t key, T value) {
        if (void* p = Find(key)) {
            *static_cast<T*>(p) = std::move(value);
        } else if (!value.empty()) {
            Insert(key, new T(std::move(value)), HeapBlock(sizeof(T)));
        }
    }
    // The same, handing back the list held before.
    template <class T>
    T Swap(uint16_t key, T value) {
        T old;
        if (void* p = Find(key)) {
            old = std::move(*static_cast<T*>(p));
            *static_cast<T*>(p) = std::move(value);
        } else if (!value.empty()) {
            Insert(key, new T(std::move(value)), HeapBlock(sizeof(T)));
        }
        return old;
    }
    // The slot of a plain value held (its bytes at the slot's start), or nullptr.
    const void* SlotOf(uint16_t key) const {
        if (!block_) return nullptr;
        const size_t at = Position(key);
        return at < block_->size ? static_cast<const void*>(Values() + at) : nullptr;
    }
    template <class T>
    T Scalar(uint16_t key) const {
        T v{};
        if (const void* p = SlotOf(key)) std::memcpy(&v, p, sizeof v);
        return v;
    }
    // A plain value into its slot; one whose bytes are all zero (its empty value) is only stored
    // over another, so a negative zero keeps its sign.
    template <class T>
    void PutScalar(uint16_t key, T value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void*));
        if (const void* p = SlotOf(key)) {
            std::memcpy(const_cast<void*>(p), &value, sizeof value);
            return;
        }
        const T empty{};
        if (std::memcmp(&value, &empty, sizeof value) == 0) return;
        void* bits = nullptr;
        std::memcpy(&bits, &value, sizeof value);
        Insert(key, bits, 0);
    }

    // An owned object's pointer in place of the one held (none: the member is emptied), which is
    // handed back to the caller.
    void* Exchange(uint16_t key, void* object);

    // Frees every value held with its member's function (`drops[key]`; none for plain values), and
    // the block.
    void Free(const Drop* drops);
    // The heap the store takes: its block and the texts and lists it allocated (owned objects are
    // counted by whoever made them).
    size_t Bytes() const { return block_ ? block_->bytes : 0; }

private:
    struct Header {
        uint16_t size, capacity;
        uint32_t bytes;
    };
    // The block: the header, then `capacity` value pointers, then as many member numbers.
    static size_t BlockSize(size_t capacity) { return sizeof(Header) + capacity * (sizeof(void*) + sizeof(uint16_t)); }
    void* const* Values() const { return reinterpret_cast<void* const*>(block_ + 1); }
    void** Values() { return reinterpret_cast<void**>(block_ + 1); }
    const uint16_t* Keys() const { return reinterpret_cast<const uint16_t*>(Values() + block_->capacity); }
    uint16_t* Keys() { return reinterpret_cast<uint16_t*>(Values() + block_->capacity); }
    // Where key is held; block_->size when it is not.
    size_t Position(uint16_t key) const {
        const uint16_t* keys = Keys();
        size_t lo = 0, hi = block_->size;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (keys[mid] < key) lo = mid + 1;
            else hi = mid;
        }
        return lo < block_->size && keys[lo] == key ? lo : block_->size;
    }
    void Insert(uint16_t key, void* value, size_t bytes);
    void Erase(uint16_t key);

    Header* block_ = nullptr;
};

template <class T>
void DropValue(void* p) {
    delete static_cast<T*>(p);
}

}  // namespace soap
