// The memory of the slips and their parts: a return file makes a hundred thousand slips at once,
// and taking their memory from the system 4 KB at a time costs more than reading the file. Blocks
// come from large chunks, each made ready in one step (huge pages where the system gives them)
// and handed back to the reserve when freed. Thread safe.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace boleto::reserva {

// A block of at least n bytes, aligned for any object; larger blocks come from operator new.
void* Alocar(std::size_t n);
// Gives back a block of Alocar; n is the size it was asked with.
void Liberar(void* p, std::size_t n) noexcept;

// Chunks held by the reserve, in use or kept for reuse (for the tests and benchmarks).
std::size_t PedacosMantidos();

// Memory for large arrays made ready in one call instead of faulted in page by page as they fill
// (the line table of a 100,000-slip file is megabytes); small ones come from operator new.
void* PaginasProntas(std::size_t bytes);
void LiberarPaginas(void* p, std::size_t bytes) noexcept;
// The caller is done with the first `ate` bytes of an area of PaginasProntas, of which the first
// `desde` were handed over already: the whole chunks between go to the reserve, so the slips made
// next use memory that is ready instead of new memory the system must clear. Returns how far the
// area has now been handed over; those bytes are no longer the caller's.
std::size_t CederInicio(void* p, std::size_t bytes, std::size_t desde, std::size_t ate) noexcept;
// Gives back what is left of an area whose first `desde` bytes were handed over.
void LiberarPaginas(void* p, std::size_t bytes, std::size_t desde) noexcept;

// A standard allocator over a pair of the functions above; all of one kind are interchangeable.
template <class T, void* (*Tomar)(std::size_t), void (*Devolver)(void*, std::size_t) noexcept>
struct AlocadorDe {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = AlocadorDe<U, Tomar, Devolver>;
    };
    AlocadorDe() = default;
    template <class U>
    AlocadorDe(const AlocadorDe<U, Tomar, Devolver>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(Tomar(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { Devolver(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const AlocadorDe&, const AlocadorDe<U, Tomar, Devolver>&) noexcept {
        return true;
    }
};

// The reserve (shared parts: object and count in one block) and whole pages (large arrays).
template <class T>
using Alocador = AlocadorDe<T, Alocar, Liberar>;
template <class T>
using AlocadorPaginas = AlocadorDe<T, PaginasProntas, LiberarPaginas>;

template <class T, class... A>
std::shared_ptr<T> Compartilhado(A&&... a) {
    return std::allocate_shared<T>(Alocador<T>(), std::forward<A>(a)...);
}

}  // namespace boleto::reserva
