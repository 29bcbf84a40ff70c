// One connection per library under the name "Data_Base", also installed as the resolver of the
// queries that forms declare in their data.
#include "frame/data/database.h"

#include "platform/ui/grid.h"

namespace frame {

namespace {
db::Connection*& Bound() {
    static db::Connection* c = nullptr;
    return c;
}
}  // namespace

void SetDatabaseConnection(db::Connection* connection) {
    Bound() = connection;
    ui::SetDatabaseResolver(&ResolveDatabase);
}

db::Connection* ResolveDatabase(const std::string& name) {
    return ui::SameName(name, "Data_Base") ? Bound() : nullptr;
}

}  // namespace frame
