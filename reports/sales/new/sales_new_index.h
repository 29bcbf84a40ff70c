// The embedded data files of the new sales-results form by base name (the index is generated).
#pragma once

namespace sales_new {

struct Arquivo {
    const char* nome;
    const unsigned char* dados;
};
extern const Arquivo kArquivos[];  // ends with {nullptr, nullptr}

}  // namespace sales_new
