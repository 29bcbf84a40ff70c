// Accounting packages: dravo_fis.pkg_conta_contabil.possui_filhos, and
// DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL, which checks the session company's postings and records
// what would stop their on-line posting in DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO.
#include <cmath>
#include <cstdio>
#include <set>

#include "erpdb/functions.h"
#include "erpdb/sql_util.h"

namespace erpdb {
namespace {

// Key under which the connection keeps its per-session set of already recorded inconsistencies;
// the set lives as long as the connection's state does.
const char* kGravados = "DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVADOS";

// possui_filhos(sequencial_conta_contabil): 1 when another account has it as parent (a synthetic
// account), else 0.
rtl::Variant PossuiFilhos(db::CallContext& ctx, db::Args a) {
    // When Num yields no value for the argument, the answer is 0 and no query is run.
    auto seq = Num(a[0]);
    if (!seq) return rtl::Variant(int32_t{0});
    rtl::Variant n = Scalar(ctx.connection,
                            "SELECT COUNT(*) FROM DRAVO_FIS.CONTA_CONTABIL WHERE SEQUENCIAL_CONTA_PAI = :conta",
                            {{"conta", rtl::Variant(*seq)}});
    // Any count above zero gives 1; a null or non-numeric count counts as 0.
    return rtl::Variant(int32_t{Num(n).value_or(0) > 0 ? 1 : 0});
}

// Two decimals with a comma as the decimal mark and no thousands separator, e.g. 1234.5 gives
// "1234,50", for the messages below.
std::string Money(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    for (char& ch : s) if (ch == '.') ch = ',';
    return s;
}

// Fetches the set from the connection's state, first replacing an empty slot or one holding
// another type with an empty set, so keys survive from one call to the next on the same
// connection.
std::set<std::string>& Gravados(db::Connection& c) {
    std::any& st = c.State(kGravados);
    if (!std::any_cast<std::set<std::string>>(&st)) st = std::set<std::string>();
    return *std::any_cast<std::set<std::string>>(&st);
}

// grava_inconsistencia: records, once per session until zera_inconsistencia, each unbalanced lot
// and each posting whose account is missing, inactive or synthetic, of the session company (of
// every company when the session has none).
void GravaInconsistencia(db::CallContext& ctx, std::span<rtl::Variant>) {
    db::Connection& c = ctx.connection;
    // A null company makes both queries' ":empresa IS NULL" test true, so every company's postings
    // are checked.
    rtl::Variant empresa = Scalar(c, "SELECT DRAVO.PKG_DRAVO.GET_EMPRESA FROM DUAL");
    auto& gravados = Gravados(c);
    auto record = [&](const std::string& key, const rtl::Variant& emp, const rtl::Variant& data, const rtl::Variant& chave,
                      const rtl::Variant& especie, const rtl::Variant& documento, const std::string& erro) {
        // The key goes into the set before the insert; a key already present returns here, so a
        // repeated check in the same session writes no duplicate row.
        if (!gravados.insert(key).second) return;
        Exec(c,
             "INSERT INTO DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO "
             "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
             "VALUES (:empresa, :data, :chave, :especie, :documento, :erro)",
             {{"empresa", emp}, {"data", data}, {"chave", chave}, {"especie", especie}, {"documento", documento},
              {"erro", rtl::Variant(erro)}});
    };
    // One row per company and lot; MIN picks a single date, species and document to describe the
    // whole lot.
    auto lotes = Rows(c,
                      "SELECT CODIGO_EMPRESA, LOTE, MIN(DATA), MIN(ESPECIE), MIN(DOCUMENTO), SUM(VALOR_DEBITO), SUM(VALOR_CREDITO) "
                      "FROM DRAVO_FIS.LANCAMENTO_CONTABIL WHERE (:empresa IS NULL OR CODIGO_EMPRESA = :empresa) "
                      "GROUP BY CODIGO_EMPRESA, LOTE ORDER BY CODIGO_EMPRESA, LOTE",
                      {{"empresa", empresa}});
    for (auto& r : lotes) {
        double deb = Num(r[5]).value_or(0), cred = Num(r[6]).value_or(0);
        // Balance is judged in cents: debits 100.004 against credits 100.00 give round(0.4) = 0
        // and are skipped, while 100.01 against 100.00 give 1 and are recorded. Null sums count as
        // 0.
        if (std::round((deb - cred) * 100) == 0) continue;
        // Lot keys carry the company, since the same lot number can appear under two companies.
        record("L:" + r[0].ToString() + ":" + r[1].ToString(), r[0], rtl::Variant::FromDate(Date(r[2]).value_or(0)), r[1],
               r[3], r[4],
               "Lote " + r[1].ToString() + " desbalanceado: débitos " + Money(deb) + ", créditos " + Money(cred) + ".");
    }
    // The LEFT JOIN keeps postings whose account row is missing (column 7 then null); the subquery
    // counts the accounts that have the posting's account as parent.
    auto lancamentos = Rows(c,
                            "SELECT l.SEQUENCIAL_LANCAMENTO, l.CODIGO_EMPRESA, l.DATA, l.LOTE, l.ESPECIE, l.DOCUMENTO, "
                            "l.SEQUENCIAL_CONTA_CONTABIL, cc.SEQUENCIAL_CONTA_CONTABIL, cc.CLASSIFICACAO, cc.DESCRICAO, "
                            "cc.ATIVA, (SELECT COUNT(*) FROM DRAVO_FIS.CONTA_CONTABIL f "
                            "WHERE f.SEQUENCIAL_CONTA_PAI = l.SEQUENCIAL_CONTA_CONTABIL) "
                            "FROM DRAVO_FIS.LANCAMENTO_CONTABIL l "
                            "LEFT JOIN DRAVO_FIS.CONTA_CONTABIL cc ON cc.SEQUENCIAL_CONTA_CONTABIL = l.SEQUENCIAL_CONTA_CONTABIL "
                            "WHERE (:empresa IS NULL OR l.CODIGO_EMPRESA = :empresa) ORDER BY l.SEQUENCIAL_LANCAMENTO",
                            {{"empresa", empresa}});
    for (auto& r : lancamentos) {
        std::string erro;
        std::string conta = r[8].ToString() + " - " + r[9].ToString();
        // The first failing test wins: an inactive account that also has children is reported only
        // as inactive. A null ATIVA counts as inactive.
        if (IsNull(r[6])) erro = "Lançamento sem conta contábil.";
        else if (IsNull(r[7])) erro = "Conta contábil " + r[6].ToString() + " inexistente.";
        else if (Num(r[10]).value_or(0) == 0) erro = "Conta contábil " + conta + " inativa.";
        else if (Num(r[11]).value_or(0) > 0) erro = "Conta contábil " + conta + " não é analítica.";
        if (erro.empty()) continue;
        // Posting keys use only the posting's sequence number, so a posting is recorded once per
        // session whatever its error.
        record("P:" + r[0].ToString(), r[1], rtl::Variant::FromDate(Date(r[2]).value_or(0)), r[3], r[4], r[5],
               "Lote " + r[3].ToString() + ": " + erro);
    }
}

// zera_inconsistencia: forgets what this session recorded, so the next check records it again.
void ZeraInconsistencia(db::CallContext& ctx, std::span<rtl::Variant>) { Gravados(ctx.connection).clear(); }

}  // namespace

// Binds the package names used from SQL to the handlers above; the zero procedure only clears the
// session set and deletes no rows already written.
void RegisterContabil(db::FunctionRegistry& r) {
    r.AddScalar("DRAVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", 1, 1, PossuiFilhos);
    r.AddProcedure("DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", GravaInconsistencia);
    r.AddProcedure("DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", ZeraInconsistencia);
}

}  // namespace erpdb
