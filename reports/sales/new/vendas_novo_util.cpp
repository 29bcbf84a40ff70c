// Helpers of the new sales-results form (see the header).
#include "reports/sales/new/vendas_novo_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/report/devices.h"

namespace vendas_novo {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool InteiroValido(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

std::string Inteiro(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

std::string Maiusculas(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void SetFloat(db::Query& q, const char* name, double v) {
    if (db::Param* p = q.FindParam(name)) p->SetAsFloat(v);
}
void SetString(db::Query& q, const char* name, const std::string& v) {
    if (db::Param* p = q.FindParam(name)) p->SetAsString(v);
}
void SetDate(db::Query& q, const char* name, rtl::TDateTime v) {
    if (db::Param* p = q.FindParam(name)) p->SetAsDateTime(v);
}
void SetNull(db::Query& q, const char* name) {
    if (db::Param* p = q.FindParam(name)) p->Clear();
}

}  // namespace vendas_novo
