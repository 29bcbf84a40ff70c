// The class registry: register, find by exact name, create, published methods by name and
// signature, parents, and removal so a library can be unloaded and loaded again.
#include <gtest/gtest.h>

#include "platform/rtl/classes.h"
#include "platform/rtl/string_list.h"

using namespace rtl;

namespace {

struct Bank : TObject {
    static inline int created = 0, destroyed = 0;
    Bank() { ++created; }
    ~Bank() override { ++destroyed; }
    std::string GetNomeBanco() const { return "BANCO TESTE"; }
    bool GerarRemessa(int& count, TStringList& lines) {
        lines.Add("header");
        ++count;
        return true;
    }
};
struct Base : TObject {
    int Versao() { return 7; }
};

}  // namespace

TEST(Classes, RegisterFindCreateAndCallByName) {
    Bank::created = Bank::destroyed = 0;
    RegisterClass("TgbBancoT01", [] { return std::make_unique<Bank>(); })
        .Publish("GetNomeBanco", &Bank::GetNomeBanco)
        .Publish("GerarRemessa", &Bank::GerarRemessa)
        .PublishFn<std::string(TObject&, const std::string&)>(
            "Eco", [](TObject&, const std::string& s) { return s + s; });

    const TClass* cls = FindClass("TgbBancoT01");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->ClassName(), "TgbBancoT01");
    EXPECT_EQ(FindClass("tgbbancot01"), nullptr);  // exact name only
    EXPECT_EQ(FindClass("TgbBancoT99"), nullptr);
    EXPECT_THROW(GetClass("TgbBancoT99"), EClassNotFound);

    {
        std::unique_ptr<TObject> bank = cls->Create();
        auto* nome = cls->MethodAddress<std::string(TObject&)>("GetNomeBanco");
        ASSERT_NE(nome, nullptr);
        EXPECT_EQ((*nome)(*bank), "BANCO TESTE");

        auto* gerar = MethodAddress<bool(TObject&, int&, TStringList&)>("TgbBancoT01", "GerarRemessa");
        ASSERT_NE(gerar, nullptr);
        int count = 0;
        TStringList lines;
        EXPECT_TRUE((*gerar)(*bank, count, lines));  // in-out arguments come back
        EXPECT_EQ(count, 1);
        EXPECT_EQ(lines.Count(), 1);

        auto* eco = cls->MethodAddress<std::string(TObject&, const std::string&)>("Eco");
        ASSERT_NE(eco, nullptr);
        EXPECT_EQ((*eco)(*bank, "ab"), "abab");
    }
    EXPECT_EQ(Bank::created, 1);
    EXPECT_EQ(Bank::destroyed, 1);

    // A missing method is not an error; asking with the wrong signature is.
    EXPECT_EQ(cls->MethodAddress<std::string(TObject&)>("FormatarBoleto"), nullptr);
    EXPECT_FALSE(cls->HasMethod("FormatarBoleto"));
    EXPECT_EQ((MethodAddress<std::string(TObject&)>("TgbBancoT99", "GetNomeBanco")), nullptr);
    EXPECT_THROW(cls->MethodAddress<int(TObject&)>("GetNomeBanco"), Exception);

    // The same name twice is refused; after removal it can be registered again.
    EXPECT_THROW(RegisterClass("TgbBancoT01", [] { return std::make_unique<Bank>(); }), Exception);
    UnRegisterClass("TgbBancoT01");
    EXPECT_EQ(FindClass("TgbBancoT01"), nullptr);
    RegisterClass("TgbBancoT01", [] { return std::make_unique<Bank>(); });
    EXPECT_FALSE(GetClass("TgbBancoT01").HasMethod("GetNomeBanco"));
    UnRegisterClass("TgbBancoT01");
    UnRegisterClass("TgbBancoT01");  // removing what is not there is harmless
}

TEST(Classes, MethodsAreInheritedFromTheParent) {
    TClass& base = RegisterClass("TBaseT", [] { return std::make_unique<Base>(); }).Publish("Versao", &Base::Versao);
    RegisterClass("TDerivadaT", [] { return std::make_unique<Base>(); }, &base);
    const TClass& derived = GetClass("TDerivadaT");
    EXPECT_EQ(derived.ClassParent(), &base);
    auto* versao = derived.MethodAddress<int(TObject&)>("Versao");
    ASSERT_NE(versao, nullptr);
    auto obj = derived.Create();
    EXPECT_EQ((*versao)(*obj), 7);
    EXPECT_TRUE(derived.MethodNames().empty());
    UnRegisterClass("TDerivadaT");
    UnRegisterClass("TBaseT");
}
