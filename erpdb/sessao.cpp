// Session package DRAVO.PKG_DRAVO (the session company), DRAVO.SET_NLS_PARAMETERS, and the company
// permissions of the connection's user (DRAVO.USUARIO_EMPRESA).
#include <algorithm>
#include <cctype>
#include <cmath>

#include "erpdb/functions.h"
#include "erpdb/sql_util.h"
#include "platform/db/oracle/nls.h"

namespace erpdb {
namespace {

const char* kEmpresa = "DRAVO.PKG_DRAVO.EMPRESA";

std::string UpperUser(db::Connection& c) {
    std::string u = c.User();
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return u;
}

// GET_EMPRESA: the company set by SET_EMPRESA in this session; before any SET_EMPRESA, the user's
// default company (PADRAO = 1), or Null when the user has none.
rtl::Variant GetEmpresa(db::CallContext& ctx, db::Args) {
    db::Connection& c = ctx.connection;
    if (c.HasState(kEmpresa)) {
        if (auto* v = std::any_cast<rtl::Variant>(&c.State(kEmpresa))) return *v;
    }
    return Scalar(c,
                  "SELECT MIN(CODIGO_EMPRESA) FROM DRAVO.USUARIO_EMPRESA WHERE UPPER(USUARIO) = :usuario AND PADRAO = 1",
                  {{"usuario", rtl::Variant(UpperUser(c))}});
}

// SET_EMPRESA(codigo): the company of the rest of the session (a whole number; Null clears it).
void SetEmpresa(db::CallContext& ctx, std::span<rtl::Variant> args) {
    rtl::Variant v = rtl::Variant::Null();
    if (!args.empty()) {
        if (auto n = Num(args[0])) v = rtl::Variant(static_cast<int32_t>(std::llround(*n)));
    }
    ctx.connection.State(kEmpresa) = v;
}

// permissao_empresa(codigo): 1 when the connection's user may see the company, else 0.
rtl::Variant PermissaoEmpresa(db::CallContext& ctx, db::Args a) {
    auto codigo = Num(a[0]);
    if (!codigo) return rtl::Variant(int32_t{0});
    rtl::Variant n = Scalar(ctx.connection,
                            "SELECT COUNT(*) FROM DRAVO.USUARIO_EMPRESA WHERE UPPER(USUARIO) = :usuario AND CODIGO_EMPRESA = :empresa",
                            {{"usuario", rtl::Variant(UpperUser(ctx.connection))}, {"empresa", rtl::Variant(*codigo)}});
    return rtl::Variant(int32_t{Num(n).value_or(0) > 0 ? 1 : 0});
}

// empresas_permitidas: the companies the connection's user may see, one row each (CODIGO_EMPRESA).
db::TableRows EmpresasPermitidas(db::CallContext& ctx, db::Args) {
    auto rows = Rows(ctx.connection,
                     "SELECT CODIGO_EMPRESA FROM DRAVO.USUARIO_EMPRESA WHERE UPPER(USUARIO) = :usuario ORDER BY CODIGO_EMPRESA",
                     {{"usuario", rtl::Variant(UpperUser(ctx.connection))}});
    return db::TableRows(rows.begin(), rows.end());
}

// SET_NLS_PARAMETERS: the ERP's session conventions: decimal comma, full stop for thousands,
// dates as "DD/MM/YYYY HH24:MI:SS".
void SetNlsParameters(db::CallContext& ctx, std::span<rtl::Variant>) {
    db::oracle::NlsSettings nls;
    nls.decimal = ',';
    nls.group = '.';
    nls.dateFormat = "DD/MM/YYYY HH24:MI:SS";
    db::oracle::SetNls(ctx.connection, nls);
}

}  // namespace

void RegisterSessao(db::FunctionRegistry& r) {
    r.AddScalar("DRAVO.PKG_DRAVO.GET_EMPRESA", 0, 0, GetEmpresa);
    r.AddProcedure("DRAVO.PKG_DRAVO.SET_EMPRESA", SetEmpresa);
    r.AddProcedure("DRAVO.SET_NLS_PARAMETERS", SetNlsParameters);
    r.AddScalar("DRAVO.PERMISSAO_EMPRESA", 1, 1, PermissaoEmpresa);
    r.AddTable("DRAVO.EMPRESAS_PERMITIDAS", {"CODIGO_EMPRESA NUMBER(5)"}, 0, EmpresasPermitidas);
}

}  // namespace erpdb
