// ui::Form: a window. It owns its components, holds the focus (ActiveControl) and the tab order,
// routes keys (menu shortcuts, then the form when KeyPreview is set, then the focused control),
// and has the modeless and modal show, close and release of the framework the forms expect.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/exception.h"
#include "platform/ui/control.h"

namespace ui {

class ComboBox;
class GridColumn;

enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow };
enum class FormPosition { Designed, ScreenCenter, MainFormCenter };
enum class WindowState { Normal, Minimized, Maximized };
enum class CloseAction { None, Hide, Free, Minimize };
enum BorderIconBits : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

using CloseEvent = std::function<void(Component* sender, CloseAction& action)>;
using CloseQueryEvent = std::function<void(Component* sender, bool& canClose)>;
using TitleClickEvent = std::function<void(GridColumn* column)>;

class Form : public Control {
public:
    explicit Form(Component* owner = nullptr);
    ~Form() override;
    const char* ClassName() const override { return "TForm"; }

    bool KeyPreview = false;
    ui::BorderStyle BorderStyle = ui::BorderStyle::Sizeable;
    unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;
    FormPosition Position = FormPosition::Designed;
    ui::WindowState WindowState = ui::WindowState::Normal;

    NotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDestroy;
    CloseEvent OnClose;
    CloseQueryEvent OnCloseQuery;

    // Runs OnCreate; CreateForm calls it once the whole object (and its form data) exists.
    void DoCreate();

    // While form data or a text table is being applied, change handlers do not run: the
    // components they use may not be bound yet (a translation applied inside a constructor).
    bool Loading() const { return loading_ > 0; }
    class LoadingScope {
    public:
        explicit LoadingScope(Form* f) : f_(f) { if (f_) ++f_->loading_; }
        ~LoadingScope() { if (f_) --f_->loading_; }
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;
    private:
        Form* f_;
    };

    // Focus. Setting a control runs the old control's exit (which may keep the focus) and the
    // new one's enter; nullptr clears it (only the exit runs). Returns whether the focus moved.
    Control* ActiveControl() const { return active_; }
    bool SetActiveControl(Control* c);
    bool FocusControl(Control* c) { return SetActiveControl(c); }
    // Controls in tab order (depth first through containers).
    std::vector<Control*> TabOrderList() const;
    // Moves to the next (or previous) control that can take the focus and has a tab stop.
    void SelectNext(Control* current, bool forward = true);
    void SelectFirst();

    // Keys as a person presses them: KeyDown returns false when a shortcut or a dialog key (Tab,
    // the default or cancel button) took the key, and then no character follows.
    bool KeyDown(Key key, unsigned shift = 0);
    void KeyPress(char32_t ch);
    // KeyDown, then the character the key produces (if any).
    void PressKey(Key key, unsigned shift = 0);

    // The mouse as a person works it, in the form's client pixels: the press goes to the control
    // under the pointer (a control that takes the focus gets it first; one whose exit refuses
    // keeps it and the press goes nowhere), and the moves and the release go to the control that
    // took the press. A second press of a double click carries ssDouble. A right release opens
    // the popup menu of the control or of its nearest parent that has one.
    void PointerDown(MouseButton button, unsigned shift, int x, int y);
    void PointerUp(MouseButton button, unsigned shift, int x, int y);
    void PointerMove(unsigned shift, int x, int y);
    bool PointerWheel(unsigned shift, int delta, int x, int y);
    // The innermost visible control under the point (the form itself when none).
    Control* ControlAt(int x, int y) const;
    // Whether a focus change under way was started by a mouse press (an edit then does not
    // select its whole text).
    bool FocusingByMouse() const { return focusingByMouse_; }

    // The combo box whose list is open over the form (at most one), painted above the controls.
    // While it is open it takes the keys: the form's shortcuts and dialog keys wait until it closes.
    ComboBox* DroppedDown() const { return dropped_; }
    void SetDroppedDown(ComboBox* combo);
    // Closes what holds the input over the form (its open list and popup menus, the mouse
    // capture): a form that hides or goes away leaves nothing of itself on the screen.
    void ReleaseInput();

    // Showing and closing.
    void Show();
    void Hide();
    int ShowModal();
    bool IsModal() const { return modal_; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    void Close();
    // Frees the form when control returns to the message loop, never inside the current handler.
    void Release();

    // Handlers by name, for the events named in form data.
    void Bind(const std::string& name, NotifyEvent fn) { notify_[name] = std::move(fn); }
    void BindKey(const std::string& name, KeyEvent fn) { key_[name] = std::move(fn); }
    void BindKeyPress(const std::string& name, KeyPressEvent fn) { keyPress_[name] = std::move(fn); }
    void BindTitleClick(const std::string& name, TitleClickEvent fn) { title_[name] = std::move(fn); }
    void BindClose(const std::string& name, CloseEvent fn) { close_[name] = std::move(fn); }
    const NotifyEvent& Handler(const std::string& name) const;  // throws when unknown
    const KeyEvent& KeyHandler(const std::string& name) const;
    const KeyPressEvent& KeyPressHandler(const std::string& name) const;
    const TitleClickEvent& TitleHandler(const std::string& name) const;
    const CloseEvent& CloseHandler(const std::string& name) const;

    // The component of that name among the form's own (any depth); nullptr when absent.
    Control* FindControl(const std::string& name) const { return Find<Control>(name); }

    void SetVisible(bool v) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    void BeforeDestruction() override;

private:
    bool CloseQuery();
    CloseAction DoClose(CloseAction initial);
    void TakeFocusOnShow();
    bool Accelerator(Key key);
    void SetCapture(Control* c);
    // The focused control, forgotten when it is freed.
    void TrackActive(Control* c);
    int activeNote_ = 0;
    Control* capture_ = nullptr;
    int captureNote_ = 0;
    bool focusingByMouse_ = false;
    ComboBox* dropped_ = nullptr;
    int droppedNote_ = 0;
    Control* active_ = nullptr;
    Control* exiting_ = nullptr;
    bool stayRequested_ = false;
    Control* redirect_ = nullptr;
    bool modal_ = false;
    bool destroyed_ = false;
    int loading_ = 0;
    int modalResult_ = mrNone;
    std::map<std::string, NotifyEvent> notify_;
    std::map<std::string, KeyEvent> key_;
    std::map<std::string, KeyPressEvent> keyPress_;
    std::map<std::string, TitleClickEvent> title_;
    std::map<std::string, CloseEvent> close_;
};

// Creates a form (or data module) owned by `owner`, then runs its creation handler, as the
// framework does once the form data is loaded.
template <class T, class... A>
T* CreateForm(Component* owner, A&&... args) {
    T* f = new T(owner, std::forward<A>(args)...);
    f->DoCreate();
    return f;
}

// A data module: a non-visual container of components, with creation and destruction events.
class DataModule : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TDataModule"; }
    NotifyEvent OnCreate, OnDestroy;
    void DoCreate();
    void BeforeDestruction() override;
};

// The component a form's data must hold, looked up by name and class; a form whose data lacks it
// cannot work, so its absence is an error rather than a null to check at every use.
template <class T>
T* Need(Form& f, const char* name) {
    T* c = f.Find<T>(name);
    if (!c) throw rtl::Exception(std::string("Componente ausente nos dados do formulário: ") + name);
    return c;
}

}  // namespace ui
