// Focus moves, key routing, and the show / modal / close / release cycle of a form.
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/render.h"
#include "platform/ui/scroll_bar.h"

namespace ui {

// The form starts hidden through Control::SetVisible, so the application gets no shown notice and
// no show handler runs until Show.
Form::Form(Component* owner) : Control(owner) {
    Control::SetVisible(false);
    Width = 400;
    Height = 300;
    TabStop = false;
}

Form::~Form() {
    // BeforeDestruction may already have run; destroyed_ keeps OnDestroy and the application
    // notices to one time.
    if (!destroyed_) BeforeDestruction();
    // The captured control and the open combo box are freed with the form's components, after
    // this part of the form is gone: their notices must not reach back into it.
    SetCapture(nullptr);
    SetDroppedDown(nullptr);
    TrackActive(nullptr);
}

// OnDestroy runs first, while the form is still whole; then the open list, the capture and the
// menus are let go, and the application drops the form from its shown forms and its modal stack.
void Form::BeforeDestruction() {
    if (destroyed_) return;
    destroyed_ = true;
    if (OnDestroy) OnDestroy(this);
    ReleaseInput();
    App().FormHidden(this);
    App().PopModal(this);
}

void Form::DoCreate() {
    if (!OnCreate) return;
    // An exception in the creation handler is reported and the form still exists.
    App().Dispatch(this, [&] { OnCreate(this); });
}

// Unlike Show and Hide, this only changes visibility: no application notice, handlers or focus
// move.
void Form::SetVisible(bool v) { Control::SetVisible(v); }

// Returns true when the focus now rests on c, or is only remembered on a hidden form. Returns
// false when the control being left refused in DoExit, asked to stay, or redirected the move
// elsewhere. Passing the form itself means no focused control.
bool Form::SetActiveControl(Control* c) {
    if (c == this) c = nullptr;
    if (exiting_) {
        // A focus request from inside an exit handler: to the control being left keeps the focus;
        // to another control redirects the move there.
        if (c == exiting_) stayRequested_ = true;
        else redirect_ = c;
        return true;
    }
    if (c == active_) return true;
    // An open list belonging to another control is closed before anything else moves.
    if (dropped_ && c != dropped_) dropped_->SetDroppedDown(false);
    if (c && c->OwnerForm() != this) throw rtl::Exception("O controle " + c->Name + " não pertence ao formulário " + Name);
    if (!Visible()) {
        // A hidden form only remembers the control; it takes the focus when the form is shown.
        TrackActive(c);
        return true;
    }
    if (c && !c->CanFocus())
        throw rtl::Exception("Não é possível focar uma janela desabilitada ou invisível (" + c->Name + ")");
    Control* old = active_;
    if (old) {
        exiting_ = old;
        stayRequested_ = false;
        redirect_ = nullptr;
        bool accepted;
        // exiting_ is cleared on an exception as well; otherwise every later focus request would
        // be taken as coming from an exit handler.
        try {
            accepted = old->DoExit();
        } catch (...) {
            exiting_ = nullptr;
            throw;
        }
        exiting_ = nullptr;
        if (!accepted || stayRequested_) return false;
        // The redirect target is entered in place of c, so the caller is told that c did not get
        // the focus. A request for the form itself inside an exit handler leaves redirect_ null,
        // and the move to c goes on.
        if (redirect_) {
            Control* r = redirect_;
            redirect_ = nullptr;
            TrackActive(r);
            if (r) r->DoEnter();
            return false;
        }
    }
    TrackActive(c);
    if (c) c->DoEnter();
    return true;
}

namespace {
// Depth first: each control is listed before its own children, and stable_sort keeps the
// children's original order among equal TabOrder values.
void CollectTabOrder(const Control* parent, std::vector<Control*>& out) {
    std::vector<Control*> kids = parent->Children();
    std::stable_sort(kids.begin(), kids.end(), [](Control* a, Control* b) { return a->TabOrder < b->TabOrder; });
    for (auto* k : kids) {
        if (k->AcceptsFocus()) out.push_back(k);
        CollectTabOrder(k, out);
    }
}
}  // namespace

std::vector<Control*> Form::TabOrderList() const {
    std::vector<Control*> out;
    CollectTabOrder(this, out);
    return out;
}

// The current control stays among the candidates even without TabStop, so its position can be
// found. With candidates A, B, C: forward from C gives (2+1)%3 = 0, A; backward from A gives
// (0+3-1)%3 = 2, C. When current is not listed, the move starts at the first or last candidate.
// When current is the only candidate, nothing moves.
void Form::SelectNext(Control* current, bool forward) {
    auto list = TabOrderList();
    std::vector<Control*> candidates;
    for (auto* c : list)
        if ((c->CanFocus() && c->TabStop) || c == current) candidates.push_back(c);
    if (candidates.empty()) return;
    auto it = std::find(candidates.begin(), candidates.end(), current);
    size_t n = candidates.size();
    size_t idx;
    if (it == candidates.end()) idx = forward ? 0 : n - 1;
    else {
        size_t pos = static_cast<size_t>(it - candidates.begin());
        idx = forward ? (pos + 1) % n : (pos + n - 1) % n;
    }
    if (candidates[idx] != current) SetActiveControl(candidates[idx]);
}

void Form::SelectFirst() {
    for (auto* c : TabOrderList())
        if (c->CanFocus() && c->TabStop) { SetActiveControl(c); return; }
}

// Returns true when PressKey should go on to type a character for the key, and false when the key
// was used up. A handler that zeroes its copy of the key ends the routing here but still returns
// true.
bool Form::KeyDown(Key key, unsigned shift) {
    if (dropped_) {
        // The open list has the keys: Escape closes it (not the form), Enter chooses; Tab closes
        // it and goes on to the next field; what else it does not take goes nowhere.
        ComboBox* combo = dropped_;
        combo->KeyDownDefault(key, shift);
        if (!key) return false;
        // With the list open, a key the box did not take types a character only when it is no Alt
        // or Ctrl chord, Enter or Escape. Tab falls through and moves the focus as usual.
        if (key != vk::Tab) return !(shift & (ssAlt | ssCtrl)) && key != vk::Return && key != vk::Escape;
        combo->SetDroppedDown(false);
    }
    Control* target = active_ ? active_ : this;
    ShortCut sc = MakeShortCut(key, shift);
    // Shortcuts of popup menus are looked up from the focused control out to the form; a menu that
    // is already open is skipped.
    for (Control* c = target; c; c = c->Parent()) {
        if (c->Popup && !c->Popup->IsOpen())
            if (MenuItem* item = c->Popup->FindShortCut(sc)) {
                item->Click();
                return false;
            }
    }
    // The form's preview handler comes first, then the control's own handler, then the control's
    // default handling.
    if (KeyPreview && OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (!key) return true;
    }
    if (target != this && target->OnKeyDown) {
        target->OnKeyDown(target, key, shift);
        if (!key) return true;
    }
    if (target != this) {
        target->KeyDownDefault(key, shift);
        if (!key) return true;
    }
    // Dialog keys of the form.
    if (key == vk::Tab && !(shift & (ssCtrl | ssAlt))) {
        SelectNext(active_, !(shift & ssShift));
        return false;
    }
    if ((shift & ssAlt) && !(shift & ssCtrl) && Accelerator(key)) return false;
    // The first focusable button in tab order that is marked Default (for Enter) or Cancel (for
    // Escape) is clicked.
    if (key == vk::Return || key == vk::Escape) {
        for (auto* c : TabOrderList()) {
            auto* b = dynamic_cast<Button*>(c);
            if (b && b->CanFocus() && ((key == vk::Return && b->Default) || (key == vk::Escape && b->Cancel))) {
                b->Click();
                return false;
            }
        }
    }
    return true;
}

namespace {
// The letter after the accelerator mark of a caption ("&Visualiza": 'V'), 0 without one.
Key AcceleratorOf(const std::string& caption) {
    // "&&" stands for a literal ampersand and is skipped, so in "Salvar && &Sair" the letter is
    // 'S'. A lowercase letter becomes uppercase by subtracting 32. A mark followed by anything
    // else yields 0.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') { ++i; continue; }
        unsigned char c = static_cast<unsigned char>(caption[i + 1]);
        if (c >= 'a' && c <= 'z') return static_cast<Key>(c - 32);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
        return 0;
    }
    return 0;
}

// A hidden control is left out together with all its descendants.
void CollectShowing(Control* parent, std::vector<Control*>& out) {
    for (auto* c : parent->Children()) {
        if (!c->Visible()) continue;
        out.push_back(c);
        CollectShowing(c, out);
    }
}
}  // namespace

// Acts on the first showing, enabled control in tree order whose caption letter matches. A label
// whose FocusControl cannot take the focus lets the search go on. A tab sheet chooses its page and
// counts as handled.
bool Form::Accelerator(Key key) {
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return false;
    std::vector<Control*> all;
    CollectShowing(this, all);
    for (auto* c : all) {
        if (AcceleratorOf(c->Caption()) != key || !c->EnabledChain()) continue;
        if (auto* l = dynamic_cast<Label*>(c)) {
            // A label's letter moves the focus to the control it names.
            if (l->FocusControl && l->FocusControl->CanFocus()) SetActiveControl(l->FocusControl);
            else continue;
            return true;
        }
        if (auto* t = dynamic_cast<TabSheet*>(c)) {
            if (auto* pc = dynamic_cast<PageControl*>(t->Parent())) {
                auto pages = pc->Pages();
                for (size_t i = 0; i < pages.size(); ++i)
                    if (pages[i] == t) pc->Choose(static_cast<int>(i));
            }
            return true;
        }
        if (c->AcceptsFocus() && !SetActiveControl(c)) return true;  // the field left kept the focus
        // A control that accepts the focus is clicked only once it holds it; one that accepts no
        // focus is clicked directly.
        if (active_ == c || !c->AcceptsFocus()) c->Click();
        return true;
    }
    return false;
}

Control* Form::ControlAt(int x, int y) const {
    const Control* c = HitTest(*this, x, y);
    return const_cast<Control*>(c ? c : this);
}

// The free notification clears active_ if the control is destroyed. The old control's notification
// is removed first, so freeing it later cannot clear the pointer to its successor.
void Form::TrackActive(Control* c) {
    if (active_ == c) return;
    if (active_) active_->RemoveFreeNotification(activeNote_);
    active_ = c;
    if (c) activeNote_ = c->AddFreeNotification([this] { active_ = nullptr; });
}

void Form::SetCapture(Control* c) {
    if (capture_) capture_->RemoveFreeNotification(captureNote_);
    capture_ = c;
    if (c) captureNote_ = c->AddFreeNotification([this] { capture_ = nullptr; });
}

namespace {
void CloseMenus(const Component& c) {
    for (int i = 0; i < c.ComponentCount(); ++i) {
        Component* k = c.Components(i);
        if (auto* m = dynamic_cast<PopupMenu*>(k)) m->CloseUp();
        CloseMenus(*k);
    }
}
}  // namespace

// Follows the same pattern as TrackActive for the open combo box.
void Form::SetDroppedDown(ComboBox* combo) {
    if (dropped_ == combo) return;
    if (dropped_) dropped_->RemoveFreeNotification(droppedNote_);
    dropped_ = combo;
    if (combo) droppedNote_ = combo->AddFreeNotification([this] { dropped_ = nullptr; });
}

void Form::ReleaseInput() {
    // The box is asked to close itself first; the pointer is then cleared here whatever the box
    // did.
    if (dropped_) dropped_->SetDroppedDown(false);
    SetDroppedDown(nullptr);
    SetCapture(nullptr);
    CloseMenus(*this);
}

// While a list is open, every press belongs to it. A press on its bar scrolls, a left press on an
// item chooses it, and other presses inside it are ignored. A press outside only closes it and
// reaches no control.
void Form::PointerDown(MouseButton button, unsigned shift, int x, int y) {
    if (dropped_) {
        ComboBox* combo = dropped_;
        if (const Rect bar = DropDownBarRect(*combo); bar.Contains(x, y)) {
            // The list's own bar: its arrows move it by an item, the track by a page.
            const int n = static_cast<int>(combo->Items.size());
            const ScrollGeometry g{true, bar.h, combo->ListTop(), n, ComboBox::kDropDownCount};
            switch (g.HitTest(y - bar.y)) {
            case ScrollGeometry::Part::LineBack: combo->ScrollList(-1); break;
            case ScrollGeometry::Part::LineForward: combo->ScrollList(1); break;
            case ScrollGeometry::Part::PageBack: combo->ScrollList(-ComboBox::kDropDownCount); break;
            case ScrollGeometry::Part::PageForward: combo->ScrollList(ComboBox::kDropDownCount); break;
            default: break;
            }
            return;
        }
        int item = DropDownItemAt(*combo, x, y);
        if (item >= 0 || DropDownRect(*combo).Contains(x, y)) {
            if (item >= 0 && button == MouseButton::Left) combo->ChooseFromList(item);
            return;
        }
        // A press outside the open list only closes it, as a person expects of a drop-down.
        combo->SetDroppedDown(false);
        return;
    }
    Control* c = ControlAt(x, y);
    if (c != this && !c->EnabledChain()) return;
    // The middle button never moves the focus. If the move is refused and the focus is elsewhere,
    // the press is dropped, so a field that kept the focus gets no click behind its message.
    if (c != this && c->AcceptsFocus() && button != MouseButton::Middle && active_ != c) {
        focusingByMouse_ = true;
        bool moved;
        try {
            moved = SetActiveControl(c);
        } catch (...) {
            focusingByMouse_ = false;
            throw;
        }
        focusingByMouse_ = false;
        if (!moved && active_ != c) return;
    }
    // Capture sends later moves and the release to this control even outside it. Coordinates are
    // converted to the control's own.
    SetCapture(c);
    Rect r = c == this ? Rect{0, 0, Width, Height} : ControlBounds(*c);
    c->MouseDown(button, shift, x - r.x, y - r.y);
}

void Form::PointerUp(MouseButton button, unsigned shift, int x, int y) {
    // The capture is released before MouseUp, so a release handler that sets a new capture keeps
    // it.
    Control* c = capture_ ? capture_ : ControlAt(x, y);
    SetCapture(nullptr);
    if (c != this && !c->EnabledChain()) return;
    Rect r = c == this ? Rect{0, 0, Width, Height} : ControlBounds(*c);
    c->MouseUp(button, shift, x - r.x, y - r.y);
    // A right release inside the control opens the nearest popup menu found up its parent chain.
    // Popup runs even when there is no window service to show it.
    if (button != MouseButton::Right || !r.Contains(x, y)) return;
    for (Control* p = c; p; p = p->Parent()) {
        if (!p->Popup) continue;
        p->Popup->Popup();
        if (App().Windows()) App().Windows()->ShowPopupMenu(*p->Popup, *this, x, y);
        return;
    }
}

void Form::PointerMove(unsigned shift, int x, int y) {
    // With a list open and nothing captured, moves only track the item under the pointer; off the
    // items DropDownItemAt gives a negative index.
    if (dropped_ && !capture_) {
        dropped_->HotTrack(DropDownItemAt(*dropped_, x, y));
        return;
    }
    Control* c = capture_ ? capture_ : ControlAt(x, y);
    if (c != this && !c->EnabledChain()) return;
    Rect r = c == this ? Rect{0, 0, Width, Height} : ControlBounds(*c);
    c->MouseMove(shift, x - r.x, y - r.y);
}

bool Form::PointerWheel(unsigned shift, int delta, int x, int y) {
    if (dropped_) return dropped_->MouseWheel(shift, delta, 0, 0);
    // The wheel goes to the control under the pointer, else up its parents, else the focused one.
    for (Control* c = ControlAt(x, y); c; c = c->Parent()) {
        if (c != this && !c->EnabledChain()) continue;
        Rect r = c == this ? Rect{0, 0, Width, Height} : ControlBounds(*c);
        if (c->MouseWheel(shift, delta, x - r.x, y - r.y)) return true;
    }
    if (active_ && active_->EnabledChain()) {
        Rect r = ControlBounds(*active_);
        return active_->MouseWheel(shift, delta, x - r.x, y - r.y);
    }
    return false;
}

void Form::KeyPress(char32_t ch) {
    if (dropped_) {
        // A letter typed over an open list picks its item in the box; the form sees none of it.
        dropped_->KeyPressDefault(ch);
        return;
    }
    // Keys are routed in the same order as KeyDown, and a zeroed character stops them.
    Control* target = active_ ? active_ : this;
    if (KeyPreview && OnKeyPress) {
        OnKeyPress(this, ch);
        if (!ch) return;
    }
    if (target != this && target->OnKeyPress) {
        target->OnKeyPress(target, ch);
        if (!ch) return;
    }
    if (target != this) target->KeyPressDefault(ch);
}

// Turns a key into its character: Ctrl with a letter gives a control code ('X' gives 24); an
// unshifted letter adds 32 ('A' 65 gives 'a' 97); a digit stays itself. Ctrl with a digit, or any
// other key, types nothing.
void Form::PressKey(Key key, unsigned shift) {
    if (!KeyDown(key, shift)) return;
    char32_t ch = 0;
    if (shift & ssAlt) return;  // an Alt chord types nothing
    if (key == vk::Return) ch = chReturn;
    else if (key == vk::Escape) ch = chEscape;
    else if (key == vk::Back) ch = chBack;
    else if (key == vk::Tab) ch = chTab;
    else if (key == vk::Space) ch = U' ';
    else if (shift & ssCtrl) {
        if (key >= 'A' && key <= 'Z') ch = static_cast<char32_t>(key - 'A' + 1);
    } else if ((key >= 'A' && key <= 'Z')) {
        ch = (shift & ssShift) ? key : static_cast<char32_t>(key + 32);
    } else if (key >= '0' && key <= '9') {
        ch = key;
    }
    if (ch) KeyPress(ch);
}

void Form::TakeFocusOnShow() {
    Control* want = active_;
    // active_ is cleared first, so SetActiveControl neither returns early for the same control nor
    // runs DoExit on it; DoEnter runs again. If the remembered control cannot take the focus, the
    // first tab stop gets it.
    TrackActive(nullptr);
    if (want && want->CanFocus()) SetActiveControl(want);
    else SelectFirst();
}

void Form::Show() {
    if (Visible()) return;
    Control::SetVisible(true);
    App().FormShown(this);
    if (OnShow) OnShow(this);
    // OnShow may hide the form again, and then no focus is taken; OnActivate runs either way.
    if (Visible()) TakeFocusOnShow();
    if (OnActivate) OnActivate(this);
}

void Form::Hide() {
    if (!Visible()) return;
    // The open list, capture and menus are let go while the form is still visible.
    ReleaseInput();
    Control::SetVisible(false);
    App().FormHidden(this);
    if (OnHide) OnHide(this);
}

bool Form::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

CloseAction Form::DoClose(CloseAction action) {
    if (OnClose) OnClose(this, action);
    return action;
}

// Throws if the form is already visible or modal. The free notification sets alive to false if the
// form is destroyed during the loop; ShowModal then returns mrCancel without touching it. Restore
// runs on every exit, exceptions included, and ends the modal state and hides the form. While
// modalResult_ is mrNone the user loop runs. A refused close query or a CloseAction::None resets
// the result and runs the loop again.
int Form::ShowModal() {
    if (Visible() || modal_) throw rtl::Exception("Não é possível exibir como modal uma janela já visível (" + Name + ")");
    bool alive = true;
    int note = AddFreeNotification([&alive] { alive = false; });
    modalResult_ = mrNone;
    modal_ = true;
    App().PushModal(this);
    struct Restore {
        Form* f;
        bool& alive;
        int note;
        ~Restore() {
            if (!alive) return;
            f->RemoveFreeNotification(note);
            f->modal_ = false;
            App().PopModal(f);
            f->Hide();
        }
    } restore{this, alive, note};
    Show();
    for (;;) {
        if (modalResult_ == mrNone) App().User().RunModal(*this);
        if (!alive) return mrCancel;
        if (modalResult_ == mrNone) modalResult_ = mrCancel;  // the user gave up on the window
        if (!CloseQuery()) { modalResult_ = mrNone; continue; }
        CloseAction a = DoClose(CloseAction::Hide);
        if (a == CloseAction::None) { modalResult_ = mrNone; continue; }
        if (a == CloseAction::Free) Release();
        break;
    }
    return modalResult_;
}

// On a modal form Close only sets a result, and the ShowModal loop then asks the close query.
// Otherwise the default action is Hide; Minimize only changes WindowState, and None leaves the
// form as it is.
void Form::Close() {
    if (modal_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    CloseAction a = DoClose(CloseAction::Hide);
    if (a == CloseAction::Hide) Hide();
    else if (a == CloseAction::Free) { Hide(); Release(); }
    else if (a == CloseAction::Minimize) WindowState = ui::WindowState::Minimized;
}

void Form::Release() { App().ReleaseForm(this); }

namespace {
template <class M>
const typename M::mapped_type& Lookup(const M& m, const std::string& name, const std::string& form) {
    for (auto& [k, v] : m)
        if (SameName(k, name)) return v;
    throw rtl::Exception("Manipulador de evento desconhecido em " + form + ": " + name);
}
}  // namespace

const NotifyEvent& Form::Handler(const std::string& n) const { return Lookup(notify_, n, Name); }
const KeyEvent& Form::KeyHandler(const std::string& n) const { return Lookup(key_, n, Name); }
const KeyPressEvent& Form::KeyPressHandler(const std::string& n) const { return Lookup(keyPress_, n, Name); }
const TitleClickEvent& Form::TitleHandler(const std::string& n) const { return Lookup(title_, n, Name); }
const CloseEvent& Form::CloseHandler(const std::string& n) const { return Lookup(close_, n, Name); }

// An unknown BorderStyle leaves the style unchanged, while unknown Position or WindowState values
// fall back to Designed or Normal. BorderIcons starts from zero and matches lowercase substrings:
// "system,minimize" gives biSystemMenu and biMinimize, without maximize.
bool Form::SetProperty(const std::string& name, const std::string& value) {
    auto is = [&](const char* n) { return SameName(name, n); };
    if (is("KeyPreview")) KeyPreview = ParseBool(value);
    else if (is("BorderStyle")) {
        static const std::pair<const char*, ui::BorderStyle> v[] = {
            {"none", ui::BorderStyle::None}, {"single", ui::BorderStyle::Single},
            {"sizeable", ui::BorderStyle::Sizeable}, {"dialog", ui::BorderStyle::Dialog},
            {"toolwindow", ui::BorderStyle::ToolWindow}};
        for (auto& [n, b] : v)
            if (SameName(value, n)) BorderStyle = b;
    } else if (is("BorderIcons")) {
        BorderIcons = 0;
        if (value.find("system") != std::string::npos) BorderIcons |= biSystemMenu;
        if (value.find("minimize") != std::string::npos) BorderIcons |= biMinimize;
        if (value.find("maximize") != std::string::npos) BorderIcons |= biMaximize;
    } else if (is("Position")) {
        Position = SameName(value, "screencenter") ? FormPosition::ScreenCenter
                 : SameName(value, "mainformcenter") ? FormPosition::MainFormCenter : FormPosition::Designed;
    } else if (is("WindowState")) {
        WindowState = SameName(value, "maximized") ? ui::WindowState::Maximized
                    : SameName(value, "minimized") ? ui::WindowState::Minimized : ui::WindowState::Normal;
    } else if (is("Visible")) {
        // Form data never shows a form by itself.
    } else return Control::SetProperty(name, value);
    return true;
}

// Unlike Form::DoCreate, the handler is called directly, so an exception in it reaches the caller.
void DataModule::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void DataModule::BeforeDestruction() {
    if (OnDestroy) OnDestroy(this);
}

}  // namespace ui
