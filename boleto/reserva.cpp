// The slips' reserve: 2 MB chunks aligned to their size, each serving one block size, its header
// at its start (a block finds its chunk by masking its address). A chunk is asked for huge pages
// and filled in one call, so a large return file does not fault its memory in page by page.
#include "boleto/reserva.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define BOLETO_RESERVA_DO_SISTEMA 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define BOLETO_RESERVA_DO_SISTEMA 1
#endif
#endif

namespace boleto::reserva {

#ifdef BOLETO_RESERVA_DO_SISTEMA

// Under the sanitizers every block is the system's own, so they see each use and each leak.
void* Alocar(std::size_t n) { return ::operator new(n ? n : 1); }
void Liberar(void* p, std::size_t) noexcept { ::operator delete(p); }
std::size_t PedacosMantidos() { return 0; }
void* PaginasProntas(std::size_t n) { return ::operator new(n ? n : 1); }
void LiberarPaginas(void* p, std::size_t) noexcept { ::operator delete(p); }
void LiberarPaginas(void* p, std::size_t, std::size_t) noexcept { ::operator delete(p); }
std::size_t CederInicio(void*, std::size_t, std::size_t desde, std::size_t) noexcept { return desde; }

#else

namespace {

constexpr std::size_t kPedaco = std::size_t{2} << 20;
constexpr std::size_t kGrao = 16;
constexpr std::size_t kMaior = 1024;
constexpr std::size_t kClasses = kMaior / kGrao + 1;
constexpr std::size_t kCabecalho = 64;
// Empty chunks stay mapped for the next file: the first few as they are, the others marked free
// so the system takes their pages back when it needs them (until then reuse costs nothing).
// Past the last place (128 MB) they are unmapped.
constexpr std::size_t kVaziosProntos = 4;
constexpr std::size_t kVaziosGuardados = 64;

struct Reserva;

// The reserve's lock is held for a few instructions per block: taken inline with one atomic
// exchange and given back with a plain store, where a system mutex costs two calls and two atomic
// operations (a sizeable part of reading a return file). A thread that finds it taken yields.
class Trava {
public:
    void lock() noexcept {
        while (ocupada_.exchange(true, std::memory_order_acquire))
            while (ocupada_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() noexcept { ocupada_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> ocupada_{false};
};

struct Pedaco {
    Reserva* dono;          // the reserve whose lock guards this chunk
    Pedaco* ant;            // neighbours in the list of chunks with room of its block size
    Pedaco* prox;
    void* livre;            // freed blocks, each holding the next
    std::size_t tamanho;    // its block size
    std::size_t usado;      // offset of the first byte never handed out
    std::size_t vivos;      // blocks in use
    bool listado;
};
static_assert(sizeof(Pedaco) <= kCabecalho);

struct Reserva {
    Trava m;
    Pedaco* comEspaco[kClasses] = {};
    // Not linked through the chunks themselves: a page taken back by the system reads as zeros.
    Pedaco* vazios[kVaziosGuardados] = {};
    std::size_t nVazios = 0;
    std::size_t mantidos = 0;
};

// Never destroyed: slips held in static objects are freed after everything else.
Reserva& Global() {
    static Reserva* r = new Reserva;
    return *r;
}

constexpr std::size_t kPagina = 4096;

// The size of the mapping Mapear makes for n bytes.
std::size_t Arredondar(std::size_t n) {
    const std::size_t grao = n < kPedaco ? kPagina : kPedaco;
    return (n + grao - 1) / grao * grao;
}

// An area of n bytes (whole chunks) aligned to chunks and asked for huge pages, not yet filled.
char* AreaAlinhada(std::size_t n) {
    void* m = ::mmap(nullptr, n + kPedaco, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const auto a = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t ini = (a + kPedaco - 1) & ~(kPedaco - 1);
    if (ini > a) ::munmap(m, ini - a);
    ::munmap(reinterpret_cast<void*>(ini + n), a + kPedaco - ini);
    char* p = reinterpret_cast<char*>(ini);
    // Advice: without it the pages are small ones.
    ::madvise(p, n, MADV_HUGEPAGE);
    return p;
}

// Faults in n bytes in one call (advice: without it they are faulted in as they are used).
void Preencher([[maybe_unused]] char* p, [[maybe_unused]] std::size_t n) {
#ifdef MADV_POPULATE_WRITE
    if (n > 0) ::madvise(p, n, MADV_POPULATE_WRITE);
#endif
}

// n bytes filled at once; from a chunk's size on, aligned to chunks and asked for huge pages.
void* Mapear(std::size_t n) {
    n = Arredondar(n);
    if (n < kPedaco) {
        void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return m == MAP_FAILED ? nullptr : m;
    }
    char* p = AreaAlinhada(n);
    if (p) Preencher(p, n);
    return p;
}

Pedaco* NovoPedaco() { return static_cast<Pedaco*>(Mapear(kPedaco)); }

void Listar(Reserva& r, Pedaco* p) {
    Pedaco*& cabeca = r.comEspaco[p->tamanho / kGrao];
    p->ant = nullptr;
    p->prox = cabeca;
    if (cabeca) cabeca->ant = p;
    cabeca = p;
    p->listado = true;
}

void Deslistar(Reserva& r, Pedaco* p) {
    if (p->ant) p->ant->prox = p->prox;
    else r.comEspaco[p->tamanho / kGrao] = p->prox;
    if (p->prox) p->prox->ant = p->ant;
    p->ant = p->prox = nullptr;
    p->listado = false;
}

// An empty chunk (made empty, or handed over by a finished file buffer) kept for reuse.
void Guardar(Reserva& r, Pedaco* p) {
    if (r.nVazios < kVaziosGuardados) {
        if (r.nVazios >= kVaziosProntos) ::madvise(p, kPedaco, MADV_FREE);
        r.vazios[r.nVazios++] = p;
    } else {
        ::munmap(p, kPedaco);
        --r.mantidos;
    }
}

}  // namespace

void* Alocar(std::size_t n) {
    if (n > kMaior) return ::operator new(n);
    const std::size_t tamanho = n == 0 ? kGrao : (n + kGrao - 1) / kGrao * kGrao;
    Reserva& r = Global();
    std::lock_guard<Trava> trava(r.m);
    Pedaco* p = r.comEspaco[tamanho / kGrao];
    if (!p) {
        if (r.nVazios > 0) {
            p = r.vazios[--r.nVazios];
        } else {
            p = NovoPedaco();
            if (!p) throw std::bad_alloc();
            ++r.mantidos;
        }
        *p = Pedaco{&r, nullptr, nullptr, nullptr, tamanho, kCabecalho, 0, false};
        Listar(r, p);
    }
    void* b;
    if (p->livre) {
        b = p->livre;
        p->livre = *static_cast<void**>(b);
    } else {
        b = reinterpret_cast<char*>(p) + p->usado;
        p->usado += tamanho;
    }
    ++p->vivos;
    if (!p->livre && p->usado + tamanho > kPedaco) Deslistar(r, p);
    return b;
}

void Liberar(void* b, std::size_t n) noexcept {
    if (!b) return;
    if (n > kMaior) {
        ::operator delete(b);
        return;
    }
    auto* p = reinterpret_cast<Pedaco*>(reinterpret_cast<std::uintptr_t>(b) & ~(kPedaco - 1));
    Reserva& r = *p->dono;
    std::lock_guard<Trava> trava(r.m);
    *static_cast<void**>(b) = p->livre;
    p->livre = b;
    if (--p->vivos > 0) {
        if (!p->listado) Listar(r, p);
        return;
    }
    if (p->listado) Deslistar(r, p);
    Guardar(r, p);
}

std::size_t PedacosMantidos() {
    Reserva& r = Global();
    std::lock_guard<Trava> trava(r.m);
    return r.mantidos;
}

namespace {
// Below this an array is cheaper from operator new than from a mapping of its own.
constexpr std::size_t kPaginasDesde = std::size_t{256} << 10;
}  // namespace

// An area of whole chunks made of the empty chunks the reserve keeps, moved into place by the
// system without copying or clearing them; only what they do not cover is new memory. A file read
// again and again is read into the memory its last read gave back, not into pages the system must
// clear first.
void* AreaReaproveitada(std::size_t n) {
    n = Arredondar(n);
    char* const p = AreaAlinhada(n);
    if (!p) return nullptr;
    Pedaco* tomados[kVaziosGuardados];
    std::size_t nTomados = 0;
    {
        Reserva& r = Global();
        std::lock_guard<Trava> trava(r.m);
        while (nTomados < n / kPedaco && r.nVazios > 0) {
            tomados[nTomados++] = r.vazios[--r.nVazios];
            --r.mantidos;
        }
    }
    std::size_t coberto = 0;
    for (std::size_t i = 0; i < nTomados; ++i) {
        void* destino = p + coberto;
        if (::mremap(tomados[i], kPedaco, kPedaco, MREMAP_MAYMOVE | MREMAP_FIXED, destino) == destino) {
            coberto += kPedaco;
        } else {
            ::munmap(tomados[i], kPedaco);  // the place keeps its own fresh pages
        }
    }
    Preencher(p + coberto, n - coberto);
    return p;
}

void* PaginasProntas(std::size_t n) {
    if (n < kPaginasDesde) return ::operator new(n);
    void* p = n >= kPedaco ? AreaReaproveitada(n) : Mapear(n);
    if (!p) throw std::bad_alloc();
    return p;
}

void LiberarPaginas(void* p, std::size_t n, std::size_t desde) noexcept {
    if (!p) return;
    if (n < kPaginasDesde) ::operator delete(p);
    // An area of whole chunks goes back to the reserve as empty chunks, for the next one.
    else if (n >= kPedaco) CederInicio(p, n, desde, Arredondar(n));
    else if (Arredondar(n) > desde) ::munmap(static_cast<char*>(p) + desde, Arredondar(n) - desde);
}

void LiberarPaginas(void* p, std::size_t n) noexcept { LiberarPaginas(p, n, 0); }

std::size_t CederInicio(void* p, std::size_t n, std::size_t desde, std::size_t ate) noexcept {
    if (n < kPedaco) return desde;
    // Whole chunks only: an area of this size is aligned to them and made of huge pages.
    ate = ate / kPedaco * kPedaco;
    if (ate <= desde) return desde;
    Reserva& r = Global();
    std::lock_guard<Trava> trava(r.m);
    for (std::size_t o = desde; o < ate; o += kPedaco) {
        ++r.mantidos;
        Guardar(r, reinterpret_cast<Pedaco*>(static_cast<char*>(p) + o));
    }
    return ate;
}

#endif

}  // namespace boleto::reserva
