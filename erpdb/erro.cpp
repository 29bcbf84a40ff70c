// dravo.pkg_erro.mensagem_erro: the user message for an error text. An application error shows
// its own text; a named constraint shows its message from DRAVO.MENSAGEM_ERRO; a known engine error
// shows the message of mensagens_erro.tsv; anything else comes back unchanged.
#include <algorithm>
#include <cctype>
#include <memory>
#include <regex>

#include "erpdb/functions.h"
#include "erpdb/schema.h"
#include "erpdb/sql_util.h"
#include "platform/db/errors.h"

namespace erpdb {
namespace {

struct Rule {
    std::regex pattern;
    std::string message;
};

const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> out;
        for (const auto& row : TsvRows(ErrorMessageRules()))
            if (row.size() >= 2) out.push_back({std::regex(row[0], std::regex::ECMAScript | std::regex::icase), row[1]});
        return out;
    }();
    return rules;
}

std::string Trim(std::string s) {
    auto notSpace = [](unsigned char ch) { return !std::isspace(ch); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
}

}  // namespace

std::string MensagemErro(db::Connection& c, const std::string& text) {
    // ORA-20nnn: the application's own message, up to the next error line of the stack. An empty
    // one is no message: the next line is another error, translated by the rules below.
    static const std::regex app(R"(ORA-20\d{3}:[ \t]*([^\n]*?)\s*(?:\nORA-\d{5}|\n|$))");
    std::smatch m;
    if (std::regex_search(text, m, app) && !Trim(m[1]).empty()) return Trim(m[1]);

    std::string upper = Upper(text);
    std::string best, message;
    // The catalogue is optional: translating an error must not fail for want of it.
    std::vector<Row> named;
    try {
        named = Rows(c, "SELECT NOME_RESTRICAO, MENSAGEM FROM DRAVO.MENSAGEM_ERRO");
    } catch (const db::DatabaseError&) {
    }
    for (auto& row : named) {
        std::string name = Upper(row[0].ToString());
        if (!name.empty() && upper.find(name) != std::string::npos && name.size() > best.size()) {
            best = name;
            message = row[1].ToString();
        }
    }
    if (!best.empty()) return message;

    for (auto& rule : Rules()) {
        if (std::regex_search(text, m, rule.pattern)) return m.format(rule.message);
    }
    return text;
}

namespace {
rtl::Variant MensagemErroFn(db::CallContext& ctx, db::Args a) {
    auto text = Text(a[0]);
    if (!text) return rtl::Variant::Null();
    return rtl::Variant(MensagemErro(ctx.connection, *text));
}
}  // namespace

void RegisterErro(db::FunctionRegistry& r) { r.AddScalar("DRAVO.PKG_ERRO.MENSAGEM_ERRO", 1, 1, MensagemErroFn); }

}  // namespace erpdb
