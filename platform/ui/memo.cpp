// ui::Memo: lines of text in a box that scrolls. The painter's own layout says where the caret's
// line lies, so what the keys keep in view is what the window and the PNG show.
#include <algorithm>

#include "platform/rtl/utf8.h"
#include "platform/ui/controls.h"
#include "platform/ui/render.h"
#include "platform/ui/scroll_bar.h"

namespace ui {

namespace {
// Lines scrolled per wheel notch; each line is m.line pixels high.
constexpr int kWheelLines = 3;
}  // namespace

Memo::Memo(Component* owner) : Edit(owner) {
    AutoSelect = false;
    Width = 185;
    Height = 89;
}

// Both spellings, plain and ss-prefixed, turn the vertical bar on.
bool Memo::HasVerticalBar() const {
    return SameName(ScrollBars, "vertical") || SameName(ScrollBars, "both") || SameName(ScrollBars, "ssVertical") ||
           SameName(ScrollBars, "ssBoth");
}

// Examples: empty text gives no lines, "a\nb\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"} and
// "\n" alone gives {""}.
std::vector<std::string> Memo::Lines() const {
    std::vector<std::string> out;
    if (text_.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t nl = text_.find('\n', start);
        if (nl == std::string::npos) { out.push_back(text_.substr(start)); break; }
        out.push_back(text_.substr(start, nl - start));
        start = nl + 1;
        if (start == text_.size()) break;  // a final line break ends the last line
    }
    return out;
}

// Lines are joined with no final break, so passing Lines() back through here drops a trailing line
// break.
void Memo::SetLines(const std::vector<std::string>& lines) {
    std::string t;
    for (size_t i = 0; i < lines.size(); ++i) t += (i ? "\n" : "") + lines[i];
    SetText(t);
}

// Rebuilds and resets the whole text for each added line, and goes through SetText, which keeps
// the view where it was.
void Memo::AddLine(const std::string& line) {
    auto lines = Lines();
    lines.push_back(line);
    SetLines(lines);
}

void Memo::SetText(const std::string& s) {
    Edit::SetText(s);
    // Text set by code keeps the view where it was, as far as the new text reaches.
    clampScroll_ = true;
}

// Pending work is settled here, on the next read, even though the method is const. With following,
// the view moves as little as needs be. Example: top 0, view 80 and a caret line at 90 to 105 give
// a top of 25. The result is then clamped to 0 through content - view.
int Memo::ScrollTop() const {
    if (!followCaret_ && !clampScroll_) return scrollTop_;
    const bool follow = followCaret_;
    followCaret_ = clampScroll_ = false;
    const MemoMetrics m = MeasureMemo(*this);
    int top = scrollTop_;
    if (follow && m.caretTop < top) top = m.caretTop;
    else if (follow && m.caretBottom > top + m.view) top = m.caretBottom - m.view;
    scrollTop_ = std::clamp(top, 0, std::max(0, m.content - m.view));
    return scrollTop_;
}

void Memo::SetScrollTop(int pixels) {
    // Clearing both flags keeps a pending follow of the caret from overriding a scroll made by the
    // bar or the wheel.
    followCaret_ = clampScroll_ = false;
    const MemoMetrics m = MeasureMemo(*this);
    scrollTop_ = std::clamp(pixels, 0, std::max(0, m.content - m.view));
}

void Memo::LineUpDown(bool up, bool extend) {
    const size_t caret = static_cast<size_t>(CaretPos());
    // Finds the newline at or before caret - 1. The next line then maps npos, or a caret at 0, to
    // the start of the text.
    size_t lineStart = caret == 0 ? 0 : text_.rfind('\n', caret - 1);
    lineStart = lineStart == std::string::npos ? 0 : (caret == 0 ? 0 : lineStart + 1);
    // The column is counted in bytes from the line's start, not in characters.
    const size_t col = caret - lineStart;
    size_t to;
    if (up) {
        if (lineStart == 0) to = 0;
        else {
            size_t prevStart = lineStart >= 2 ? text_.rfind('\n', lineStart - 2) : std::string::npos;
            prevStart = prevStart == std::string::npos ? 0 : prevStart + 1;
            // Capped at lineStart - 1, the previous line's newline, which is also its end.
            // Example: in "abcdef\nxy" with the caret at 9, col is 2, so Up goes to 2.
            to = std::min(prevStart + col, lineStart - 1);
        }
    } else {
        const size_t next = text_.find('\n', caret);
        // Down on the last line goes to the end of the text; Up on the first line goes to 0.
        if (next == std::string::npos) to = text_.size();
        else {
            size_t nextEnd = text_.find('\n', next + 1);
            if (nextEnd == std::string::npos) nextEnd = text_.size();
            to = std::min(next + 1 + col, nextEnd);
        }
    }
    // Never inside a character's bytes.
    while (to > 0 && to < text_.size() && (static_cast<unsigned char>(text_[to]) & 0xC0) == 0x80) --to;
    MoveCaret(static_cast<int>(to), extend);
}

void Memo::KeyDownDefault(Key& key, unsigned shift) {
    const bool extend = (shift & ssShift) != 0;
    const size_t caret = static_cast<size_t>(CaretPos());
    switch (key) {
    case vk::Up:
    case vk::Down: LineUpDown(key == vk::Up, extend); break;
    case vk::Prior:
    case vk::Next: {
        // A page is the lines the box shows, less one kept in sight.
        const MemoMetrics m = MeasureMemo(*this);
        // Example: a view of 80 and lines of 16 give 4 lines a page. The caret moves line by line,
        // then the view scrolls the same pixels.
        const int lines = std::max(1, m.view / std::max(1, m.line) - 1);
        for (int i = 0; i < lines; ++i) LineUpDown(key == vk::Prior, extend);
        SetScrollTop(ScrollTop() + (key == vk::Prior ? -1 : 1) * lines * m.line);
        break;
    }
    case vk::Home:
    case vk::End:
        if (shift & ssCtrl) {
            MoveCaret(key == vk::Home ? 0 : CharCount(), extend);
        } else if (key == vk::Home) {
            const size_t nl = caret == 0 ? std::string::npos : text_.rfind('\n', caret - 1);
            MoveCaret(nl == std::string::npos ? 0 : static_cast<int>(nl + 1), extend);
        } else {
            const size_t nl = text_.find('\n', caret);
            MoveCaret(nl == std::string::npos ? CharCount() : static_cast<int>(nl), extend);
        }
        break;
    default:
        Edit::KeyDownDefault(key, shift);
        // Edit sets key to 0 when it handled the key. Only then does the view follow the caret.
        if (!key) ScrollCaretIntoView();
        return;
    }
    // Zeroing key marks it as handled here.
    key = 0;
    ScrollCaretIntoView();
}

void Memo::KeyPressDefault(char32_t& key) {
    if (key == chReturn) {
        // Without WantReturns, Return is left unhandled. A read-only memo beeps and swallows it.
        if (!WantReturns) return;
        if (ReadOnly) { Beep(); key = 0; return; }
        InsertTyped("\n");
        key = 0;
        ScrollCaretIntoView();
        return;
    }
    Edit::KeyPressDefault(key);
    if (!key) ScrollCaretIntoView();
}

void Memo::MouseDown(MouseButton button, unsigned shift, int x, int y) {
    const Rect box = ControlBounds(*this);
    const Rect bar = MemoScrollBarRect(*this, box.w, box.h);
    // A press on the bar takes mouse focus with any button, but only the left one scrolls.
    // ScrollTop is read first, so any pending follow is settled before the step.
    if (bar.Contains(x, y)) {
        TakeMouseFocus();
        if (button != MouseButton::Left) return;
        const int top = ScrollTop();
        const MemoMetrics m = MeasureMemo(*this);
        const ScrollGeometry g{true, bar.h, top, m.content, m.view};
        const int at = y - bar.y;
        switch (g.HitTest(at)) {
        case ScrollGeometry::Part::LineBack: SetScrollTop(top - m.line); break;
        case ScrollGeometry::Part::LineForward: SetScrollTop(top + m.line); break;
        case ScrollGeometry::Part::PageBack: SetScrollTop(top - m.view); break;
        case ScrollGeometry::Part::PageForward: SetScrollTop(top + m.view); break;
        // A thumbGrab_ of 0 or more marks a thumb drag for MouseMove; -1 means none.
        case ScrollGeometry::Part::Thumb: thumbGrab_ = at - g.ThumbStart(); break;
        case ScrollGeometry::Part::None: break;
        }
        return;
    }
    Edit::MouseDown(button, shift, x, y);
}

void Memo::MouseMove(unsigned shift, int x, int y) {
    if (thumbGrab_ < 0) {
        Edit::MouseMove(shift, x, y);
        // While Edit drags a selection, the view follows the caret.
        if (dragging_) ScrollCaretIntoView();
        return;
    }
    const Rect box = ControlBounds(*this);
    const Rect bar = MemoScrollBarRect(*this, box.w, box.h);
    const int top = ScrollTop();
    const MemoMetrics m = MeasureMemo(*this);
    const ScrollGeometry g{true, bar.h, top, m.content, m.view};
    SetScrollTop(g.PositionForThumb(y - bar.y - thumbGrab_));
}

void Memo::MouseUp(MouseButton button, unsigned shift, int x, int y) {
    // Cleared before Edit sees the release, ending any thumb drag.
    thumbGrab_ = -1;
    Edit::MouseUp(button, shift, x, y);
}

bool Memo::MouseWheel(unsigned, int delta, int, int) {
    if (!delta) return false;
    const int before = ScrollTop();
    const MemoMetrics m = MeasureMemo(*this);
    SetScrollTop(before - delta * kWheelLines * m.line);
    // A memo that cannot scroll further lets the wheel go on to its parents.
    return scrollTop_ != before || m.content > m.view;
}

bool Memo::SetProperty(const std::string& name, const std::string& value) {
    // Names not handled here go on to Edit, which decides the result.
    if (SameName(name, "WantReturns")) WantReturns = ParseBool(value);
    else if (SameName(name, "WordWrap")) WordWrap = ParseBool(value);
    else if (SameName(name, "ScrollBars")) ScrollBars = value;
    else return Edit::SetProperty(name, value);
    return true;
}

bool Memo::SetListProperty(const std::string& name, const std::vector<std::string>& values) {
    // A Lines list replaces the whole text through SetLines.
    if (!SameName(name, "Lines")) return Edit::SetListProperty(name, values);
    SetLines(values);
    return true;
}

}  // namespace ui
