// U_RotinasBanco: the database helper routines and the IN-list writer. The SQL texts are the
// routines' own and short, so they stay beside the code that binds them.
#include "frame/data/U_RotinasBanco.h"

#include "frame/data/database.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"

namespace frame {

namespace {

// C0 controls, DEL, and the C1 controls as UTF-8 writes them (C2 80 to C2 9F).
bool HasControlCharacter(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// A query object of the routine's own on the library's database.
struct RoutineQuery {
    db::Query q;
    RoutineQuery() {
        q.DatabaseName = "Data_Base";
        PrepareQuery(q);
    }
};

// Upper case of UTF-8 text, Latin letters with their accents included (company names are
// Portuguese: "São" must read "SÃO").
std::string UpperText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // U+00E0..U+00FE except U+00F7 (division sign) map to U+00C0..U+00DE.
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) d = static_cast<unsigned char>(d - 0x20);
            out += static_cast<char>(c);
            out += static_cast<char>(d);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Column line of the INSERT by the value's kind; nullptr for a kind the table cannot hold.
const char* ColumnFor(rtl::VarType type) {
    switch (type) {
        case rtl::varSmallint: case rtl::varInteger: case rtl::varSingle: case rtl::varDouble:
        case rtl::varCurrency: case rtl::varByte:
            return "NUMERO ) ";
        case rtl::varDate:
            return "DATA )";
        case rtl::varString: case rtl::varUString:
            return "CARACTER ) ";
        default:
            return nullptr;
    }
}

}  // namespace

std::string RetornaNomeEmpresa(double codigo_empresa) {
    if (codigo_empresa <= 0) return "<Todas>";
    RoutineQuery r;
    r.q.SQL().Add("select RAZAO_SOCIAL NOME from DRAVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    r.q.ParamByName("empresa").SetAsFloat(codigo_empresa);
    r.q.Open();
    if (r.q.IsEmpty()) return "";
    return UpperText(r.q.FieldByName("NOME").AsString());
}

std::unique_ptr<TBitmap> LogotipoEmpresa() {
    try {
        RoutineQuery r;
        r.q.SQL().Add("SELECT LOGOTIPO FROM DRAVO_FIS.EMPRESA");
        r.q.SQL().Add(" WHERE CODIGO_EMPRESA = DRAVO.PKG_DRAVO.GET_EMPRESA");
        r.q.Open();
        if (r.q.IsEmpty()) return nullptr;
        db::Field& f = r.q.FieldByName("LOGOTIPO");
        if (f.IsNull()) return nullptr;
        return TBitmap::FromBytes(f.AsBlob());
    } catch (...) {
        // The logo is decoration: a report prints without it rather than fail.
        return nullptr;
    }
}

rtl::Variant BuscaValorCampo(const std::string& tabela, const std::string& campo, const std::string& chave,
                             const std::string& condicao, const rtl::Variant& valor) {
    RoutineQuery r;
    r.q.SQL().Add("SELECT " + campo + " FROM " + tabela + " WHERE " + chave + " = :1");
    if (!condicao.empty()) r.q.SQL().Add("AND (" + condicao + ")");
    r.q.ParamByName("1").SetAsString(valor.ToString());
    r.q.Open();
    if (r.q.IsEmpty()) return rtl::Variant::Null();
    return r.q.Fields(0).AsVariant();
}

rtl::Variant BuscaConfiguracao(const std::string& coluna) {
    // The column name is pasted into the text, so it must be a plain identifier.
    db::ValidateIdentifier(coluna);
    RoutineQuery r;
    r.q.SQL().Add("SELECT " + coluna + " FROM DRAVO.CONFIG_DRAVO");
    r.q.Open();
    if (r.q.IsEmpty()) return rtl::Variant::Null();
    return r.q.FieldByName(coluna).AsVariant();
}

rtl::Variant EmpresaAtual() {
    RoutineQuery r;
    r.q.SQL().Add("select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual");
    r.q.Open();
    return rtl::Variant(r.q.FieldByName("EMPRESA").AsInteger());
}

void SetEmpresa(double codigo_empresa) {
    RoutineQuery r;
    r.q.SQL().Add("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa); END;");
    r.q.ParamByName("empresa").SetAsFloat(codigo_empresa);
    r.q.ExecSQL();
}

rtl::TDateTime DataHoraServidor() {
    RoutineQuery r;
    r.q.SQL().Add("SELECT SYSDATE \"Data\" FROM DUAL");
    r.q.Open();
    return r.q.FieldByName("Data").AsDateTime();
}

std::string ParametrosSessaoBDE() {
    RoutineQuery r;
    r.q.SQL().Add("select * from dravo.dravo_session where name like '*BDE*%' order by n_value");
    r.q.Open();
    std::string text, refused;
    for (r.q.First(); !r.q.Eof(); r.q.Next()) {
        std::string name = r.q.FieldByName("name").AsString();
        for (size_t at; (at = name.find("*BDE*")) != std::string::npos;) name.erase(at, 5);
        const std::string value = r.q.FieldByName("c_value").AsString();
        // One parameter a line: a line break inside a value would add a parameter of its own.
        if (refused.empty() && (HasControlCharacter(name) || HasControlCharacter(value)))
            refused = HasControlCharacter(name) ? "com um nome que contém caracteres de controle" : "\"" + name + "\"";
        text += name + "=" + value + "\n";
    }
    r.q.Close();
    r.q.SQL().Clear();
    r.q.SQL().Add("delete dravo.dravo_session where name like '*BDE*%'");
    r.q.ExecSQL();
    // Named, never shown: the value may be a password.
    if (!refused.empty())
        throw rtl::Exception("O parâmetro de sessão " + refused +
                             " contém uma quebra de linha ou outro caractere de controle e foi recusado. "
                             "Corrija o valor no sistema e abra o relatório novamente.");
    return text;
}

void LimpaClausulaIn(int32_t chave) {
    RoutineQuery r;
    r.q.SQL().Add("DELETE DRAVO.CLAUSULA_IN WHERE CHAVE = :Chave");
    r.q.ParamByName("Chave").SetAsInteger(chave);
    r.q.ExecSQL();
}

void GravaClausulaIn(int32_t chave, const rtl::Variant& valor) {
    const char* column = ColumnFor(valor.Type());
    if (column == nullptr) throw rtl::Exception("Tipo de dado inválido!");
    RoutineQuery r;
    r.q.SQL().Add("INSERT INTO DRAVO.CLAUSULA_IN ( CHAVE , ");
    r.q.SQL().Add(column);
    r.q.SQL().Add("VALUES ( :CHAVE , :DADOS )");
    r.q.ParamByName("CHAVE").SetAsInteger(chave);
    r.q.ParamByName("DADOS").SetAsString(valor.ToString());
    r.q.ExecSQL();
}

rtl::Variant Iif(const rtl::Variant& condicao, const rtl::Variant& verdadeiro, const rtl::Variant& falso) {
    return condicao.ToBool() ? verdadeiro : falso;
}

}  // namespace frame
