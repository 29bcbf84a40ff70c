// The embedded data files of a sales edition (SQL texts, layouts, form trees, tables), found by
// base name. sales_dados() in SalesData.cmake writes one index per library; Comum() is this
// folder's own.
#pragma once

#include <string>
#include <vector>

namespace sales_common {

struct Dado {
    const char* nome;
    const unsigned char* bytes;  // NUL-terminated text
};

class Pacote {
public:
    // `dados` ends with an entry whose name is nullptr.
    Pacote(const char* nome, const Dado* dados) : nome_(nome), dados_(dados) {}
    const char* Nome() const { return nome_; }
    // The file's text, or nullptr when this package has no such file.
    const char* Procura(const std::string& arquivo) const;
    // The file's text; throws "Arquivo de dados ausente: …" when absent.
    std::string Texto(const std::string& arquivo) const;
    bool Tem(const std::string& arquivo) const { return Procura(arquivo) != nullptr; }
    // The names of the files, in index order.
    std::vector<std::string> Nomes() const;

private:
    const char* nome_;
    const Dado* dados_;
};

}  // namespace sales_common

// The data files of reports/sales/common (sql/, layouts/, dados/).
const sales_common::Pacote& DadosVendasComum();
