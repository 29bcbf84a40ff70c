// The scripted user: plays a person in front of the forms from a text script, for the tests and
// for `erphost --script`. One step a line; blank lines and lines starting with '#' are skipped.
// Words are separated by any run of blanks (spaces, tabs); a byte-order mark in front of the first
// line is skipped. NAME is a component of the active form (the innermost modal form, else the last
// one shown), or FORM.NAME for a component of another visible form; while a modal form is open,
// only it and the forms shown above it take clicks, keys and text, as for a person. TEXT is the
// rest of the line, or a "quoted" text (\" and \\ escape, \n is a line break) that must be closed.
//
//   focus NAME              move the focus (the control being left may keep it)
//   type TEXT               press the characters of TEXT into the focused control
//   key KEY                 press a key: F3, Enter, Escape, Tab, Shift+Tab, Up, PageDown,
//                           Ctrl+Home, Ctrl+C, Backspace, a letter or digit ...
//   click NAME              click a button, speed button, check box, menu item or any control;
//                           a control that takes the focus gets it first
//   click GRID ROW          click a row of a grid (ROW: digits, from 1): it becomes current and, in a
//                           multi-select grid, the only marked row
//   dblclick NAME [ROW]     double click (on a grid's row: its click, then the double click)
//   tick NAME [on|off]      set a check box (toggle without on/off), or tick the current row
//                           of a grid's tick column
//   choose NAME ITEM        pick ITEM (text, or #index from 0) in a combo box, radio group or
//                           page control; in a grid, ITEM is a row number from 1, optionally
//                           followed by a column field name
//   title NAME FIELD        click the title of a grid's column
//   mark NAME ROW           Ctrl+click a row of a multi-select grid: marks or unmarks it, keeps
//                           the other marks (row number from 1)
//   popup NAME              open the popup menu of a control (the form when NAME is omitted)
//   close                   close the active form as its window's close button does
//   snapshot FILE           draw the active form to FILE as PNG, for a person to look at
//   answer BUTTON [TEXT]    answer the open message box (ok, cancel, yes, no, abort, retry,
//                           ignore) or dialog: "answer save PATH", "answer print", "answer cancel"
//   expect message TEXT     the open message box (or the last one shown) reads TEXT
//   expect form NAME        the active form is NAME ("expect form none": no form is open, also
//                           played once the host's last form has closed)
//   expect text NAME TEXT   the control shows TEXT
//   expect focus NAME       the control has the focus
//   expect clipboard TEXT   the clipboard holds TEXT
//
// A step that cannot be carried out (no such component, a disabled or hidden control, a message
// box nobody expected) fails the script with a ui::ScriptError naming the line and the step; a
// name or item that is not there is answered with the list of those that are.
//
// When the process environment carries RELP_SCRIPT_PASSO (a host that plays the same script on
// forms of its own), every player reads the next step's index there and writes it back, so the
// host's menu and a library's report forms share one script without a step playing twice.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/services.h"

namespace ui {

class Application;
class Control;
class DBGrid;
class Form;

class ScriptedUser : public UserAgent {
public:
    struct Step {
        int line = 0;
        std::string verb;
        std::vector<std::string> args;
        std::string source;
    };

    // Parses a script; throws ScriptError naming the line on an unknown verb, a missing argument
    // or one of the wrong form (a row that is no whole number, tick other than on/off, an open quote).
    explicit ScriptedUser(const std::string& script);
    ~ScriptedUser() override;

    // Installs itself as the application's user until destroyed.
    void Attach();
    void Detach();

    // Runs the remaining steps against whatever form is active (for modeless forms).
    void RunAll();
    bool Finished() const { return Next() >= steps_.size(); }
    size_t Remaining() const { return steps_.size() - Next(); }
    // Plays the next steps while they are "expect form none" and no form is open: the host's last
    // form has closed and nothing else will play them.
    void PlayWhileNoForm();
    // The steps not played yet, "linha N: step" each.
    std::vector<std::string> RemainingSteps() const;
    // The steps as read, in order.
    const std::vector<Step>& Steps() const { return steps_; }
    // Transcript of the steps done, one line each.
    const std::vector<std::string>& Transcript() const { return transcript_; }

    int AnswerMessage(const MessageRecord& message) override;
    void RunModal(Form& form) override;
    std::optional<std::string> AnswerSaveDialog(const SaveDialogRequest& request) override;
    bool AnswerPrintDialog(PrintDialogRequest& request) override;
    // Plays the next steps while they only look (snapshot, size, expect form, expect focus): the rest
    // waits for the work to end, as a step that pages or expects a count needs the whole report.
    void WhileWorking(Form& form) override;

private:
    static void ParseStep(Step& s, const std::string& line, size_t pos);
    static std::vector<Form*> ReachableForms();
    void RunStep(const Step& s);
    Control& Target(const Step& s, const std::string& name, bool mustBeUsable);
    int GridRow(const Step& s, DBGrid& grid, const std::string& row) const;
    [[noreturn]] void Fail(const Step& s, const std::string& why) const;
    const Step* Peek() const { return Next() < steps_.size() ? &steps_[next_] : nullptr; }
    // The next step's index, caught up with the other players of a shared script; Advance moves
    // past it and tells them.
    size_t Next() const;
    void Advance();
    std::vector<Step> steps_;
    mutable size_t next_ = 0;
    bool shared_ = false;
    size_t expectedMessages_ = 0;  // messages already matched by "expect message"
    std::vector<std::string> transcript_;
    bool attached_ = false;
};

}  // namespace ui
