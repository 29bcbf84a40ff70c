// The short result text of bank operations and the bank key.
#include "boleto/classe_banco.h"

#include "boleto/rotinas.h"

namespace boleto {

void TextoBanco::AppendLongo(std::string_view s) {
    if (!grande_) grande_ = std::make_unique<std::string>(curto_, n_);
    grande_->append(s);
}

char* TextoBanco::ReservarLongo(std::size_t n) {
    if (!grande_) grande_ = std::make_unique<std::string>(curto_, n_);
    grande_->append(n, ' ');
    return grande_->data() + grande_->size() - n;
}

std::string ChaveBanco(std::string_view codigo) {
    // A stored bank code is already three digits (or empty), which Formatar leaves as it is.
    if (codigo.size() == 3 && codigo[0] >= '0' && codigo[0] <= '9' && codigo[1] >= '0' && codigo[1] <= '9' &&
        codigo[2] >= '0' && codigo[2] <= '9')
        return std::string(codigo);
    return Formatar(codigo, 3, false, '0');
}

}  // namespace boleto
