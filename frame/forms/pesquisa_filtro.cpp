// The shared search rule of the look-up dialogs: marker lines, bound word, case folding.
#include "frame/forms/pesquisa_filtro.h"

#include <algorithm>

#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"
#include "platform/ui/component.h"

namespace frame::pesquisa {

namespace {

template <bool ParaMaiusculas>
std::string Dobra(std::string s) {
    // Each byte below 0x80 is folded as ASCII. A 0xC3 lead byte folds the byte after it, so "é"
    // (C3 A9) becomes C3 89 under upper case. Every other byte is left as it is.
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (ParaMaiusculas && c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 32);
            if (!ParaMaiusculas && c >= 'A' && c <= 'Z') s[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            // Latin-1 letters: à..þ (but ÷) against À..Þ (but ×).
            auto d = static_cast<unsigned char>(s[i + 1]);
            if (ParaMaiusculas && d >= 0xA0 && d <= 0xBE && d != 0xB7) s[i + 1] = static_cast<char>(d - 0x20);
            if (!ParaMaiusculas && d >= 0x80 && d <= 0x9E && d != 0x97) s[i + 1] = static_cast<char>(d + 0x20);
            // Skips the second byte of the pair, so it is never read as a character of its own. A
            // 0xC3 at the very end of the string has no partner and is left unchanged.
            ++i;
        }
    }
    return s;
}

// Copies the SQL text into a vector of lines, so the marker edits can be made there before the
// single text change.
std::vector<std::string> Linhas(const db::SqlLines& sql) {
    std::vector<std::string> out;
    for (int i = 0; i < sql.Count(); ++i) out.push_back(sql[i]);
    return out;
}

// One change of the whole text, so the values of parameters that keep their names stay bound.
void TrocaLinhas(db::Query& q, const std::vector<std::string>& linhas) {
    std::string texto;
    // The lines are joined with "\n", with no break after the last one.
    for (size_t i = 0; i < linhas.size(); ++i) texto += (i ? "\n" : "") + linhas[i];
    // The query is closed before its text changes and stays closed. Reopening it is left to the
    // caller.
    q.Close();
    q.SQL().SetText(texto);
}

// Index of the last line holding the marker, -1 without one.
int UltimaLinha(const std::vector<std::string>& linhas, const char* marca) {
    // Keeps the last match, so the marker nearest the end of the text wins.
    int idx = -1;
    for (size_t i = 0; i < linhas.size(); ++i)
        if (linhas[i].find(marca) != std::string::npos) idx = static_cast<int>(i);
    return idx;
}

}  // namespace

std::string Maiusculas(std::string s) { return Dobra<true>(std::move(s)); }
std::string Minusculas(std::string s) { return Dobra<false>(std::move(s)); }

// For example, "  ab \n" becomes "ab". A word made only of blanks becomes empty.
std::string Apara(const std::string& s) {
    auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t a = 0, b = s.size();
    while (a < b && branco(s[a])) ++a;
    while (b > a && branco(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string Aspas(const std::string& nome) {
    std::string out = "\"";
    // For example, a"b becomes "a""b", so the name cannot end the quoting early.
    for (char c : nome) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<std::string> NomesCampos(db::Query& q) {
    std::vector<std::string> out;
    // A closed query gives an empty list, and CampoDaLista then refuses every name.
    if (!q.Active()) return out;
    for (int i = 0; i < q.FieldCount(); ++i) out.push_back(q.Fields(i).FieldName());
    return out;
}

std::string CampoDaLista(const std::vector<std::string>& campos, const std::string& nome) {
    // Returns the spelling from the list, not the spelling the caller passed in.
    for (const auto& c : campos)
        if (ui::SameName(c, nome)) return c;
    throw rtl::Exception("Coluna inválida para a pesquisa: " + nome);
}

bool OperadorValido(const std::string& op) {
    static const char* const ops[] = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
    // The match is exact and case-sensitive, so "contendo" is refused.
    return std::any_of(std::begin(ops), std::end(ops), [&](const char* o) { return op == o; });
}

bool ColunaData(db::Query& q, const std::string& campo) {
    // A closed query, or a field it does not have, counts as not holding dates.
    const db::Field* f = q.Active() ? q.FindField(campo) : nullptr;
    return f && f->DataType() == db::FieldType::Date;
}

bool ComparaComoData(db::Query& q, const std::string& campo, Caixa caixa, const std::string& op) {
    return caixa == Caixa::Identico && (op == "<" || op == "<=" || op == ">" || op == ">=") && ColunaData(q, campo);
}

bool PalavraData(const std::string& palavra, rtl::TDateTime& data) { return rtl::TryStrToDateTime(Apara(palavra), data); }

void AplicaFiltro(db::Query& q, const std::string& campo, Caixa caixa, const std::string& op, const std::string& palavra) {
    if (!OperadorValido(op)) throw rtl::Exception("Operador inválido para a pesquisa: " + op);
    // Both checks need the query still open. They run before TrocaLinhas closes it.
    const bool data = ColunaData(q, campo), comoData = ComparaComoData(q, campo, caixa, op);
    rtl::TDateTime dataPalavra = 0;
    // A word that is no date throws here, before the SQL text is touched.
    if (comoData && !PalavraData(palavra, dataPalavra))
        throw rtl::Exception("'" + Apara(palavra) + "' não é uma data válida para a pesquisa em " + campo);
    std::vector<std::string> linhas = Linhas(q.SQL());
    int w = UltimaLinha(linhas, kMarcaWhere);
    int o = UltimaLinha(linhas, kMarcaOrderBy);
    if (o > w && w >= 0) linhas.erase(linhas.begin() + w, linhas.begin() + o);
    if (w < 0) w = o >= 0 ? o : static_cast<int>(linhas.size());

    std::string coluna = Aspas(campo), valor = palavra;
    // A date is searched by the text the grid shows of it: the day alone at midnight, the day and
    // the time otherwise; only the order comparisons under Idêntico take it as a date.
    if (data && !comoData)
        coluna = "CASE WHEN " + coluna + " = TRUNC(" + coluna + ") THEN TO_CHAR(" + coluna + ", 'DD/MM/YYYY') ELSE TO_CHAR(" +
                 coluna + ", 'DD/MM/YYYY HH24:MI:SS') END";
    switch (caixa) {
        case Caixa::Maiusculas: valor = Maiusculas(valor); coluna = "Upper(" + coluna + ")"; break;
        case Caixa::Minusculas: valor = Minusculas(valor); coluna = "Lower(" + coluna + ")"; break;
        case Caixa::Identico: break;
    }
    // Trimming comes after folding and before the wildcards, so typed blanks never become part of
    // the pattern.
    valor = Apara(valor);
    std::string predicado = std::string("LIKE :") + kParametro;
    // For example, "ab" under Contendo binds "%ab%". Under ">=" the predicate becomes ">=
    // :PALAVRA_PESQUISA" and "ab" is bound as typed.
    if (op == "Contendo") valor = "%" + valor + "%";
    else if (op == "Iniciado") valor += "%";
    else if (op == "Finalizado") valor = "%" + valor;
    else predicado = op + " :" + kParametro;

    // The marker goes in first and then the filter, so the next call finds this marker as the last
    // one and replaces this filter.
    linhas.insert(linhas.begin() + w, {kMarcaWhere, "WHERE " + coluna + " " + predicado});
    TrocaLinhas(q, linhas);
    // Bound only after TrocaLinhas, so the parameter named in the new text exists.
    if (comoData) q.ParamByName(kParametro).SetAsDateTime(dataPalavra);
    else q.ParamByName(kParametro).SetAsString(valor);
}

void AplicaOrdem(db::Query& q, const std::string& campo) {
    std::vector<std::string> linhas = Linhas(q.SQL());
    int o = UltimaLinha(linhas, kMarcaOrderBy);
    // Cuts the text at the marker, dropping it and every line after it. With no marker, the sort
    // is simply appended at the end.
    if (o >= 0) linhas.resize(static_cast<size_t>(o));
    linhas.push_back(kMarcaOrderBy);
    linhas.push_back("ORDER BY " + Aspas(campo));
    TrocaLinhas(q, linhas);
}

// Walks forward only until a second row turns up, so a large result is never read to its end. A
// closed or empty query gives 0.
int ContaAteDois(db::Query& q) {
    if (!q.Active() || q.IsEmpty()) return 0;
    q.First();
    int n = 0;
    while (!q.Eof()) {
        if (++n == 2) {
            q.First();
            return 2;
        }
        q.Next();
    }
    q.First();
    return n;
}

}  // namespace frame::pesquisa
