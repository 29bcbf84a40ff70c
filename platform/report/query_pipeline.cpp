// QueryPipeline: the engine's pipeline over a db::Query the form owns.
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/pipeline.h"
#include "platform/report/report.h"

namespace report {

void QueryPipeline::Open(bool /*reopen*/) {
    // A later pass of the same run reads the rows the first pass read: the query holds them, and
    // running it again would cost a second execution and could page differently from the first.
    if (!query_.Active()) query_.Open();
    if (query_.Active() && query_.RecordCount() > 0) query_.First();
}

bool QueryPipeline::Active() const { return query_.Active(); }
int QueryPipeline::RecordCount() const { return query_.Active() ? query_.RecordCount() : 0; }
int QueryPipeline::RecNo() const { return query_.Active() ? query_.RecNo() : 0; }
void QueryPipeline::MoveTo(int recNo) {
    if (query_.Active() && recNo != query_.RecNo()) query_.MoveTo(recNo);
}

namespace {
bool SameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}
}  // namespace

// Looking a field up by name on every cell is the listing's hot path: remember where each name
// was found and check the guess, so a re-opened query with other columns is still read right.
db::Field* QueryPipeline::Find(const std::string& name) const {
    if (!query_.Active()) return nullptr;
    db::Query& q = const_cast<db::Query&>(query_);
    auto it = index_.find(name);
    if (it != index_.end() && it->second >= 0 && it->second < q.FieldCount()) {
        db::Field& f = q.Fields(it->second);
        if (SameAscii(f.FieldName(), name)) return &f;
    }
    db::Field* f = q.FindField(name);
    index_[name] = f ? f->Index() : -1;
    return f;
}

int QueryPipeline::Slot(const std::string& name) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return static_cast<int>(i);
    slots_.push_back({name, -1, {}});
    return static_cast<int>(slots_.size() - 1);
}

// The field where the slot's name was found last, if it still has the name it had then (the same
// query re-opened keeps its columns); else found afresh by name.
db::Field* QueryPipeline::FindSlot(int slot) const {
    if (!query_.Active() || query_.IsEmpty()) return nullptr;
    SlotField& s = slots_[static_cast<size_t>(slot)];
    db::Query& q = const_cast<db::Query&>(query_);
    if (s.index >= 0 && s.index < q.FieldCount()) {
        db::Field& f = q.Fields(s.index);
        if (f.FieldName() == s.found) return &f;
    }
    db::Field* f = q.FindField(s.name);
    s.index = f ? f->Index() : -1;
    s.found = f ? f->FieldName() : std::string();
    return f;
}

rtl::Variant QueryPipeline::ValueAt(int slot) const {
    db::Field* f = FindSlot(slot);
    return f ? f->AsVariant() : rtl::Variant::Null();
}

std::string QueryPipeline::TextAt(int slot) const {
    db::Field* f = FindSlot(slot);
    return f ? f->DisplayText() : std::string();
}

void QueryPipeline::AppendTextAt(int slot, std::string& out) const {
    if (db::Field* f = FindSlot(slot)) f->AppendDisplayText(out);
}

bool QueryPipeline::HasField(const std::string& name) const {
    return Find(name) != nullptr;
}

db::FieldType QueryPipeline::TypeOf(const std::string& name) const {
    db::Field* f = Find(name);
    return f ? f->DataType() : db::FieldType::Unknown;
}

rtl::Variant QueryPipeline::Value(const std::string& name) const {
    db::Field* f = query_.Active() && !query_.IsEmpty() ? Find(name) : nullptr;
    return f ? f->AsVariant() : rtl::Variant::Null();
}

std::string QueryPipeline::Text(const std::string& name) const {
    db::Field* f = query_.Active() && !query_.IsEmpty() ? Find(name) : nullptr;
    return f ? f->DisplayText() : std::string();
}

std::string QueryPipeline::Blob(const std::string& name) const {
    db::Field* f = query_.Active() && !query_.IsEmpty() ? Find(name) : nullptr;
    return f && !f->IsNull() ? f->AsBlob() : std::string();
}

// Kept beside QueryPipeline so programs without queries do not link the query layer.
void Report::BindQuery(const std::string& pname, db::Query& q) {
    owned_.push_back(std::make_unique<QueryPipeline>(q));
    pipelines_[pname] = owned_.back().get();
}

std::string QueryPipeline::UserName() const {
    db::Connection* c = query_.GetConnection();
    return c ? c->User() : std::string();
}

}  // namespace report
