// Registration of the ERP functions by package; Install (install.cpp) calls each in turn.
#pragma once

namespace db {
class FunctionRegistry;
}

namespace erpdb {

void RegisterSessao(db::FunctionRegistry& r);   // PKG_DRAVO, SET_NLS_PARAMETERS, company permissions
void RegisterErro(db::FunctionRegistry& r);     // pkg_erro.mensagem_erro
void RegisterContabil(db::FunctionRegistry& r); // pkg_conta_contabil, PKG_INCONSISTENCIA_CONTABIL
void RegisterMoeda(db::FunctionRegistry& r);    // currency indexes and conversions
void RegisterCusto(db::FunctionRegistry& r);    // unit costs, stock positions, unit conversion, freight share

}  // namespace erpdb

#include <string>

namespace db {
class Connection;
}

namespace erpdb {
// The user message for an error text (the logic of dravo.pkg_erro.mensagem_erro).
std::string MensagemErro(db::Connection& c, const std::string& text);
}  // namespace erpdb
