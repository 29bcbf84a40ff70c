// The data pipeline a report reads its records through: random access to the current dataset's
// rows and their fields by name. QueryPipeline adapts a db::Query; the engine knows only this.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/field_type.h"
#include "platform/rtl/variant.h"

namespace db {
class Query;
class Field;
}

namespace report {

class Pipeline {
public:
    virtual ~Pipeline() = default;
    // Makes the data ready for a pass; reopen=true for a later pass of the same run.
    virtual void Open(bool reopen) = 0;
    virtual bool Active() const = 0;
    virtual int RecordCount() const = 0;
    virtual int RecNo() const = 0;           // 1-based, 0 without rows
    virtual void MoveTo(int recNo) = 0;
    virtual bool HasField(const std::string& name) const = 0;
    virtual db::FieldType TypeOf(const std::string& name) const = 0;
    virtual rtl::Variant Value(const std::string& name) const = 0;  // Null when absent
    virtual std::string Text(const std::string& name) const = 0;    // the field's display text
    virtual std::string Blob(const std::string& name) const = 0;
    // The database user of the connection behind the data ("" when unknown).
    virtual std::string UserName() const { return {}; }

    // A field read on every record: Slot(name) once, then the reads by slot skip the search by
    // name. A slot stays valid for the pipeline's life and reads as the name would, whatever
    // columns a later open brings.
    virtual int Slot(const std::string& name) const {
        for (size_t i = 0; i < slotNames_.size(); ++i)
            if (slotNames_[i] == name) return static_cast<int>(i);
        slotNames_.push_back(name);
        return static_cast<int>(slotNames_.size() - 1);
    }
    virtual rtl::Variant ValueAt(int slot) const { return Value(slotNames_[static_cast<size_t>(slot)]); }
    virtual std::string TextAt(int slot) const { return Text(slotNames_[static_cast<size_t>(slot)]); }
    // TextAt appended to `out`.
    virtual void AppendTextAt(int slot, std::string& out) const { out += TextAt(slot); }

private:
    mutable std::vector<std::string> slotNames_;
};

// A pipeline over a db::Query that the caller keeps (the form's Q_ components).
class QueryPipeline : public Pipeline {
public:
    explicit QueryPipeline(db::Query& q) : query_(q) {}
    void Open(bool reopen) override;
    bool Active() const override;
    int RecordCount() const override;
    int RecNo() const override;
    void MoveTo(int recNo) override;
    bool HasField(const std::string& name) const override;
    db::FieldType TypeOf(const std::string& name) const override;
    rtl::Variant Value(const std::string& name) const override;
    std::string Text(const std::string& name) const override;
    std::string Blob(const std::string& name) const override;
    std::string UserName() const override;
    int Slot(const std::string& name) const override;
    rtl::Variant ValueAt(int slot) const override;
    std::string TextAt(int slot) const override;
    void AppendTextAt(int slot, std::string& out) const override;
    db::Query& Query() { return query_; }

private:
    db::Field* Find(const std::string& name) const;
    db::Field* FindSlot(int slot) const;
    db::Query& query_;
    mutable std::unordered_map<std::string, int> index_;  // field positions by the names asked for
    // Each slot's name, and where it was found last under which spelling; -1 until found.
    struct SlotField {
        std::string name;
        int index = -1;
        std::string found;
    };
    mutable std::vector<SlotField> slots_;
};

// A run of another pipeline's records (first..first+count-1) shown as records 1..count: one open
// query read piece by piece, as a group footer reads its day's rows of a whole period's query.
class RangePipeline : public Pipeline {
public:
    explicit RangePipeline(Pipeline& inner) : inner_(inner) {}
    void SetRange(int first, int count) {
        first_ = first;
        count_ = count > 0 ? count : 0;
        if (count_) inner_.MoveTo(first_);
    }
    void Open(bool reopen) override {
        inner_.Open(reopen);
        if (count_) inner_.MoveTo(first_);
    }
    bool Active() const override { return inner_.Active(); }
    int RecordCount() const override { return count_; }
    int RecNo() const override { return count_ ? inner_.RecNo() - first_ + 1 : 0; }
    void MoveTo(int recNo) override {
        if (count_) inner_.MoveTo(first_ + std::clamp(recNo, 1, count_) - 1);
    }
    bool HasField(const std::string& name) const override { return inner_.HasField(name); }
    db::FieldType TypeOf(const std::string& name) const override { return inner_.TypeOf(name); }
    rtl::Variant Value(const std::string& name) const override {
        return count_ ? inner_.Value(name) : rtl::Variant::Null();
    }
    std::string Text(const std::string& name) const override { return count_ ? inner_.Text(name) : std::string(); }
    std::string Blob(const std::string& name) const override { return count_ ? inner_.Blob(name) : std::string(); }
    std::string UserName() const override { return inner_.UserName(); }
    int Slot(const std::string& name) const override { return inner_.Slot(name); }
    rtl::Variant ValueAt(int slot) const override { return count_ ? inner_.ValueAt(slot) : rtl::Variant::Null(); }
    std::string TextAt(int slot) const override { return count_ ? inner_.TextAt(slot) : std::string(); }

private:
    Pipeline& inner_;
    int first_ = 1, count_ = 0;
};

}  // namespace report
