// Printing: the system's printer list (CUPS lpstat when present, and always a "file" printer that
// writes PDF), the print-dialog service the frame installs, and the spooler road (lp started
// without a shell, the job as a PDF file).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/report/display_list.h"
#include "platform/report/page_sink.h"

namespace report {

inline constexpr const char* kFilePrinter = "file";

// The printers in order; the last is always the "file" printer.
std::vector<std::string> Printers();
// Replaces the system's list (tests, and hosts that know their printers); empty restores it.
void SetPrinters(std::vector<std::string> names);
int DefaultPrinterIndex();  // the system's default destination, else 0

struct PrintJob {
    int printerIndex = -1;  // -1: the default printer
    int copies = 1;
    int fromPage = 0, toPage = 0;  // 0: all pages
    bool printToFile = false;      // also when the chosen printer is "file"
    std::string fileName;          // PDF written when printing to file
    std::string title;             // the print-job name
    bool allowPrintToFile = false;
    int pageCount = 0;  // the document's pages, the bound of the dialog's range (0: not known)
};

// Refuses a page range outside the document (0 to 0 is every page).
void CheckPageRange(int fromPage, int toPage, int pageCount);

// The print dialog: edits the job, returns false when the user cancels.
using PrintDialogFn = std::function<bool(PrintJob&, const std::vector<std::string>& printers)>;
void SetPrintDialog(PrintDialogFn fn);  // empty: no dialog (the job prints as it stands)
bool RunPrintDialog(PrintJob& job);

// Sends the spooled pages (their fonts and pictures in `doc`): to the chosen file as PDF, or to
// lp with the chosen destination.
void SendToPrinter(const Document& doc, PageSpool& pages, const PrintJob& job);

// Runs a program with arguments (no shell) and returns its exit code; -1 when it cannot start.
// Standard output is collected into *out when given.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr);

}  // namespace report
