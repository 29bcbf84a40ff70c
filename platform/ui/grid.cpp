// Queries as form components, data sources and the data grid.
#include "platform/ui/grid.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "platform/db/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/render.h"
#include "platform/ui/services.h"
#include "platform/rtl/utf8.h"

namespace ui {

namespace {
// Empty until SetDatabaseResolver is called.
DatabaseResolver& Resolver() {
    static DatabaseResolver r;
    return r;
}
}  // namespace

void SetDatabaseResolver(DatabaseResolver resolver) { Resolver() = std::move(resolver); }

// nullptr when no resolver was set; otherwise whatever the resolver returns for the name.
db::Connection* ResolveDatabase(const std::string& name) {
    return Resolver() ? Resolver()(name) : nullptr;
}

// A query that already holds a connection keeps it; otherwise the database is looked up by name at
// first open or exec, so a resolver set after the form data was loaded still serves.
void QueryComponent::Connect() {
    if (query_.GetConnection()) return;
    db::Connection* c = ResolveDatabase(query_.DatabaseName);
    // No database of that name: throws a database error naming it, and the query stays
    // unconnected.
    if (!c) throw db::DatabaseError("Banco de dados não encontrado: " + query_.DatabaseName);
    query_.SetConnection(c);
}

void QueryComponent::Open() {
    Connect();
    query_.Open();
}

void QueryComponent::ExecSQL() {
    Connect();
    query_.ExecSQL();
}

// LoadFormData sets Name directly, not through SetProperty, so after any of the four names handled
// here the query's own name is copied from the component's Name; names handed to the base return
// before that copy.
bool QueryComponent::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "DatabaseName")) query_.DatabaseName = value;
    else if (SameName(name, "SQL")) query_.SQL().SetText(value);
    else if (SameName(name, "CachedUpdates")) query_.CachedUpdates = ParseBool(value);
    else if (SameName(name, "Name")) { Name = value; query_.Name = value; }
    else return Component::SetProperty(name, value);
    query_.Name = Name;
    return true;
}

// Each list item becomes one line of the SQL, replacing the previous text.
bool QueryComponent::SetListProperty(const std::string& name, const std::vector<std::string>& values) {
    if (!SameName(name, "SQL")) return Component::SetListProperty(name, values);
    query_.SQL().Clear();
    for (auto& l : values) query_.SQL().Add(l);
    query_.Name = Name;
    return true;
}

// Only the name is kept here; ResolveReferences turns it into the query once all components exist.
bool DataSource::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "DataSet")) { dataSetName_ = value; return true; }
    return Component::SetProperty(name, value);
}

// Throws when no query of that name exists; clearing the name afterwards makes later resolutions
// keep DataSet unless new data names it again.
void DataSource::ResolveReferences(Component& root) {
    if (dataSetName_.empty()) return;
    DataSet = root.Find<QueryComponent>(dataSetName_);
    if (!DataSet) throw std::invalid_argument("consulta não encontrada: " + dataSetName_);
    dataSetName_.clear();
}

// nullptr when the column has no grid, the grid has no open query, or the query has no field of
// that name.
db::Field* GridColumn::Field() const {
    db::Query* q = Grid ? Grid->Query() : nullptr;
    return q ? q->FindField(FieldName) : nullptr;
}

bool GridColumn::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "FieldName")) FieldName = value;
    else if (SameName(name, "Title") || SameName(name, "Caption")) Title = value;
    else if (SameName(name, "Width")) Width = std::stoi(value);
    else if (SameName(name, "Visible")) Visible = ParseBool(value);
    else if (SameName(name, "ReadOnly")) ReadOnly = ParseBool(value);
    else if (SameName(name, "CheckBox")) CheckBox = ParseBool(value);
    else if (SameName(name, "CheckedValue")) CheckedValue = value;
    else if (SameName(name, "UncheckedValue")) UncheckedValue = value;
    else return Component::SetProperty(name, value);
    return true;
}

DBGrid::DBGrid(Component* owner) : Control(owner) {
    TabStop = true;
    Color = color::Window;
    Width = 320;
    Height = 120;
}

// nullptr unless the data source, its query and an active query all exist, so a closed query makes
// the grid behave as empty.
db::Query* DBGrid::Query() const {
    if (!DataSource || !DataSource->DataSet) return nullptr;
    db::Query& q = DataSource->DataSet->Query();
    return q.Active() ? &q : nullptr;
}

// Columns from the form data win. With none, one column per field is built and cached, and rebuilt
// only when the field names differ in count or order; the built columns have no owner, live in
// autoColumns_, and are freed by the next rebuild. Visible is refreshed on every call from the
// field, and a column whose field is gone stays visible.
std::vector<GridColumn*> DBGrid::Columns() const {
    if (!columns_.empty()) return columns_;
    // The cache of built columns is filled from a const method, hence the cast.
    auto* self = const_cast<DBGrid*>(this);
    db::Query* q = Query();
    int n = q ? q->FieldCount() : 0;
    // With no open query n is 0, so a cache left from an earlier query is cleared.
    bool same = static_cast<int>(autoColumns_.size()) == n;
    for (int i = 0; same && i < n; ++i) same = autoColumns_[static_cast<size_t>(i)]->FieldName == q->Fields(i).FieldName();
    if (!same) {
        self->autoColumns_.clear();
        for (int i = 0; i < n; ++i) {
            auto c = std::make_unique<GridColumn>(nullptr);
            c->FieldName = q->Fields(i).FieldName();
            c->Title = q->Fields(i).DisplayLabel.empty() ? c->FieldName : q->Fields(i).DisplayLabel;
            c->Grid = self;
            self->autoColumns_.push_back(std::move(c));
        }
    }
    std::vector<GridColumn*> out;
    for (auto& c : autoColumns_) {
        db::Field* f = q ? q->FindField(c->FieldName) : nullptr;
        c->Visible = !f || f->Visible;
        out.push_back(c.get());
    }
    return out;
}

void DBGrid::AddColumn(GridColumn* c) {
    c->Grid = this;
    columns_.push_back(c);
}

// Clamps to the columns that exist: with 5 columns, 7 becomes 4 and -1 becomes 0; with none the
// index is 0.
void DBGrid::SetSelectedIndex(int i) {
    int n = static_cast<int>(Columns().size());
    selected_ = n == 0 ? 0 : std::clamp(i, 0, n - 1);
}

// nullptr when the index lies beyond the current columns, for example after the fields shrank.
GridColumn* DBGrid::SelectedColumn() const {
    auto cols = Columns();
    return selected_ < static_cast<int>(cols.size()) ? cols[static_cast<size_t>(selected_)] : nullptr;
}

int DBGrid::Row() const {
    db::Query* q = Query();
    return q ? q->RecNo() : 0;
}

// Clamps into the records: with 10 records, 0 moves to 1 and 15 to 10; does nothing without an
// open query or records.
void DBGrid::SetRow(int recNo) {
    db::Query* q = Query();
    if (!q || q->RecordCount() == 0) return;
    q->MoveTo(std::clamp(recNo, 1, q->RecordCount()));
}

// Moves the cursor to the record to read its field, and moves it back only when it stood on a
// record (saved > 0).
std::string DBGrid::CellText(int recNo, int column) const {
    db::Query* q = Query();
    auto cols = Columns();
    if (!q || column < 0 || column >= static_cast<int>(cols.size())) return "";
    int saved = q->RecNo();
    q->MoveTo(recNo);
    db::Field* f = q->FindField(cols[static_cast<size_t>(column)]->FieldName);
    std::string s = f ? f->DisplayText() : "";
    if (saved > 0) q->MoveTo(saved);
    return s;
}

// Counts the records whose FooterField is present and not null, walking the cursor over all of
// them and restoring it as CellText does; the text is FooterFormat up to its first comma followed
// by the grouped count.
std::string DBGrid::FooterText() const {
    if (FooterField.empty()) return "";
    db::Query* q = Query();
    long count = 0;
    if (q) {
        int saved = q->RecNo();
        for (int r = 1; r <= q->RecordCount(); ++r) {
            q->MoveTo(r);
            if (db::Field* f = q->FindField(FooterField); f && !f->IsNull()) ++count;
        }
        if (saved > 0) q->MoveTo(saved);
    }
    std::string digits = std::to_string(count), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Puts a dot before each group of three digits counted from the right: "12345" gets one
        // before index 2, giving "12.345".
        if (i && (digits.size() - i) % 3 == 0) grouped += '.';
        grouped += digits[i];
    }
    auto comma = FooterFormat.find(',');
    return (comma == std::string::npos ? FooterFormat : FooterFormat.substr(0, comma)) + grouped;
}

// Beeps with no selected column, no open query, a column that is no check box or is read-only, or
// no records. Otherwise a value equal to CheckedValue becomes UncheckedValue and any other value
// becomes CheckedValue, posted at once.
void DBGrid::ToggleCheck() {
    GridColumn* c = SelectedColumn();
    db::Query* q = Query();
    if (!c || !q || !c->CheckBox || c->ReadOnly || q->RecordCount() == 0) { Beep(); return; }
    db::Field& f = q->FieldByName(c->FieldName);
    q->Edit();
    f.SetValue(rtl::Variant(f.AsString() == c->CheckedValue ? c->UncheckedValue : c->CheckedValue));
    q->Post();
}

// A marked row's color overrides the selected row's. OnDrawCell runs with the cursor on recNo so
// it can read that record's fields, and the cursor is put back afterwards when it stood on a
// record.
CellStyle DBGrid::StyleOf(int recNo, GridColumn* column) {
    CellStyle st;
    st.selected = recNo == Row();
    if (st.selected) { st.color = 0xCCE8FF; }
    if (std::find(marked_.begin(), marked_.end(), recNo) != marked_.end()) st.color = 0xB0D0F0;
    if (OnDrawCell) {
        db::Query* q = Query();
        int saved = q ? q->RecNo() : 0;
        if (q) q->MoveTo(recNo);
        OnDrawCell(*this, recNo, column, st);
        if (q && saved > 0) q->MoveTo(saved);
    }
    return st;
}

// Adds the record to the marks or removes it when present; without MultiSelect only beeps.
void DBGrid::ToggleMark(int recNo) {
    if (!MultiSelect) { Beep(); return; }
    auto it = std::find(marked_.begin(), marked_.end(), recNo);
    if (it == marked_.end()) marked_.push_back(recNo);
    else marked_.erase(it);
}

// Throws for a record outside 1..RecordCount. Ctrl+click with MultiSelect toggles just that mark
// and moves the anchor there; any other click goes through MoveRow with only the Shift bit.
// OnClick runs in both cases.
void DBGrid::ClickRow(int recNo, unsigned shift) {
    db::Query* q = Query();
    if (!q || recNo < 1 || recNo > q->RecordCount()) throw std::out_of_range("a grade não tem a linha " + std::to_string(recNo));
    if (MultiSelect && (shift & ssCtrl)) {
        SetRow(recNo);
        ToggleMark(recNo);
        anchor_ = recNo;
    } else {
        MoveRow(recNo, shift & ssShift);
    }
    Click();
}

// Marks change only with MultiSelect and an open query, and the row is read back because SetRow
// clamps. Shift with an anchor marks the span: anchor 3, moving to 6 marks 3, 4, 5, 6, then back
// to 2 marks 2, 3. Ctrl alone leaves marks and anchor; a plain move marks just the new row and
// anchors there.
void DBGrid::MoveRow(int recNo, unsigned shift) {
    SetRow(recNo);
    if (!MultiSelect || !Query()) return;
    const int row = Row();
    if ((shift & ssShift) && anchor_ > 0) {
        // The marks become the rows between the anchor and the current one, in the grid's order.
        marked_.clear();
        for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r) marked_.push_back(r);
    } else if (shift & ssCtrl) {
        return;
    } else {
        marked_.assign(1, row);
        anchor_ = row;
    }
}

// Runs the whole click first (range check, move, marks, OnClick), then the double click.
void DBGrid::DblClickRow(int recNo) {
    ClickRow(recNo);
    DblClick();
}

// Throws for a column outside the list; the handler runs only when TitleClick is on and a handler
// is bound.
void DBGrid::ClickTitle(int column) {
    auto cols = Columns();
    if (column < 0 || column >= static_cast<int>(cols.size())) throw std::out_of_range("coluna inexistente: " + std::to_string(column));
    if (TitleClick && OnTitleClick) OnTitleClick(cols[static_cast<size_t>(column)]);
}

// Handled keys scroll the current row into view and are set to 0; any other key returns unchanged.
// Left and Right only change the column, and the other row moves pass the whole shift, so Ctrl+Up
// keeps the marks.
void DBGrid::KeyDownDefault(Key& key, unsigned shift) {
    db::Query* q = Query();
    int n = static_cast<int>(Columns().size());
    // Before any click the row the cursor stands on anchors a Shift+move.
    if (MultiSelect && anchor_ == 0 && (shift & ssShift)) anchor_ = Row();
    // Ctrl+Home and Ctrl+End need Ctrl to move rows: only Shift changes what they do to the marks.
    const unsigned rowShift = shift & ssShift;
    switch (key) {
    case vk::Left: SetSelectedIndex(selected_ - 1); break;
    case vk::Right: SetSelectedIndex(selected_ + 1); break;
    // On row 1 this asks for row 0, which SetRow clamps back to 1.
    case vk::Up: if (q) MoveRow(Row() - 1, shift); break;
    case vk::Down: if (q) MoveRow(Row() + 1, shift); break;
    // A page is as many rows as the grid shows.
    case vk::Prior: if (q) MoveRow(Row() - VisibleRows(), shift); break;
    case vk::Next: if (q) MoveRow(Row() + VisibleRows(), shift); break;
    // Without Ctrl, Home and End pick the first or last column; End with no columns asks for -1,
    // which SetSelectedIndex turns into 0.
    case vk::Home: if (shift & ssCtrl) { if (q) MoveRow(1, rowShift); } else SetSelectedIndex(0); break;
    case vk::End: if (shift & ssCtrl) { if (q) MoveRow(q->RecordCount(), rowShift); } else SetSelectedIndex(n - 1); break;
    default: return;
    }
    ScrollIntoView(Row());
    key = 0;
}

// Space in a check box column toggles the check, which takes precedence over marking; otherwise,
// with MultiSelect and a current record, it toggles that row's mark and anchors there. Any other
// character is left for the control.
void DBGrid::KeyPressDefault(char32_t& key) {
    if (key != U' ') return;
    GridColumn* c = SelectedColumn();
    if (c && c->CheckBox) {
        ToggleCheck();
        key = 0;
    } else if (MultiSelect && Row() > 0) {
        ToggleMark(Row());
        anchor_ = Row();
        key = 0;
    }
}

// The data source is kept by name and found in ResolveReferences.
bool DBGrid::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "DataSource")) dataSourceName_ = value;
    else if (SameName(name, "ReadOnly")) ReadOnly = ParseBool(value);
    else if (SameName(name, "TitleClick")) TitleClick = ParseBool(value);
    else if (SameName(name, "FooterField")) FooterField = value;
    else if (SameName(name, "FooterFormat")) FooterFormat = value;
    else if (SameName(name, "MultiSelect")) MultiSelect = ParseBool(value);
    else return Control::SetProperty(name, value);
    return true;
}

// Throws when no data source of that name exists; the name is then cleared, as in
// DataSource::ResolveReferences.
void DBGrid::ResolveReferences(Component& root) {
    Control::ResolveReferences(root);
    if (dataSourceName_.empty()) return;
    DataSource = root.Find<ui::DataSource>(dataSourceName_);
    if (!DataSource) throw std::invalid_argument("fonte de dados não encontrada: " + dataSourceName_);
    dataSourceName_.clear();
}

// Sizes only visible columns without check boxes; the rest keep their widths. Evenly: room is the
// grid's width less 2 and less reserved, but at least 24 per column, and the remainder goes to the
// last column, so a room of 301 over 3 columns gives 100, 100 and 101.
void SizeColumns(DBGrid& grid, const std::vector<GridColumn*>& columns, bool toContent, int reserved) {
    std::vector<GridColumn*> cols;
    for (GridColumn* c : columns)
        if (c->Visible && !c->CheckBox) cols.push_back(c);
    if (cols.empty()) return;
    if (!toContent) {
        const int n = static_cast<int>(cols.size());
        const int room = std::max(n * 24, ControlBounds(grid).w - 2 - reserved);
        for (int k = 0; k < n; ++k) cols[static_cast<size_t>(k)]->Width = room / n + (k + 1 == n ? room % n : 0);
        return;
    }
    // Sizing to content walks the cursor over every record; it is restored at the end when it
    // stood on a record.
    db::Query* q = grid.Query();
    const int saved = q ? q->RecNo() : 0;
    // A text's width is first estimated from its letters' widths (measured once each), and only
    // the texts near the widest estimate are measured whole, so a long result stays quick.
    std::unordered_map<char32_t, int> letters;
    auto estimate = [&](const std::string& t) {
        int w = 0;
        for (size_t pos = 0; pos < t.size();) {
            const char32_t ch = rtl::utf8::DecodeAt(t, pos);
            auto it = letters.find(ch);
            if (it == letters.end()) it = letters.emplace(ch, TextWidth(rtl::utf8::Encode(ch), grid.Font)).first;
            w += it->second;
        }
        return w;
    };
    for (GridColumn* c : cols) {
        const std::string& title = c->Title.empty() ? c->FieldName : c->Title;
        db::Field* f = q ? q->FindField(c->FieldName) : nullptr;
        // (estimate, row): row 0 stands for the title.
        std::vector<std::pair<int, int>> texts{{estimate(title), 0}};
        if (f) {
            texts.reserve(static_cast<size_t>(q->RecordCount()) + 1);
            for (int r = 1; r <= q->RecordCount(); ++r) {
                q->MoveTo(r);
                texts.emplace_back(estimate(f->DisplayText()), r);
            }
        }
        // Only the 32 largest estimates are put in descending order; the title's entry keeps texts
        // from being empty, so front() exists.
        const size_t n = std::min<size_t>(texts.size(), 32);
        std::partial_sort(texts.begin(), texts.begin() + static_cast<long>(n), texts.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        const int widest = texts.front().first;
        int width = 0;
        // Measures whole only texts whose estimate is at least 80 percent of the widest: with a
        // widest of 200, those of 160 or more. The loop stops at the first smaller one, since the
        // sorted part descends.
        for (size_t k = 0; k < n && texts[k].first * 10 >= widest * 8; ++k) {
            if (texts[k].second == 0) {
                width = std::max(width, TextWidth(title, grid.Font));
            } else {
                // The cursor goes back to that record to measure its text whole.
                q->MoveTo(texts[k].second);
                width = std::max(width, TextWidth(f->DisplayText(), grid.Font));
            }
        }
        c->Width = width + 10;  // the painter's margin of 3 on each side, and the cell line
    }
    if (q && saved > 0) q->MoveTo(saved);
}

}  // namespace ui
