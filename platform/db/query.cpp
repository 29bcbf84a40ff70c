// db::Query: the SQL text, its parameters, the rows fetched by Open, navigation, fields with
// types, and cached updates kept in memory.
#include "platform/db/query.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>
#include <unordered_map>

#include "platform/db/ascii.h"
#include "platform/db/connection.h"
#include "platform/db/connection_impl.h"
#include "platform/db/errors.h"
#include "platform/rtl/names.h"
#include "platform/rtl/formats.h"

namespace db {

namespace {

using detail::Upper;

}  // namespace

// ---- SqlLines ----

void SqlLines::Clear() {
    // Each Clear, Add and SetText calls `onChange_`. A Query sets that callback to close itself
    // and rebuild its parameters, so each call costs one reparse of the whole text.
    lines_.clear();
    if (onChange_) onChange_();
}
void SqlLines::Add(const std::string& line) {
    lines_.push_back(line);
    if (onChange_) onChange_();
}
// Splits on '\n' and drops a '\r' before it, so "a\r\nb\n" gives the lines "a" and "b". A final
// newline adds no empty line, but an empty text still gives one empty line.
void SqlLines::SetText(const std::string& text) {
    lines_.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t e = text.find('\n', start);
        std::string line = text.substr(start, e == std::string::npos ? std::string::npos : e - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (e == std::string::npos) {
            if (!line.empty() || lines_.empty()) lines_.push_back(line);
            break;
        }
        lines_.push_back(line);
        start = e + 1;
    }
    if (onChange_) onChange_();
}
// Every line, the last one included, ends in '\n'. So "a\nb\n" comes back unchanged, and
// SetText("") comes back as "\n".
std::string SqlLines::Text() const {
    std::string s;
    for (const auto& l : lines_) {
        s += l;
        s += '\n';
    }
    return s;
}

// ---- Param ----

void Param::SetAsString(const std::string& v) { type_ = FieldType::String; value_ = rtl::Variant(v); }
void Param::SetAsInteger(int32_t v) { type_ = FieldType::Integer; value_ = rtl::Variant(v); }
void Param::SetAsFloat(double v) { type_ = FieldType::Float; value_ = rtl::Variant(v); }
void Param::SetAsCurrency(double v) { type_ = FieldType::Currency; value_ = rtl::Variant(rtl::Currency::FromDouble(v)); }
void Param::SetAsDateTime(rtl::TDateTime v) { type_ = FieldType::Date; value_ = rtl::Variant::FromDate(v); }
void Param::SetAsBoolean(bool v) { type_ = FieldType::Boolean; value_ = rtl::Variant(v); }
// The field type follows the variant's kind. A Null or Empty value keeps the type the parameter
// already had, so a parameter set by SetAsDateTime still counts in DateBinds after it is set to
// Null.
void Param::SetAsVariant(const rtl::Variant& v) {
    value_ = v;
    switch (v.Type()) {
        case rtl::varEmpty: case rtl::varNull: break;
        case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte: case rtl::varWord:
            type_ = FieldType::Integer; break;
        case rtl::varLongWord: case rtl::varInt64: type_ = FieldType::LargeInt; break;
        case rtl::varSingle: case rtl::varDouble: type_ = FieldType::Float; break;
        case rtl::varCurrency: type_ = FieldType::Currency; break;
        case rtl::varDate: type_ = FieldType::Date; break;
        case rtl::varBoolean: type_ = FieldType::Boolean; break;
        default: type_ = FieldType::String; break;
    }
}
// Only the value is reset; the type stays.
void Param::Clear() { value_ = rtl::Variant::Null(); }

// ---- Query ----

struct Query::Impl {
    std::vector<std::unique_ptr<Param>> params;
    // params by upper-case name: a text of thousands of binds finds each in constant time
    std::unordered_map<std::string, Param*> paramsByName;
    std::vector<std::unique_ptr<Field>> fields;
    RowStore rows;
    // Rows changed by cached updates, whole, by position; the fetched rows never change.
    std::unordered_map<long, std::vector<rtl::Variant>> edits;
    // Zero-based current row, -1 when there are no rows; RecNo shows it plus one.
    long cur = -1;
    bool eof = true, bof = true;
    bool editing = false;
    std::vector<rtl::Variant> editRow;
    TranslationPtr translation;
    std::vector<int> dateBinds;  // the parameters the translation took as dates
    std::unique_ptr<Statement> statement;
    // The connection the cached translation and statement were made for; Open redoes both when it
    // differs.
    Connection* preparedOn = nullptr;

    // Precedence: the row being edited, then a cached edit of the current row, then the fetched
    // row. A position outside the rows reads as Null.
    rtl::Variant Value(int index) const {
        if (editing) return editRow[static_cast<size_t>(index)];
        if (cur < 0 || static_cast<size_t>(cur) >= rows.size()) return rtl::Variant::Null();
        if (!edits.empty())
            if (auto it = edits.find(cur); it != edits.end()) return it->second[static_cast<size_t>(index)];
        return rows.Get(static_cast<size_t>(cur), static_cast<size_t>(index));
    }
    // The current row's text cell where it lies; false when the value is not a stored text.
    bool TextView(int index, std::string_view& out) const {
        // Edited or editing rows are declined so that callers fall back on Value and see the edit,
        // not the fetched text.
        if (editing || cur < 0 || static_cast<size_t>(cur) >= rows.size()) return false;
        if (!edits.empty() && edits.count(cur)) return false;
        return rows.TextView(static_cast<size_t>(cur), static_cast<size_t>(index), out);
    }
};

Query::Query(Connection* connection) : impl_(std::make_unique<Impl>()), connection_(connection) {
    // Any change of text closes an open dataset and drops the translation and prepared statement
    // before the parameter list is rebuilt.
    sql_.onChange_ = [this] {
        if (active_) Close();
        impl_->translation.reset();
        impl_->statement.reset();
        // New parameter list; values of parameters that keep their name stay.
        std::unordered_map<std::string, std::unique_ptr<Param>> old;
        // Old parameters are keyed by upper-case name, so a parameter whose name survives the edit
        // keeps its value and type.
        for (auto& p : impl_->params) old.emplace(Upper(p->name_), std::move(p));
        impl_->params.clear();
        impl_->paramsByName.clear();
        std::vector<std::string> names;
        try {
            names = dialect::ParamNames(sql_.Text());
        } catch (const std::exception&) {
            // an unfinished text (a literal still open while lines are added) has no parameters yet
        }
        for (const auto& n : names) {
            auto it = old.find(n);
            if (it != old.end()) impl_->params.push_back(std::move(it->second));
            else impl_->params.push_back(std::unique_ptr<Param>(new Param(n)));
            impl_->paramsByName.emplace(n, impl_->params.back().get());
        }
    };
}

Query::~Query() = default;

// The parameters (by their place in the text, as the translation numbers them) bound to dates: the
// text is written with their type as the parameter's DataType says it, wherever they stand
// (TRUNC(:d), TRUNC(:d, 'MM'), :d + 1), and a server is told it.
std::vector<int> Query::DateBinds() const {
    // Yields positions in the parameter list: with A set as a string and D set by SetAsDateTime,
    // the result is {1}.
    std::vector<int> dates;
    for (size_t i = 0; i < impl_->params.size(); ++i) {
        const Param& p = *impl_->params[i];
        if (p.DataType() == FieldType::Date || p.Value().Type() == rtl::varDate) dates.push_back(static_cast<int>(i));
    }
    return dates;
}

// The cached translation and statement belong to the old connection's engine, so both are dropped.
void Query::SetConnection(Connection* connection) {
    if (active_) Close();
    connection_ = connection;
    impl_->statement.reset();
    impl_->translation.reset();
}

Param* Query::FindParam(const std::string& name) {
    std::string n = Upper(name);
    // The given name is upper-cased and a leading colon is removed, so "id" and ":ID" look up the
    // same key.
    if (!n.empty() && n[0] == ':') n.erase(0, 1);
    auto it = impl_->paramsByName.find(n);
    return it == impl_->paramsByName.end() ? nullptr : it->second;
}

Param& Query::ParamByName(const std::string& name) {
    if (Param* p = FindParam(name)) return *p;
    throw DatabaseError((Name.empty() ? "" : Name + ": ") + "Parâmetro '" + name + "' não encontrado");
}

int Query::ParamCount() { return static_cast<int>(impl_->params.size()); }
Param& Query::Params(int i) {
    if (i < 0 || i >= ParamCount()) throw DatabaseError("Índice de parâmetro fora dos limites: " + std::to_string(i));
    return *impl_->params[static_cast<size_t>(i)];
}

namespace {

struct Prepared {
    ConnectionAccess::Impl* conn;
    TranslationPtr tr;
    std::vector<rtl::Variant> values;
};

}  // namespace

void Query::Open() {
    if (active_) return;
    if (!connection_) throw DatabaseError((Name.empty() ? "" : Name + ": ") + "Consulta sem conexão com o banco de dados");
    if (BeforeOpen) BeforeOpen(*this);
    ConnectionAccess::Impl& cim = ConnectionAccess::Of(*connection_);
    std::vector<int> dates = DateBinds();
    // The text is translated again only when there is no translation, the connection changed, or
    // the date parameters differ from those it was made with, since they shape the translated
    // text. Otherwise the prepared statement is reused across Opens.
    if (!impl_->translation || impl_->preparedOn != connection_ || dates != impl_->dateBinds) {
        impl_->statement.reset();
        impl_->translation = cim.Translate(*connection_, sql_.Text(), &dates);
        impl_->dateBinds = std::move(dates);
        impl_->preparedOn = connection_;
    }
    const auto& tr = *impl_->translation;
    if (tr.kind != dialect::Translation::Kind::Statement)
        throw DatabaseError((Name.empty() ? "" : Name + ": ") + "O comando não retorna registros");
    // A statement with no result columns is refused before any value is bound or run.
    if (!impl_->statement) impl_->statement = cim.engine->Prepare(tr.sql);
    if (impl_->statement->ColumnCount() == 0)
        throw DatabaseError((Name.empty() ? "" : Name + ": ") + "O comando não retorna registros");

    std::vector<rtl::Variant> values;
    // Values follow the translation's parameter list, which may repeat or reorder names; a name
    // with no Param binds as Null.
    for (const auto& name : tr.params) {
        Param* p = FindParam(name);
        values.push_back(p ? p->value_ : rtl::Variant::Null());
    }
    ResultSet rs;
    cim.Run(*connection_, tr, values, &rs, impl_->statement.get());

    impl_->fields.clear();
    // Each column's type is its declared type when known, else the widest storage kind seen, so a
    // column holding only NULLs becomes a string.
    for (size_t i = 0; i < rs.names.size(); ++i) {
        FieldType ft = rs.types[i];
        StorageKind widest = rs.kinds[i];
        if (ft == FieldType::Unknown) {
            switch (widest) {
                case StorageKind::Float: ft = FieldType::Float; break;
                case StorageKind::Blob: ft = FieldType::Blob; break;
                case StorageKind::Text: ft = FieldType::String; break;
                case StorageKind::Integer: ft = FieldType::Integer; break;
                case StorageKind::Null: ft = FieldType::String; break;
            }
        }
        // A declared integer column that held 3000000000 becomes LargeInt; one that also held a
        // fractional value becomes Float.
        if (ft == FieldType::Integer && rs.overflow32[i]) ft = FieldType::LargeInt;
        if ((ft == FieldType::Integer || ft == FieldType::LargeInt) && rs.fraction[i]) ft = FieldType::Float;
        // Values were read in the planned kind; a column whose kind changed is brought in line.
        bool fix = (ft == FieldType::LargeInt && rs.types[i] != FieldType::LargeInt) ||
                   (ft == FieldType::Float && rs.sawInteger[i]);
        // When the final type differs from the one the values were stored under, the stored column
        // is widened in place so every cell reads in the new type.
        if (fix) rs.rows.WidenColumn(i, ft == FieldType::Float);
        // Unquoted names are upper-cased; a name quoted in the text keeps its case.
        std::string name = i < tr.quotedNames.size() && tr.quotedNames[i] ? rs.names[i] : Upper(rs.names[i]);
        auto f = std::unique_ptr<Field>(new Field(this, name, ft, static_cast<int>(i)));
        f->DisplayLabel = name;
        impl_->fields.push_back(std::move(f));
    }
    impl_->rows = std::move(rs.rows);
    impl_->edits.clear();
    // After opening, the first row is current (-1 when there are none). BOF is set, and EOF only
    // for an empty result; AfterScroll fires even then.
    impl_->cur = impl_->rows.empty() ? -1 : 0;
    impl_->bof = true;
    impl_->eof = impl_->rows.empty();
    impl_->editing = false;
    rowsAffected_ = 0;
    active_ = true;
    if (AfterOpen) AfterOpen(*this);
    if (AfterScroll) AfterScroll(*this);
}

// Translates on every call and keeps neither the translation nor a statement, so it leaves what
// Open cached untouched.
void Query::ExecSQL() {
    if (!connection_) throw DatabaseError((Name.empty() ? "" : Name + ": ") + "Consulta sem conexão com o banco de dados");
    ConnectionAccess::Impl& cim = ConnectionAccess::Of(*connection_);
    const std::vector<int> dates = DateBinds();
    TranslationPtr tr = cim.Translate(*connection_, sql_.Text(), &dates);
    std::vector<rtl::Variant> values;
    for (const auto& name : tr->params) {
        Param* p = FindParam(name);
        values.push_back(p ? p->value_ : rtl::Variant::Null());
    }
    // Run may change `values` in place for OUT arguments. It returns the affected row count,
    // narrowed here to int.
    rowsAffected_ = static_cast<int>(cim.Run(*connection_, *tr, values, nullptr));
    // OUT arguments of the block's procedures come back into the parameters.
    for (size_t i = 0; i < tr->params.size(); ++i)
        if (Param* p = FindParam(tr->params[i])) {
            // Only changed values are written back. SetAsVariant also makes the parameter's type
            // follow the returned value.
            if (!(values[i] == p->value_)) p->SetAsVariant(values[i]);
        }
}

void Query::Close() {
    if (!active_) return;
    // Rows and fields are freed, but the translation and statement stay, so reopening the same
    // text with the same date parameters skips both.
    impl_->rows = RowStore();
    impl_->edits.clear();
    impl_->fields.clear();
    impl_->cur = -1;
    impl_->eof = impl_->bof = true;
    impl_->editing = false;
    active_ = false;
    if (AfterClose) AfterClose(*this);
}

namespace {
[[noreturn]] void Inactive(const std::string& name) {
    throw DatabaseError((name.empty() ? "" : name + ": ") + "Operação não permitida em um conjunto de dados fechado");
}
}  // namespace

void Query::First() {
    if (!active_) Inactive(Name);
    // Each move posts a pending edit first, so it is kept in `edits` rather than lost.
    if (impl_->editing) Post();
    impl_->cur = impl_->rows.empty() ? -1 : 0;
    impl_->bof = true;
    impl_->eof = impl_->rows.empty();
    if (AfterScroll) AfterScroll(*this);
}
void Query::Next() {
    if (!active_) Inactive(Name);
    if (impl_->editing) Post();
    // At the last row, Next only sets EOF; the row stays current and AfterScroll does not fire,
    // which ends a while (!Eof()) loop.
    if (impl_->cur + 1 < static_cast<long>(impl_->rows.size())) {
        ++impl_->cur;
        impl_->bof = false;
        if (AfterScroll) AfterScroll(*this);
    } else {
        impl_->eof = true;
    }
}
void Query::Prior() {
    if (!active_) Inactive(Name);
    if (impl_->editing) Post();
    // At the first row, Prior likewise only sets BOF.
    if (impl_->cur > 0) {
        --impl_->cur;
        impl_->eof = false;
        if (AfterScroll) AfterScroll(*this);
    } else {
        impl_->bof = true;
    }
}
void Query::Last() {
    if (!active_) Inactive(Name);
    if (impl_->editing) Post();
    impl_->cur = static_cast<long>(impl_->rows.size()) - 1;
    impl_->eof = true;
    // EOF is set at once, and BOF too when there are zero or one rows. With no rows, cur becomes
    // -1.
    impl_->bof = impl_->rows.size() <= 1;
    if (AfterScroll) AfterScroll(*this);
}
bool Query::Eof() const { return !active_ || impl_->eof; }
bool Query::Bof() const { return !active_ || impl_->bof; }
int Query::RecordCount() const { return active_ ? static_cast<int>(impl_->rows.size()) : 0; }
// RecNo is 1-based, and 0 when closed or empty.
int Query::RecNo() const { return active_ && impl_->cur >= 0 ? static_cast<int>(impl_->cur) + 1 : 0; }
void Query::MoveTo(int recNo) {
    if (!active_) Inactive(Name);
    if (recNo < 1 || recNo > RecordCount()) throw DatabaseError("Registro " + std::to_string(recNo) + " fora dos limites");
    if (impl_->editing) Post();
    // Record numbers are 1-based: MoveTo(3) makes index 2 current, clears EOF and sets BOF only
    // for record 1. The range check runs before Post, so a bad number leaves a pending edit open.
    impl_->cur = recNo - 1;
    impl_->bof = recNo == 1;
    impl_->eof = false;
    if (AfterScroll) AfterScroll(*this);
}

int Query::FieldCount() const { return static_cast<int>(impl_->fields.size()); }
Field& Query::Fields(int i) {
    if (i < 0 || i >= FieldCount()) throw DatabaseError("Índice de campo fora dos limites: " + std::to_string(i));
    return *impl_->fields[static_cast<size_t>(i)];
}
Field* Query::FindField(const std::string& name) {
    // Linear search by rtl::SameName; unlike parameters, fields have no name index.
    for (auto& f : impl_->fields)
        if (rtl::SameName(f->name_, name)) return f.get();
    return nullptr;
}
Field& Query::FieldByName(const std::string& name) {
    if (Field* f = FindField(name)) return *f;
    throw DatabaseError((Name.empty() ? "" : Name + ": ") + "Campo '" + name + "' não encontrado");
}

void Query::Edit() {
    if (!active_) Inactive(Name);
    if (!CachedUpdates) throw DatabaseError((Name.empty() ? "" : Name + ": ") + "Não é possível modificar um conjunto de dados somente leitura");
    if (impl_->cur < 0) throw DatabaseError((Name.empty() ? "" : Name + ": ") + "Não há registro para editar");
    if (impl_->editing) return;
    // Copies the current row, including any earlier cached edit of it; a second Edit while editing
    // keeps the row already being edited.
    impl_->editRow.clear();
    for (int i = 0; i < FieldCount(); ++i) impl_->editRow.push_back(impl_->Value(i));
    impl_->editing = true;
}
void Query::Post() {
    if (!impl_->editing) return;
    // The whole row replaces any earlier edit at that position. The fetched row never changes, so
    // CancelUpdates can restore it.
    impl_->edits[impl_->cur] = std::move(impl_->editRow);
    impl_->editRow.clear();
    impl_->editing = false;
}
// Only the flag drops; the next Edit refills editRow.
void Query::Cancel() { impl_->editing = false; }
void Query::CancelUpdates() {
    impl_->editing = false;
    impl_->edits.clear();
    if (impl_->cur >= static_cast<long>(impl_->rows.size())) impl_->cur = static_cast<long>(impl_->rows.size()) - 1;
}

// ---- Field ----

bool Field::IsNull() const {
    const Query::Impl& q = *owner_->impl_;
    // With no edits anywhere, the cell is checked in the row store directly without building a
    // Variant. Otherwise an Empty value also counts as null.
    if (!q.editing && q.edits.empty() && q.cur >= 0 && static_cast<size_t>(q.cur) < q.rows.size())
        return q.rows.IsNull(static_cast<size_t>(q.cur), static_cast<size_t>(index_));
    return q.Value(index_).IsNullOrEmpty();
}
rtl::Variant Field::AsVariant() const { return owner_->impl_->Value(index_); }
std::string Field::AsString() const {
    const rtl::Variant v = owner_->impl_->Value(index_);
    if (v.IsNullOrEmpty()) return "";
    return v.ToString();
}
int32_t Field::AsInteger() const {
    const rtl::Variant v = owner_->impl_->Value(index_);
    if (v.IsNullOrEmpty()) return 0;
    // Doubles and dates are rounded to nearest, halves away from zero, rather than truncated: 2.5
    // gives 3 and -2.5 gives -3.
    if (v.Type() == rtl::varDouble || v.Type() == rtl::varDate) return static_cast<int32_t>(std::llround(v.RawDouble()));
    return v.ToInt();
}
int64_t Field::AsLargeInt() const {
    const rtl::Variant v = owner_->impl_->Value(index_);
    if (v.IsNullOrEmpty()) return 0;
    if (v.Type() == rtl::varDouble || v.Type() == rtl::varDate) return std::llround(v.RawDouble());
    return v.ToInt64();
}
double Field::AsFloat() const {
    const rtl::Variant v = owner_->impl_->Value(index_);
    if (v.IsNullOrEmpty()) return 0;
    if (v.Type() == rtl::varDate) return v.RawDouble();
    return v.ToDouble();
}
rtl::TDateTime Field::AsDateTime() const {
    const rtl::Variant v = owner_->impl_->Value(index_);
    if (v.IsNullOrEmpty()) return 0;
    // Integers are taken as whole day numbers, and doubles or dates as day numbers with a time
    // fraction; only other kinds go through ToDate.
    if (v.Type() == rtl::varInt64 || v.Type() == rtl::varInteger) return static_cast<double>(v.RawInt());
    if (v.Type() == rtl::varDouble || v.Type() == rtl::varDate) return v.RawDouble();
    return v.ToDate();
}
bool Field::AsBoolean() const {
    const rtl::Variant v = owner_->impl_->Value(index_);
    if (v.IsNullOrEmpty()) return false;
    return v.ToBool();
}
std::string Field::AsBlob() const {
    const rtl::Variant v = owner_->impl_->Value(index_);
    if (v.IsNullOrEmpty()) return "";
    // A string value's bytes are returned as they are; other kinds are converted by ToString.
    return v.IsString() ? v.RawString() : v.ToString();
}
void Field::AppendDisplayText(std::string& out) const {
    std::string_view v;
    // With no DisplayFormat and an unedited text cell, the text is appended straight from the row
    // store, without a Variant or string copy.
    if (DisplayFormat.empty() && owner_->impl_->TextView(index_, v)) out.append(v);
    else out += DisplayText();
}

std::string Field::DisplayText() const {
    // DisplayFormat applies only to numbers (FormatFloat) and dates (FormatDateTime). Nulls and
    // other types show AsString, so a null shows "" whatever the format.
    if (DisplayFormat.empty() || IsNull()) return AsString();
    switch (type_) {
        case FieldType::Float: case FieldType::Currency: case FieldType::Integer: case FieldType::LargeInt:
            return rtl::FormatFloat(DisplayFormat, AsFloat());
        case FieldType::Date: return rtl::FormatDateTime(DisplayFormat, AsDateTime());
        default: return AsString();
    }
}

void Field::SetValue(const rtl::Variant& v) {
    Query::Impl& q = *owner_->impl_;
    if (!owner_->CachedUpdates || !owner_->active_)
        throw DatabaseError("Não é possível modificar um conjunto de dados somente leitura");
    // Setting a field starts an edit of the current row when none is open; Edit throws when there
    // is no current row. Post or any move keeps the change.
    if (!q.editing) owner_->Edit();
    q.editRow[static_cast<size_t>(index_)] = v;
}

}  // namespace db
