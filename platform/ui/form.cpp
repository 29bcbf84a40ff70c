// Focus moves, key routing, and the show / modal / close / release cycle of a form.
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"

namespace ui {

Form::Form(Component* owner) : Control(owner) {
    Control::SetVisible(false);
    Width = 400;
    Height = 300;
    TabStop = false;
}

Form::~Form() {
    if (!destroyed_) BeforeDestruction();
}

void Form::BeforeDestruction() {
    if (destroyed_) return;
    destroyed_ = true;
    if (OnDestroy) OnDestroy(this);
    App().FormHidden(this);
    App().PopModal(this);
}

void Form::DoCreate() {
    if (!OnCreate) return;
    // An exception in the creation handler is reported and the form still exists.
    App().Dispatch(this, [&] { OnCreate(this); });
}

void Form::SetVisible(bool v) { Control::SetVisible(v); }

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
    if (c && c->OwnerForm() != this) throw rtl::Exception("O controle " + c->Name + " não pertence ao formulário " + Name);
    if (!Visible()) {
        // A hidden form only remembers the control; it takes the focus when the form is shown.
        active_ = c;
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
        try {
            accepted = old->DoExit();
        } catch (...) {
            exiting_ = nullptr;
            throw;
        }
        exiting_ = nullptr;
        if (!accepted || stayRequested_) return false;
        if (redirect_) {
            Control* r = redirect_;
            redirect_ = nullptr;
            active_ = r;
            if (r) r->DoEnter();
            return false;
        }
    }
    active_ = c;
    if (c) c->DoEnter();
    return true;
}

namespace {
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

bool Form::KeyDown(Key key, unsigned shift) {
    Control* target = active_ ? active_ : this;
    ShortCut sc = MakeShortCut(key, shift);
    for (Control* c = target; c; c = c->Parent()) {
        if (c->Popup)
            if (MenuItem* item = c->Popup->FindShortCut(sc)) {
                item->Click();
                return false;
            }
    }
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

void Form::KeyPress(char32_t ch) {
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

void Form::PressKey(Key key, unsigned shift) {
    if (!KeyDown(key, shift)) return;
    char32_t ch = 0;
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
    active_ = nullptr;
    if (want && want->CanFocus()) SetActiveControl(want);
    else SelectFirst();
}

void Form::Show() {
    if (Visible()) return;
    Control::SetVisible(true);
    App().FormShown(this);
    if (OnShow) OnShow(this);
    if (Visible()) TakeFocusOnShow();
    if (OnActivate) OnActivate(this);
}

void Form::Hide() {
    if (!Visible()) return;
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

void DataModule::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void DataModule::BeforeDestruction() {
    if (OnDestroy) OnDestroy(this);
}

}  // namespace ui
