// U_RotinasBanco: the free routines every report uses to reach the database without a form of its
// own. Each routine that touches the database makes its own query on "Data_Base" and frees it
// before returning; database errors reach the caller, except in LogotipoEmpresa.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/data/bitmap.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"

namespace frame {

// Upper-case name of the company; "<Todas>" for codes <= 0 (no database access), "" when unknown.
std::string RetornaNomeEmpresa(double codigo_empresa);

// Logo of the session company; nullptr when there is none or on any failure (never raises).
std::unique_ptr<TBitmap> LogotipoEmpresa();

// First column of "SELECT campo FROM tabela WHERE chave = :1 [AND (condicao)]", Null without a row.
// tabela, campo, chave and condicao are SQL fragments written by the system's own code (campo may
// be an expression evaluated against DUAL); they must never carry user input. The key value is
// always bound, as text.
rtl::Variant BuscaValorCampo(const std::string& tabela, const std::string& campo, const std::string& chave,
                             const std::string& condicao, const rtl::Variant& valor);

// A column of DRAVO.CONFIG_DRAVO (first row), Null when the table is empty.
rtl::Variant BuscaConfiguracao(const std::string& coluna);

// The session company as a 32-bit integer variant.
rtl::Variant EmpresaAtual();

// Switches the session company for the rest of the connection.
void SetEmpresa(double codigo_empresa);

// The database server's date and time.
rtl::TDateTime DataHoraServidor();

// The connection parameters the host left in the session table, one "NAME=value" line each, with
// every "*BDE*" removed from the names; the rows are deleted so they are read once.
std::string ParametrosSessaoBDE();

// Clears one key of the IN-list table.
void LimpaClausulaIn(int32_t chave);

// Inserts one member under a key, in the column the value's kind selects; "Tipo de dado inválido!"
// for any other kind, before anything runs.
void GravaClausulaIn(int32_t chave, const rtl::Variant& valor);

// A copy of verdadeiro when condicao reads as true, else of falso.
rtl::Variant Iif(const rtl::Variant& condicao, const rtl::Variant& verdadeiro, const rtl::Variant& falso);

}  // namespace frame
