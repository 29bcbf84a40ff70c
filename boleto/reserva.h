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

// The reserve as a standard allocator (for shared parts: object and count in one block).
template <class T>
struct Alocador {
    using value_type = T;
    Alocador() = default;
    template <class U>
    Alocador(const Alocador<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(Alocar(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { Liberar(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const Alocador&, const Alocador<U>&) noexcept {
        return true;
    }
};

template <class T, class... A>
std::shared_ptr<T> Compartilhado(A&&... a) {
    return std::allocate_shared<T>(Alocador<T>(), std::forward<A>(a)...);
}

// Memory for large arrays made ready in one call instead of faulted in page by page as they fill
// (the line table of a 100,000-slip file is megabytes); small ones come from operator new.
void* PaginasProntas(std::size_t bytes);
void LiberarPaginas(void* p, std::size_t bytes) noexcept;
// The caller is done with the first `ate` bytes of an area of PaginasProntas, of which the first
// `desde` went back already: the whole huge pages between go back to the system (they then read
// as zeros). Returns how far the area has now gone back.
std::size_t DevolverInicio(void* p, std::size_t bytes, std::size_t desde, std::size_t ate) noexcept;

template <class T>
struct AlocadorPaginas {
    using value_type = T;
    AlocadorPaginas() = default;
    template <class U>
    AlocadorPaginas(const AlocadorPaginas<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(PaginasProntas(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { LiberarPaginas(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const AlocadorPaginas&, const AlocadorPaginas<U>&) noexcept {
        return true;
    }
};

}  // namespace boleto::reserva
