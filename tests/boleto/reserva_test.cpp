// The slips' memory reserve: blocks never overlap, threads share it, and freed memory is used
// again instead of growing the reserve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boleto/gbcobranca.h"
#include "boleto/reserva.h"

namespace {

using boleto::reserva::Alocar;
using boleto::reserva::Liberar;

struct Bloco {
    unsigned char* p;
    std::size_t n;
    unsigned char marca;
};

// Blocks of every size class, the empty one and ones past the largest class, each filled with its
// own mark; all marks are checked once every block is out, then the blocks go back shuffled.
void Rodada(unsigned semente, std::vector<Bloco>& blocos) {
    std::mt19937 g(semente);
    std::uniform_int_distribution<std::size_t> tamanho(0, 1100);
    for (int i = 0; i < 20000; ++i) {
        const std::size_t n = i % 97 == 0 ? 5000 : tamanho(g);
        auto* p = static_cast<unsigned char*>(Alocar(n));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << n;
        const auto marca = static_cast<unsigned char>(g());
        std::memset(p, marca, n);
        blocos.push_back({p, n, marca});
    }
    for (const Bloco& b : blocos)
        for (std::size_t i = 0; i < b.n; ++i) ASSERT_EQ(b.p[i], b.marca) << "bloco de " << b.n << " bytes sobreposto";
    std::shuffle(blocos.begin(), blocos.end(), g);
    for (const Bloco& b : blocos) Liberar(b.p, b.n);
    blocos.clear();
}

TEST(Reserva, BlocosNaoSeSobrepoemEntreThreads) {
    std::vector<std::thread> ts;
    std::vector<std::vector<Bloco>> blocos(4);
    for (unsigned t = 0; t < 4; ++t)
        ts.emplace_back([t, &blocos] {
            for (unsigned r = 0; r < 3; ++r) Rodada(17 * t + r, blocos[t]);
        });
    for (auto& t : ts) t.join();
}

// A second file of the same size is read into the memory the first one gave back.
TEST(Reserva, TitulosLiberadosSaoReaproveitados) {
    auto lote = [] {
        boleto::TgbTituloList l;
        for (int i = 0; i < 30000; ++i) {
            auto t = std::make_unique<boleto::TgbTitulo>();
            t->Sacado().Nome = "PAGADOR " + std::to_string(i);
            t->NossoNumero = std::to_string(i);
            l.Add(std::move(t));
        }
        // Each slip is its own object with its own payer.
        EXPECT_EQ(l.Items(12345).Sacado().Nome, "PAGADOR 12345");
        EXPECT_NE(&l.Items(1).Sacado(), &l.Items(2).Sacado());
        return boleto::reserva::PedacosMantidos();
    };
    const std::size_t primeiro = lote();
    const std::size_t segundo = lote();
    EXPECT_LE(segundo, primeiro);
}

// A large area given back goes to the reserve as empty chunks, and the next area is made of them:
// the reserve holds no more after a second file than after the first, and every byte of the new
// area is the caller's. (Under the sanitizers both are the system's own blocks.)
TEST(Reserva, AreaGrandeDevolvidaServeAProxima) {
    constexpr std::size_t kArea = std::size_t{9} << 20;  // not a whole number of chunks
    auto* a = static_cast<unsigned char*>(boleto::reserva::PaginasProntas(kArea));
    std::memset(a, 0x5A, kArea);
    const std::size_t comArea = boleto::reserva::PedacosMantidos();
    boleto::reserva::LiberarPaginas(a, kArea);
    auto* b = static_cast<unsigned char*>(boleto::reserva::PaginasProntas(kArea));
    EXPECT_LE(boleto::reserva::PedacosMantidos(), comArea);
    std::memset(b, 0xA5, kArea);
    for (std::size_t i = 0; i < kArea; i += 4093) ASSERT_EQ(b[i], 0xA5) << i;
    // Blocks of the reserve made after it never land inside it.
    std::vector<void*> blocos;
    for (int i = 0; i < 20000; ++i) {
        auto* p = static_cast<unsigned char*>(Alocar(200));
        ASSERT_TRUE(p + 200 <= b || p >= b + kArea);
        blocos.push_back(p);
    }
    for (void* p : blocos) Liberar(p, 200);
    EXPECT_EQ(b[kArea - 1], 0xA5);
    boleto::reserva::LiberarPaginas(b, kArea);
}

// The slips' long texts read and combine as std::string does, and a copy past the inline room
// owns its characters.
TEST(Reserva, TextoDaReservaSeComportaComoString) {
    const std::string longo = "JOSÉ DA CONCEIÇÃO SOARES DE OLIVEIRA";
    boleto::TgbTitulo a;
    a.Sacado().Nome = longo;
    a.SeuNumero = std::string_view("SEU NUMERO 0000000000000042");
    EXPECT_TRUE(a.Sacado().Nome == longo);
    EXPECT_TRUE(longo == a.Sacado().Nome);
    EXPECT_TRUE(a.Sacado().Nome != "JOSÉ");
    EXPECT_EQ(a.Sacado().Nome.size(), longo.size());
    EXPECT_EQ("Sacado: " + a.Sacado().Nome + ".", "Sacado: " + longo + ".");
    EXPECT_EQ(std::string("[") + a.SeuNumero, "[SEU NUMERO 0000000000000042");
    EXPECT_EQ(a.SeuNumero.substr(11), "0000000000000042");
    EXPECT_EQ(a.SeuNumero.find_last_not_of('2'), a.SeuNumero.size() - 2);
    EXPECT_THROW((void)a.SeuNumero.substr(a.SeuNumero.size() + 1), std::out_of_range);
    const std::string copia = a.Sacado().Nome;
    EXPECT_EQ(copia, longo);

    boleto::TgbTitulo b;
    b.Assign(a);
    a.Sacado().Nome = "OUTRO";
    a.SeuNumero.clear();
    EXPECT_EQ(b.Sacado().Nome, longo);
    EXPECT_EQ(b.SeuNumero, "SEU NUMERO 0000000000000042");
    EXPECT_TRUE(a.SeuNumero.empty());
    EXPECT_EQ(a.Sacado().Nome, "OUTRO");
}

}  // namespace
