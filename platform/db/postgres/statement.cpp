// Statements on the server: sent with their binds as parameters, their rows read one at a time
// (a year of rows never waits whole in the client), the values in the embedded engine's kinds.
#include "platform/db/postgres/statement.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/db/errors.h"
#include "platform/db/oracle/nls.h"
#include "platform/db/postgres/engine.h"
#include "platform/db/postgres/values.h"

namespace db::postgres {

PostgresStatement::PostgresStatement(PostgresEngine& engine, std::string name, pg_result* description, bool readOnly, bool updates)
    : engine_(engine), engineAlive_(engine.alive_), name_(std::move(name)), description_(description), readOnly_(readOnly), updates_(updates) {
    columns_ = PQnfields(description_);
    types_.resize(static_cast<size_t>(columns_));
    for (int i = 0; i < columns_; ++i) types_[static_cast<size_t>(i)] = PQftype(description_, i);
    params_.resize(static_cast<size_t>(PQnparams(description_)));
    for (int i = 0; i < PQnparams(description_); ++i) paramTypes_.push_back(PQparamtype(description_, i));
    text_.resize(static_cast<size_t>(columns_));
}

PostgresStatement::~PostgresStatement() {
    if (engineAlive_.expired()) {
        PQclear(row_);
        for (pg_result* r : drained_) PQclear(r);
        PQclear(description_);
        return;
    }
    try {
        Reset();
    } catch (...) {
        // a session lost meanwhile has no statement left to drop
    }
    for (pg_result* r : drained_) PQclear(r);
    PQclear(description_);
    engine_.Forget(name_);
}

std::optional<std::string>& PostgresStatement::Param(int pos) {
    if (pos < 1 || static_cast<size_t>(pos) > params_.size())
        throw DatabaseError("ORA-01006: a variável de ligação não existe (posição " + std::to_string(pos) + " de " +
                                std::to_string(params_.size()) + ")",
                            1006);
    return params_[static_cast<size_t>(pos) - 1];
}

namespace {

bool IsDecimalType(unsigned type) {
    return type == kNumeric || type == kFloat4 || type == kFloat8;
}

// A text as a number by the ERP's decimal comma, in the server's form; one that is none ("1.5",
// "NaN") is ORA-01722, as Oracle reads it.
bool DecimalCommaNumber(const std::string& s, std::string& out) {
    double ignored = 0;
    if (!oracle::ParseNumber(s, oracle::NlsSettings{}, ignored)) throw DatabaseError("ORA-01722: número inválido", 1722);
    out = s;
    for (char& c : out)
        if (c == ',') c = '.';
    return true;
}

}  // namespace

void PostgresStatement::Bind(int pos, const rtl::Variant& v) {
    auto& p = Param(pos);
    switch (v.Type()) {
        case rtl::varEmpty:
        case rtl::varNull: p.reset(); break;
        case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
        case rtl::varWord: case rtl::varLongWord: case rtl::varInt64: p = std::to_string(v.RawInt()); break;
        case rtl::varBoolean: p = v.RawInt() ? "1" : "0"; break;
        case rtl::varSingle: case rtl::varDouble: p = FloatText(v.RawDouble()); break;
        case rtl::varDate:
            // a date the text reads as text is its NLS text, as Oracle converts it (TO_DATE(:d))
            if (IsTextType(paramTypes_[static_cast<size_t>(pos) - 1])) p = oracle::FormatDate(v.RawDouble(), "DD/MM/YYYY HH24:MI:SS");
            else BindFloat(pos, DateToEngine(v.RawDouble()));
            break;
        case rtl::varCurrency: p = FloatText(v.ToDouble()); break;
        default: {
            // Oracle reads an empty text as NULL.
            const std::string& s = v.RawString();
            // a text bound where the server reads a date converts by the NLS date format, as in Oracle
            rtl::TDateTime day = 0;
            std::string number;
            if (s.empty()) p.reset();
            // a text bound where the server reads bytes (a picture kept in a BLOB) is those bytes
            else if (paramTypes_[static_cast<size_t>(pos) - 1] == kBytea) p = EncodeBytea(s);
            else if (IsDateType(paramTypes_[static_cast<size_t>(pos) - 1]) && oracle::ParseDate(s, "DD/MM/YYYY HH24:MI:SS", day))
                BindFloat(pos, DateToEngine(day));
            // ... and where it reads a number, by the NLS decimal comma ("7,25")
            else if (IsDecimalType(paramTypes_[static_cast<size_t>(pos) - 1]) && DecimalCommaNumber(s, number)) p = number;
            else p = s;
        }
    }
}

void PostgresStatement::BindBlob(int pos, const std::string& bytes) { Param(pos) = EncodeBytea(bytes); }
// A number bound where the server reads a date is the layer's day number: written as a timestamp.
void PostgresStatement::BindFloat(int pos, double v) {
    auto& p = Param(pos);
    p = IsDateType(paramTypes_[static_cast<size_t>(pos) - 1]) ? DayNumberText(v) : FloatText(v);
}
void PostgresStatement::BindInt(int pos, int64_t v) {
    auto& p = Param(pos);
    p = IsDateType(paramTypes_[static_cast<size_t>(pos) - 1]) ? DayNumberText(static_cast<double>(v))
                                                                          : std::to_string(v);
}

void PostgresStatement::ClearBindings() {
    for (auto& p : params_) p.reset();
}

pg_result* PostgresStatement::NextResult() {
    if (!drained_.empty()) {
        pg_result* r = drained_.front();
        drained_.pop_front();
        return r;
    }
    if (engine_.streaming_ != this) return nullptr;
    pg_result* r = PQgetResult(engine_.conn_);
    if (!r) engine_.streaming_ = nullptr;
    return r;
}

void PostgresStatement::Drain() {
    while (pg_result* r = PQgetResult(engine_.conn_)) drained_.push_back(r);
    if (engine_.streaming_ == this) engine_.streaming_ = nullptr;
}

void PostgresStatement::Finish() {
    while (pg_result* r = NextResult()) PQclear(r);
    if (engine_.streaming_ == this) engine_.streaming_ = nullptr;
    running_ = false;
}

bool PostgresStatement::Step() {
    PQclear(row_);
    row_ = nullptr;
    if (!running_) {
        engine_.BeforeStatement(true);
        std::vector<const char*> values(params_.size());
        for (size_t i = 0; i < params_.size(); ++i) values[i] = params_[i] ? params_[i]->c_str() : nullptr;
        if (!PQsendQueryPrepared(engine_.conn_, name_.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0))
            engine_.Fail(nullptr);
        engine_.savepointFresh_ = false;
        ++engine_.statements_;
        running_ = true;
        engine_.streaming_ = this;
        if (columns_ > 0) PQsetSingleRowMode(engine_.conn_);
    }
    pg_result* r = NextResult();
    if (!r) {
        running_ = false;
        return false;
    }
    switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
            row_ = r;
            return true;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            engine_.AfterStatement(r);
            PQclear(r);
            Finish();
            return false;
        default:
            Finish();
            try {
                engine_.Fail(r);
            } catch (const DatabaseError& e) {
                if (e.Code() == 1400 && updates_) throw NullUpdateError(e);
                throw;
            }
    }
}

void PostgresStatement::Reset() {
    PQclear(row_);
    row_ = nullptr;
    if (!running_) return;
    // A read given up halfway (a cancelled report) stops on the server rather than sending the
    // rest of a year of rows to be thrown away; a cancel that comes after the end does nothing.
    if (readOnly_ && engine_.streaming_ == this) {
        if (PGcancel* cancel = PQgetCancel(engine_.conn_)) {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }
    }
    Finish();
    engine_.AfterCancel();
}

std::string PostgresStatement::ColumnName(int col) const {
    const char* n = PQfname(description_, col);
    return n ? n : "";
}

std::string PostgresStatement::ColumnDeclType(int col) const {
    // only a table's own column has a declared type, as in the embedded engine
    if (PQftable(description_, col) == InvalidOid) return "";
    return TypeName(PQftype(description_, col), PQfmod(description_, col));
}

StorageKind PostgresStatement::ColumnKind(int col) const { return Read(col).kind; }

std::string_view PostgresStatement::ColumnView(int col) const {
    const Value v = Read(col);
    if (v.kind == StorageKind::Text || v.kind == StorageKind::Blob) return v.s;
    if (v.IsNull()) return {};
    std::string& t = text_[static_cast<size_t>(col)];
    t = v.AsText();
    return t;
}

void PostgresStatement::RowValues(Value* out, int count) const {
    if (!row_) count = 0;
    for (int i = 0; i < count && i < columns_; ++i) out[i] = ReadCell(i);
    for (int i = std::min(count, columns_); i < count; ++i) out[i] = Value();
}

Value PostgresStatement::Read(int col) const {
    if (!row_ || col < 0 || col >= columns_) return Value();
    return ReadCell(col);
}

Value PostgresStatement::ReadCell(int col) const {
    if (PQgetisnull(row_, 0, col)) return Value();
    const char* p = PQgetvalue(row_, 0, col);
    const std::string_view text(p, static_cast<size_t>(PQgetlength(row_, 0, col)));
    switch (types_[static_cast<size_t>(col)]) {
        case kBool: return Value::Int(p[0] == 't' ? 1 : 0);
        case kInt2: case kInt4: case kInt8: case kOid: {
            int64_t v = 0;
            if (std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc()) v = std::strtoll(p, nullptr, 10);
            return Value::Int(v);
        }
        case kFloat4: case kFloat8: return Value::Float(ParseDouble(text));
        case kNumeric: {
            // a whole NUMBER reads back as an integer, as the embedded engine stores it
            int64_t whole = 0;
            double number = 0;
            if (ParseNumeric(text, whole, number)) return Value::Int(whole);
            // the server's numeric holds what no NUMBER of the layer does (1e600, Infinity)
            if (!std::isfinite(number)) throw DatabaseError("ORA-01426: estouro numérico", 1426);
            return Value::Float(number);
        }
        case kDate: case kTimestamp: case kTimestampTz: {
            double day = 0;
            if (ParseDayNumber(text, day)) return Value::Float(day);
            return Value::Text(text);
        }
        case kBytea: {
            // decoded into the column's own buffer, which keeps its room from row to row
            std::string& t = text_[static_cast<size_t>(col)];
            DecodeByteaInto(text, t);
            return Value::Blob(t);
        }
        default: return Value::Text(text);
    }
}

}  // namespace db::postgres
