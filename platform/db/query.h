// db::Query: a query object in the style the forms use: SQL text as lines, named parameters,
// Open/ExecSQL, navigation over the fetched rows, fields by name, and cached updates (rows edited
// in memory and never written back).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/field_type.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"

namespace db {

class Connection;
class Query;

// The SQL text as a list of lines; Text() joins them with line breaks.
class SqlLines {
public:
    void Clear();
    void Add(const std::string& line);
    void SetText(const std::string& text);  // replaces all lines
    std::string Text() const;
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
    SqlLines& operator=(const std::string& text) { SetText(text); return *this; }

private:
    friend class Query;
    std::vector<std::string> lines_;
    std::function<void()> onChange_;
};

class Param {
public:
    const std::string& Name() const { return name_; }
    FieldType DataType() const { return type_; }
    void SetAsString(const std::string& v);
    void SetAsInteger(int32_t v);
    void SetAsFloat(double v);
    void SetAsCurrency(double v);
    void SetAsDateTime(rtl::TDateTime v);
    void SetAsBoolean(bool v);
    void SetAsVariant(const rtl::Variant& v);  // the type follows the variant's kind
    void Clear();                              // NULL
    bool IsNull() const { return value_.IsNullOrEmpty(); }
    const rtl::Variant& Value() const { return value_; }

private:
    friend class Query;
    explicit Param(std::string name) : name_(std::move(name)) {}
    std::string name_;
    FieldType type_ = FieldType::Unknown;
    rtl::Variant value_ = rtl::Variant::Null();
};

class Field {
public:
    const std::string& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    int Index() const { return index_; }
    // What a grid or a report shows as the column's title (defaults to the field name).
    std::string DisplayLabel;
    int DisplayWidth = 0;
    bool Visible = true;
    std::string DisplayFormat;  // FormatFloat / FormatDateTime mask, empty for the default

    bool IsNull() const;
    rtl::Variant AsVariant() const;
    std::string AsString() const;  // Null reads as ""; dates as dd/mm/yyyy[ hh:nn:ss]
    int32_t AsInteger() const;     // Null reads as 0
    int64_t AsLargeInt() const;
    double AsFloat() const;        // Null reads as 0
    rtl::TDateTime AsDateTime() const;
    bool AsBoolean() const;
    std::string AsBlob() const;    // raw bytes
    // The text a grid shows: DisplayFormat applied where set.
    std::string DisplayText() const;
    // DisplayText appended to `out` (a stored text without a display format is copied once).
    void AppendDisplayText(std::string& out) const;

    // Writes the current row's value (cached updates only; raises otherwise).
    void SetValue(const rtl::Variant& v);

private:
    friend class Query;
    Field(Query* owner, std::string name, FieldType type, int index)
        : owner_(owner), name_(std::move(name)), type_(type), index_(index) {}
    Query* owner_;
    std::string name_;
    FieldType type_;
    int index_;
};

class Query {
public:
    explicit Query(Connection* connection = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void SetConnection(Connection* connection);
    Connection* GetConnection() const { return connection_; }
    std::string Name;           // component name, used in error texts
    std::string DatabaseName;   // "Data_Base" in the forms; resolved by the frame

    SqlLines& SQL() { return sql_; }
    const SqlLines& SQL() const { return sql_; }

    // Parameters of the current text, in order of first appearance.
    Param& ParamByName(const std::string& name);  // DatabaseError naming the parameter when absent
    Param* FindParam(const std::string& name);    // nullptr when absent
    int ParamCount();
    Param& Params(int i);

    void Open();     // runs the text and fetches its rows; Active becomes true
    void ExecSQL();  // runs a statement that returns no rows
    void Close();
    bool Active() const { return active_; }
    int RowsAffected() const { return rowsAffected_; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const;  // 1-based; 0 when there is no row
    void MoveTo(int recNo);
    bool IsEmpty() const { return RecordCount() == 0; }

    int FieldCount() const;
    Field& Fields(int i);
    Field& FieldByName(const std::string& name);  // case-insensitive; DatabaseError when absent
    Field* FindField(const std::string& name);

    // Cached updates: edits change the fetched rows in memory only.
    bool CachedUpdates = false;
    void Edit();
    void Post();
    void Cancel();
    void CancelUpdates();  // restores the rows as fetched

    // Events, as the forms hook them.
    std::function<void(Query&)> BeforeOpen;
    std::function<void(Query&)> AfterOpen;
    std::function<void(Query&)> AfterScroll;
    std::function<void(Query&)> AfterClose;

private:
    std::vector<int> DateBinds() const;
    friend class Field;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Connection* connection_ = nullptr;
    SqlLines sql_;
    bool active_ = false;
    int rowsAffected_ = 0;
};

}  // namespace db
