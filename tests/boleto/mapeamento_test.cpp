// The service field mapping: the five lists' keys, column names and JSON types as the service
// defines them, and their release at unload.
#include <gtest/gtest.h>

#include "apoio.h"
#include "boleto/mapping/dedadosparajson.h"

using namespace boleto;

namespace {

// One expected row of a field list: the key stored in the list, the entry's column name, its API
// name and its JSON type, in the order `Conferir` compares them.
struct Entrada {
    const char* chave;
    const char* coluna;
    const char* api;
    TJSONTipoCampo tipo;
};

// Checks one list against its expected rows. It reads each key through the list's indexer and the
// three other values from the entry that `EntradaCampo` returns for the same index. Each message
// adds the list name and the row's 1-based position, so a failure points at the row as counted in
// the service's order.
void Conferir(const ListaCampos& lista, const std::vector<Entrada>& esperado, const char* nome) {
    // `ASSERT_TRUE` ends the helper on an empty handle, so nothing below dereferences a missing
    // list.
    ASSERT_TRUE(lista) << nome;
    // The count is asserted before the loop, so the loop can never index past the end of
    // `esperado`.
    ASSERT_EQ(lista->Count(), static_cast<int>(esperado.size())) << nome;
    for (int i = 0; i < lista->Count(); ++i) {
        const Entrada& e = esperado[static_cast<std::size_t>(i)];
        const TDeDadosParaJSON& d = EntradaCampo(*lista, i);
        EXPECT_EQ((*lista)[i], e.chave) << nome << " " << i + 1;
        EXPECT_EQ(d.NomeColunaDataSet(), e.coluna) << nome << " " << i + 1;
        EXPECT_EQ(d.NomeColunaAPI(), e.api) << nome << " " << i + 1;
        EXPECT_EQ(d.TipoDoCampoJSON(), e.tipo) << nome << " " << i + 1;
    }
}

// Builds rows whose key and column name are the same text, all with one type. For example,
// {"VALOR", "TituloValor"} becomes {"VALOR", "VALOR", "TituloValor", tpString}.
std::vector<Entrada> PorColuna(const std::vector<std::pair<const char*, const char*>>& pares, TJSONTipoCampo tipo) {
    std::vector<Entrada> r;
    for (auto [col, api] : pares) r.push_back({col, col, api, tipo});
    return r;
}

TEST(Mapeamento, ListaCamposTitulo) {
    // 58 rows, of which 26 have an empty key and column. Every row is built as `tpString` and
    // fixed afterwards where the type differs.
    std::vector<Entrada> e = PorColuna(
        {{"LOCAL_PAGAMENTO", "TituloLocalPagamento"}, {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero"},
         {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV"}, {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero"},
         {"CODIGO_BANCO", "CedenteContaCodigoBanco"}, {"CNPJ_CLIENTE", "SacadoCPFCNPJ"},
         {"EMAIL_FINANCEIRO", "SacadoEmail"}, {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero"},
         {"BAIRRO", "SacadoEnderecoBairro"}, {"CEP", "SacadoEnderecoCep"}, {"CIDADE", "SacadoEnderecoCidade"},
         {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento"}, {"ENDERECO", "SacadoEnderecoLogradouro"},
         {"SacadoEnderecoPais", "SacadoEnderecoPais"}, {"UF", "SacadoEnderecoUf"}, {"NOME_CLIENTE", "SacadoNome"},
         {"SacadoTelefone", "SacadoTelefone"}, {"SacadoCelular", "SacadoCelular"},
         {"DATA_EMISSAO", "TituloDataEmissao"}, {"DATA_VENCIMENTO", "TituloDataVencimento"},
         {"NUMERO_TITULO_BANCO", "TituloNossoNumero"}, {"NUMERO_TITULO", "TituloNumeroDocumento"},
         {"VALOR", "TituloValor"}, {"ACEITE_COBRANCA", "TituloAceite"}, {"TituloDocEspecie", "TituloDocEspecie"},
         {"", "TituloCodDesconto"}, {"DATA_DESCONTO", "TituloDataDesconto"}, {"DESCONTO", "TituloValorDescontoTaxa"},
         {"", "TituloCodDesconto2"}, {"", "TituloDataDesconto2"}, {"", "TituloValorDescontoTaxa2"},
         {"", "TituloCodigoJuros"}, {"", "TituloDataJuros"}, {"", "TituloValorJuros"},
         {"TituloCodigoMulta", "TituloCodigoMulta"}, {"TituloDataMulta", "TituloDataMulta"},
         {"MULTA", "TituloValorMultaTaxa"}, {"TituloCodProtesto", "TituloCodProtesto"},
         {"DIAS_PROTESTO", "TituloPrazoProtesto"}, {"", "TituloCodBaixaDevolucao"}, {"", "TituloPrazoBaixa"},
         {"", "TituloSacadorAvalista"}, {"", "TituloSacadorAvalistaEndereco"}, {"", "TituloSacadorAvalistaCidade"},
         {"", "TituloSacadorAvalistaCEP"}, {"", "TituloSacadorAvalistaUF"}, {"", "TituloInscricaoSacadorAvalista"},
         {"", "TituloEmissaoBoleto"}, {"", "TituloCategoria"}, {"", "TituloPostagemBoleto"},
         {"", "TituloCodEmissaoBloqueto"}, {"", "TituloOutrosAcrescimos"}, {"", "TituloInformacoesAdicionais"},
         {"", "TituloInstrucoes"}, {"", "TituloParcela"}, {"", "TituloVariacaoCarteira"},
         {"", "TituloCodigoReferencia"}, {"", "TituloTipoCobranca"}},
        tpString);
    // Row 22, counting from 0 in the list above.
    e[22].tipo = tpMoney;  // VALOR, the only money entry
    Conferir(ListaCamposTitulo, e, "ListaCamposTitulo");

    EXPECT_EQ(ListaCamposTitulo->IndexOf(""), 25);  // first of the 26 empty keys: TituloCodDesconto
    // `IndexOf` stops at the first match, so only a full count shows that all 26 empty keys are
    // kept as separate entries rather than merged.
    int vazias = 0;
    for (int i = 0; i < ListaCamposTitulo->Count(); ++i) vazias += (*ListaCamposTitulo)[i].empty();
    EXPECT_EQ(vazias, 26);
    // Here the key, the column and the API name are all the same text, so looking the entry up by
    // key also checks the entry's API name.
    const int tel = ListaCamposTitulo->IndexOf("SacadoTelefone");
    EXPECT_EQ(EntradaCampo(*ListaCamposTitulo, tel).NomeColunaAPI(), "SacadoTelefone");
}

// Only the print list has column and API names. The other four lists hold entries with only a key
// and a type.
TEST(Mapeamento, ListasPorNomeDoServico) {
    Conferir(ListaCamposImpressao, {{"TIPO_IMPRESSAO_PLUGBOLETO", "TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger}},
             "ListaCamposImpressao");
    // Rows with empty column and API names, so `Conferir` checks that these entries really carry
    // no names.
    auto soChave = [](std::vector<std::pair<const char*, TJSONTipoCampo>> v) {
        std::vector<Entrada> r;
        for (auto [k, t] : v) r.push_back({k, "", "", t});
        return r;
    };
    Conferir(ListaCamposCedente,
             soChave({{"CedenteRazaoSocial", tpString}, {"CedenteNomeFantasia", tpString}, {"CedenteCPFCNPJ", tpString},
                      {"CedenteEnderecoLogradouro", tpString}, {"CedenteEnderecoNumero", tpString},
                      {"CedenteEnderecoComplemento", tpString}, {"CedenteEnderecoBairro", tpString},
                      {"CedenteEnderecoCEP", tpString}, {"CedenteEnderecoCidadeIBGE", tpString},
                      {"CedenteTelefone", tpString}, {"CedenteEmail", tpString}}),
             "ListaCamposCedente");
    Conferir(ListaCamposConta,
             soChave({{"ContaCodigoBanco", tpString}, {"ContaAgencia", tpString}, {"ContaAgenciaDV", tpString},
                      {"ContaNumero", tpString}, {"ContaNumeroDV", tpString}, {"ContaTipo", tpString},
                      {"ContaCodigoBeneficiario", tpString}, {"ContaCodigoEmpresa", tpString},
                      {"ContaValidacaoAtiva", tpBoolean}, {"ContaImpressaoAtualizada", tpBoolean}}),
             "ListaCamposConta");
    Conferir(ListaCamposConvenio,
             soChave({{"ConvenioNumero", tpString}, {"ConvenioDescricao", tpString}, {"ConvenioCarteira", tpString},
                      {"ConvenioEspecie", tpString}, {"ConvenioPadraoCNAB", tpString},
                      {"ConvenioReiniciarDiariamente", tpBoolean}, {"ConvenioNumeroRemessa", tpString},
                      {"ConvenioUtilizaVan", tpBoolean}, {"Conta", tpInteger}, {"ConvenioDensidaDeRemessa", tpInteger},
                      {"ConvenioApiId", tpString}, {"ConvenioApiKey", tpString}, {"ConvenioApiSecret", tpString},
                      {"ConvenioEstacao", tpString}, {"ConvenioNossoNumeroBanco", tpBoolean}}),
             "ListaCamposConvenio");
}

// Counts destroyed entries, to see that unloading frees every one of them.
int gLiberadas = 0;
// Inherits the base constructors and counts each destruction in `gLiberadas`, so the count equals
// the number of entries that a list's release destroyed.
class EntradaContada : public TDeDadosParaJSON {
public:
    using TDeDadosParaJSON::TDeDadosParaJSON;
    ~EntradaContada() override { ++gLiberadas; }
};

// Unloading must leave all five handles empty. Releasing a list must destroy every object it holds
// and skip entries without one. Building the lists twice must not add entries a second time.
TEST(Mapeamento, LiberacaoDeixaAsVariaveisSemLista) {
    LiberarListasCampos();
    for (const ListaCampos* v : {&ListaCamposTitulo, &ListaCamposImpressao, &ListaCamposCedente, &ListaCamposConta,
                                 &ListaCamposConvenio})
        EXPECT_FALSE(*v);
    FreeListWithObjects(ListaCamposTitulo);  // no list: nothing happens

    ListaCampos l = std::make_unique<rtl::TStringList>();
    // The counter is reset only after unloading, so entries destroyed by `LiberarListasCampos`
    // above don't count here.
    gLiberadas = 0;
    // Each `unique_ptr` is moved into the list, so the list is the only owner of the three counted
    // entries.
    for (int i = 0; i < 3; ++i) l->AddObject("k", std::make_unique<EntradaContada>("c", "a", tpString));
    // An entry without an object must be skipped, not freed: the count below stays at 3 for four
    // entries.
    l->AddObject("sem objeto", nullptr);
    FreeListWithObjects(l);
    // The handle itself is emptied, not just the objects inside it.
    EXPECT_FALSE(l);
    EXPECT_EQ(gLiberadas, 3);

    CriarListasCampos();
    CriarListasCampos();  // a second call builds nothing twice
    // 58 title + 1 print + 11 cedente + 10 account + 15 agreement entries = 95. A second build
    // that added entries would give 190.
    EXPECT_EQ(ListaCamposTitulo->Count() + ListaCamposImpressao->Count() + ListaCamposCedente->Count() +
                  ListaCamposConta->Count() + ListaCamposConvenio->Count(),
              95);
}

}  // namespace
