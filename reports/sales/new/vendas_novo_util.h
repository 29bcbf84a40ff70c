// Small helpers of the new sales-results form: text of memo lines and codes, parameter binding
// by name (a query takes only the parameters its text names).
#pragma once

#include <string>

#include "platform/db/query.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"

namespace vendas_novo {

std::string Trim(const std::string& s);
bool InteiroValido(const std::string& s);  // digits only, at most 9
std::string Inteiro(double v);             // a code as its whole number
std::string Maiusculas(std::string s);     // ASCII letters

void SetFloat(db::Query& q, const char* name, double v);
void SetString(db::Query& q, const char* name, const std::string& v);
void SetDate(db::Query& q, const char* name, rtl::TDateTime v);
void SetNull(db::Query& q, const char* name);

}  // namespace vendas_novo
