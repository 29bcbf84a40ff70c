// The search rule the look-up dialogs share: the filter line between the marker lines, built from
// a column of the dataset, an operator and a case option, with the user's word always bound as the
// parameter PALAVRA_PESQUISA; plus the title-click sort line and the single-hit count.
#pragma once

#include <string>
#include <vector>

#include "platform/db/query.h"

namespace frame::pesquisa {

inline constexpr const char* kMarcaWhere = "/* Clausula WHERE */";
inline constexpr const char* kMarcaOrderBy = "/* Clausula ORDER BY */";
inline constexpr const char* kParametro = "PALAVRA_PESQUISA";

enum class Caixa { Maiusculas, Minusculas, Identico };

// Upper and lower case of ASCII and of the accented Latin letters, as the database's UPPER and
// LOWER fold them, so a word folded here meets a column folded there.
std::string Maiusculas(std::string s);
std::string Minusculas(std::string s);
// Leading and trailing blanks (spaces, tabs, line breaks) removed.
std::string Apara(const std::string& s);

// A column name in double quotes, inner double quotes doubled.
std::string Aspas(const std::string& nome);

// The field names of an open query, in order.
std::vector<std::string> NomesCampos(db::Query& q);

// The field of that name (any letter case) among `campos`; rtl::Exception "Coluna inválida para a
// pesquisa: ..." otherwise, so no free text ever reaches the SQL as a column.
std::string CampoDaLista(const std::vector<std::string>& campos, const std::string& nome);

// Whether `op` is one of the nine operators ("Iniciado", "Finalizado", "Contendo", "=", "<", "<=",
// ">", ">=", "<>").
bool OperadorValido(const std::string& op);

// Whether the field `campo` of the open query holds dates.
bool ColunaData(db::Query& q, const std::string& campo);
// Whether the search compares the column as dates: an order operator under Idêntico on a date
// column. Every other search of a date matches the text the grid shows of it.
bool ComparaComoData(db::Query& q, const std::string& campo, Caixa caixa, const std::string& op);
// The search word read as a date (dd/mm/yyyy, a time of day may follow); false when it is none.
bool PalavraData(const std::string& palavra, rtl::TDateTime& data);

// Replaces the filter of the text: drops the old WHERE marker and filter (the lines from the last
// WHERE marker up to the last ORDER BY marker), inserts the marker and "WHERE <column> <predicate>"
// there, and binds the word (trimmed, folded by the case option, with the operator's wildcards).
// A date column is matched by its shown text, or compared as a date with the word bound as one
// (ComparaComoData). The query is left closed. rtl::Exception for an unknown operator, and for a
// word that is no date where a date is compared.
void AplicaFiltro(db::Query& q, const std::string& campo, Caixa caixa, const std::string& op, const std::string& palavra);

// Replaces everything from the last ORDER BY marker on by the marker and "ORDER BY <column>".
void AplicaOrdem(db::Query& q, const std::string& campo);

// Rows of an open query counted up to two by stepping forward from the first; with two, the
// first row is current again.
int ContaAteDois(db::Query& q);

}  // namespace frame::pesquisa
