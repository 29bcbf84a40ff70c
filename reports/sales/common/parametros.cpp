// Panel texts and parameter binding of the sales editions' runs.
#include "reports/sales/common/parametros.h"

#include <cstdio>

namespace sales_common {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool CodigoValido(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

std::string TextoInteiro(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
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

}  // namespace sales_common
