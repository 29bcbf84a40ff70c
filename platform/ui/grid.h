// Data-aware pieces: a query as a component of a form (its SQL and database name are form data),
// a data source, and a grid over a query with columns, a selected column, the current row, a
// title click, and its own drawing with scroll bars that the wheel, the bars and the keys move.
// Queries find their connection through the database resolver the frame installs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/query.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/self_painted.h"

namespace db {
class Connection;
}

namespace ui {

// Resolves a database name ("Data_Base") to a connection; installed by the frame.
using DatabaseResolver = std::function<db::Connection*(const std::string& name)>;
void SetDatabaseResolver(DatabaseResolver resolver);
db::Connection* ResolveDatabase(const std::string& name);  // nullptr without a resolver

class QueryComponent : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TQuery"; }
    db::Query& Query() { return query_; }
    // Opens (or executes) after binding the connection of the query's database name.
    void Open();
    void ExecSQL();
    void Close() { query_.Close(); }
    void Connect();
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool SetListProperty(const std::string& name, const std::vector<std::string>& values) override;

private:
    db::Query query_;
};

class DataSource : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TDataSource"; }
    QueryComponent* DataSet = nullptr;
    bool SetProperty(const std::string& name, const std::string& value) override;
    void ResolveReferences(Component& root) override;

private:
    std::string dataSetName_;
};

class DBGrid;

class GridColumn : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TColumn"; }
    std::string FieldName;
    std::string Title;
    int Width = 64;
    bool Visible = true;
    bool ReadOnly = false;
    bool CheckBox = false;  // a tick column: the field holds CheckedValue or UncheckedValue
    std::string CheckedValue = "1", UncheckedValue = "0";
    DBGrid* Grid = nullptr;
    db::Field* Field() const;
    bool SetProperty(const std::string& name, const std::string& value) override;
};

// How one cell is painted; a grid's OnDrawCell handler may change it per row.
struct CellStyle {
    uint32_t color = 0xFFFFFF;      // background
    uint32_t fontColor = 0x000000;
    bool bold = false;
    bool selected = false;          // the current row (set by the grid before the handler runs)
};

class DBGrid : public Control, public SelfPainted {
public:
    explicit DBGrid(Component* owner = nullptr);
    const char* ClassName() const override { return "TDBGrid"; }
    bool AcceptsFocus() const override { return true; }

    ui::DataSource* DataSource = nullptr;
    bool ReadOnly = true;
    bool TitleClick = true;
    std::string FooterField;   // the column whose count the footer shows
    std::string FooterFormat;  // "Total:,0": text before the comma, count with thousands dots

    db::Query* Query() const;  // nullptr without an open data set
    // The defined columns; a grid without defined columns shows every visible field.
    std::vector<GridColumn*> Columns() const;
    void AddColumn(GridColumn* c);
    int SelectedIndex() const { return selected_; }
    void SetSelectedIndex(int i);
    GridColumn* SelectedColumn() const;
    int Row() const;  // current record, 1-based; 0 without rows
    void SetRow(int recNo);
    std::string CellText(int recNo, int column) const;  // moves nothing: restores the row
    std::string FooterText() const;
    // Ticks or clears the tick column's cell of the current row (cached updates).
    void ToggleCheck();

    std::function<void(GridColumn* column)> OnTitleClick;
    // Called for every painted cell with the query on that row.
    std::function<void(DBGrid& grid, int recNo, GridColumn* column, CellStyle& style)> OnDrawCell;
    CellStyle StyleOf(int recNo, GridColumn* column);

    // Several marked rows, kept in the order they were marked, as record numbers.
    bool MultiSelect = false;
    const std::vector<int>& MarkedRows() const { return marked_; }
    void ToggleMark(int recNo);
    // A click on a row as a person makes it: the row becomes current; in a multi-select grid a
    // plain click leaves exactly that row marked, Ctrl+click toggles its mark and Shift+click marks
    // the rows from the last clicked one to it. Then OnClick.
    void ClickRow(int recNo, unsigned shift = 0);
    // A double click on a row: the plain click, then OnDblClick.
    void DblClickRow(int recNo);
    void ClearMarks() { marked_.clear(); anchor_ = 0; }
    void ClickTitle(int column);  // as a person clicks a column title
    // Row keys (arrows, Page Up/Down, Ctrl+Home/End) move the current row; in a multi-select grid
    // the single mark moves with it, Shift extends the marks from the anchor row and Ctrl alone
    // (on the arrows and pages) moves only the current row.
    void KeyDownDefault(Key& key, unsigned shift) override;
    // Space toggles a tick column, or the current row's mark in a multi-select grid.
    void KeyPressDefault(char32_t& key) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    void ResolveReferences(Component& root) override;

    // On screen (grid_view.cpp). Rows are 18 pixels under an 18-pixel title row; the first row
    // shown and the columns' horizontal offset follow the scroll bars.
    static constexpr int kRowHeight = 18;
    int TopRow() const;  // record number of the first row shown (1 without rows)
    void SetTopRow(int recNo);
    int LeftOffset() const { return left_; }
    void SetLeftOffset(int px);
    // Whole rows that fit between the title and the bottom (footer and scroll bar aside).
    int VisibleRows() const;
    // Scrolls as little as needs be for the row (and the selected column) to be seen.
    void ScrollIntoView(int recNo);
    void Paint(cairo_t* cr, int w, int h, bool focused) const override;
    // A press on a title sorts by its column; on a row it clicks the row (with Ctrl and Shift as
    // ClickRow says) and, in a tick column, ticks the cell; a double press double-clicks the row;
    // on a scroll bar it steps, pages or takes the thumb.
    void MouseDown(MouseButton button, unsigned shift, int x, int y) override;
    void MouseMove(unsigned shift, int x, int y) override;
    void MouseUp(MouseButton button, unsigned shift, int x, int y) override;
    // Three rows a notch; with Shift, sideways.
    bool MouseWheel(unsigned shift, int delta, int x, int y) override;

private:
    struct View;  // where the parts lie for a given size
    View ViewOf(int w, int h) const;
    View CurrentView() const;
    int ContentWidth() const;
    int top_ = 1, left_ = 0;
    enum class Drag { None, Vertical, Horizontal } drag_ = Drag::None;
    int dragGrab_ = 0;  // pixels from the thumb's start to where it was taken
    std::vector<GridColumn*> columns_;
    std::vector<int> marked_;
    std::vector<std::unique_ptr<GridColumn>> autoColumns_;
    std::string dataSourceName_;
    int selected_ = 0;
    int anchor_ = 0;  // the row a Shift+move extends the marks from
    void MoveRow(int recNo, unsigned shift);
};

// Sizes the given visible columns of a grid over its open query: each as wide as its title or its
// widest cell as the painter draws them (`toContent`), or all sharing the grid's client width,
// less `reserved` pixels (a tick column). Columns set to content may make the grid scroll.
void SizeColumns(DBGrid& grid, const std::vector<GridColumn*>& columns, bool toContent, int reserved = 0);

}  // namespace ui
