// The slips' reserve: 2 MB chunks aligned to their size, each serving one block size, its header
// at its start (a block finds its chunk by masking its address). A chunk is asked for huge pages
// and filled in one call, so a large return file does not fault its memory in page by page.
#include "boleto/reserva.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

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
    std::mutex m;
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

// n bytes filled at once; from a chunk's size on, aligned to chunks and asked for huge pages.
void* Mapear(std::size_t n) {
    n = Arredondar(n);
    if (n < kPedaco) {
        void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return m == MAP_FAILED ? nullptr : m;
    }
    void* m = ::mmap(nullptr, n + kPedaco, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const auto a = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t ini = (a + kPedaco - 1) & ~(kPedaco - 1);
    if (ini > a) ::munmap(m, ini - a);
    ::munmap(reinterpret_cast<void*>(ini + n), a + kPedaco - ini);
    void* p = reinterpret_cast<void*>(ini);
    // Both are advice: without them the pages are faulted in as they are used.
    ::madvise(p, n, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(p, n, MADV_POPULATE_WRITE);
#endif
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
    std::lock_guard<std::mutex> trava(r.m);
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
    std::lock_guard<std::mutex> trava(r.m);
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
    std::lock_guard<std::mutex> trava(r.m);
    return r.mantidos;
}

namespace {
// Below this an array is cheaper from operator new than from a mapping of its own.
constexpr std::size_t kPaginasDesde = std::size_t{256} << 10;
}  // namespace

void* PaginasProntas(std::size_t n) {
    if (n < kPaginasDesde) return ::operator new(n);
    void* p = Mapear(n);
    if (!p) throw std::bad_alloc();
    return p;
}

void LiberarPaginas(void* p, std::size_t n, std::size_t desde) noexcept {
    if (!p) return;
    if (n < kPaginasDesde) ::operator delete(p);
    else if (Arredondar(n) > desde) ::munmap(static_cast<char*>(p) + desde, Arredondar(n) - desde);
}

void LiberarPaginas(void* p, std::size_t n) noexcept { LiberarPaginas(p, n, 0); }

std::size_t CederInicio(void* p, std::size_t n, std::size_t desde, std::size_t ate) noexcept {
    if (n < kPedaco) return desde;
    // Whole chunks only: an area of this size is aligned to them and made of huge pages.
    ate = ate / kPedaco * kPedaco;
    if (ate <= desde) return desde;
    Reserva& r = Global();
    std::lock_guard<std::mutex> trava(r.m);
    for (std::size_t o = desde; o < ate; o += kPedaco) {
        ++r.mantidos;
        Guardar(r, reinterpret_cast<Pedaco*>(static_cast<char*>(p) + o));
    }
    return ate;
}

#endif

}  // namespace boleto::reserva
