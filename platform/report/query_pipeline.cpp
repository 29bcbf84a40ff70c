// QueryPipeline: the engine's pipeline over a db::Query the form owns.
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/pipeline.h"
#include "platform/report/report.h"

namespace report {

void QueryPipeline::Open(bool reopen) {
    if (!query_.Active()) {
        query_.Open();
    } else if (reopen) {
        query_.Close();
        query_.Open();
    }
    if (query_.Active() && query_.RecordCount() > 0) query_.First();
}

bool QueryPipeline::Active() const { return query_.Active(); }
int QueryPipeline::RecordCount() const { return query_.Active() ? query_.RecordCount() : 0; }
int QueryPipeline::RecNo() const { return query_.Active() ? query_.RecNo() : 0; }
void QueryPipeline::MoveTo(int recNo) {
    if (query_.Active() && recNo != query_.RecNo()) query_.MoveTo(recNo);
}

bool QueryPipeline::HasField(const std::string& name) const {
    return query_.Active() && const_cast<db::Query&>(query_).FindField(name) != nullptr;
}

db::FieldType QueryPipeline::TypeOf(const std::string& name) const {
    db::Field* f = query_.Active() ? const_cast<db::Query&>(query_).FindField(name) : nullptr;
    return f ? f->DataType() : db::FieldType::Unknown;
}

rtl::Variant QueryPipeline::Value(const std::string& name) const {
    db::Field* f = query_.Active() && !query_.IsEmpty() ? const_cast<db::Query&>(query_).FindField(name) : nullptr;
    return f ? f->AsVariant() : rtl::Variant::Null();
}

std::string QueryPipeline::Text(const std::string& name) const {
    db::Field* f = query_.Active() && !query_.IsEmpty() ? const_cast<db::Query&>(query_).FindField(name) : nullptr;
    return f ? f->DisplayText() : std::string();
}

std::string QueryPipeline::Blob(const std::string& name) const {
    db::Field* f = query_.Active() && !query_.IsEmpty() ? const_cast<db::Query&>(query_).FindField(name) : nullptr;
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
