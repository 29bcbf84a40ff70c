// Save and print dialog components over the user's answers.
#include "platform/ui/dialogs.h"

#include "platform/ui/control.h"

namespace ui {

// Returns false with FileName untouched when the dialog gives back no file. Otherwise FileName
// takes the chosen path, and "." plus DefaultExt is added only when the name after its last slash
// has no dot: with DefaultExt "csv", "/dados/v1.2/relatorio" becomes "/dados/v1.2/relatorio.csv",
// while "/dados/relatorio.txt" stays as it is.
bool SaveDialog::Execute() {
    SaveDialogRequest r{Title, Filter, DefaultExt, InitialDir, FileName};
    auto chosen = ExecuteSaveDialog(r);
    if (!chosen) return false;
    FileName = *chosen;
    auto slash = FileName.find_last_of('/');
    std::string base = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    if (!DefaultExt.empty() && base.find('.') == std::string::npos) FileName += "." + DefaultExt;
    return true;
}

bool SaveDialog::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "Title")) Title = value;
    else if (SameName(name, "Filter")) Filter = value;
    else if (SameName(name, "DefaultExt")) DefaultExt = value;
    else if (SameName(name, "InitialDir")) InitialDir = value;
    else if (SameName(name, "FileName")) FileName = value;
    else return Component::SetProperty(name, value);
    return true;
}

// Offers the printer at the services' default index, or an empty name when that index falls
// outside the list of names. Only FromPage, ToPage, Copies and Printer are read back, and only
// when the dialog returns true.
bool PrintDialog::Execute() {
    PrintDialogRequest r;
    r.fromPage = FromPage;
    r.toPage = ToPage;
    r.minPage = MinPage;
    r.maxPage = MaxPage;
    r.pageNumbers = PageNumbers;
    r.copies = Copies;
    auto& printers = *GetServices().printers;
    auto names = printers.Names();
    int def = printers.DefaultIndex();
    r.printer = def >= 0 && def < static_cast<int>(names.size()) ? names[static_cast<size_t>(def)] : "";
    if (!ExecutePrintDialog(r)) return false;
    FromPage = r.fromPage;
    ToPage = r.toPage;
    Copies = r.copies;
    Printer = r.printer;
    return true;
}

bool PrintDialog::SetProperty(const std::string& name, const std::string& value) {
    // std::stoi throws when a value does not start with a number.
    if (SameName(name, "PageNumbers")) PageNumbers = ParseBool(value);
    else if (SameName(name, "Copies")) Copies = std::stoi(value);
    else if (SameName(name, "MinPage")) MinPage = std::stoi(value);
    else if (SameName(name, "MaxPage")) MaxPage = std::stoi(value);
    else return Component::SetProperty(name, value);
    return true;
}

}  // namespace ui
