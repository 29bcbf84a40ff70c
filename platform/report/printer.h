// Printing: the system's printer list (CUPS lpstat when present, and always a "file" printer that
// writes PDF), the print-dialog service the frame installs, and the spooler road (lp started
// without a shell or our secrets, the job's PDF on its standard input).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/devices.h"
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
    std::string name;              // the report's name: the file the save dialog proposes
    bool allowPrintToFile = false;
    int pageCount = 0;  // the document's pages, the bound of the dialog's range (0: not known)
};

// Refuses a page range outside the document (0 to 0 is every page).
void CheckPageRange(int fromPage, int toPage, int pageCount);

// The print dialog: edits the job, returns false when the user cancels.
using PrintDialogFn = std::function<bool(PrintJob&, const std::vector<std::string>& printers)>;
void SetPrintDialog(PrintDialogFn fn);  // empty: no dialog (the job prints as it stands)
bool RunPrintDialog(PrintJob& job);

// Where a print's pages go once the dialog has chosen: the chosen file as PDF (written beside it
// and renamed when complete), or lp with the chosen destination, the job's PDF in an unnamed file
// of the temporary folder handed to lp on its standard input.
class PrintOutput : public PageSink {
public:
    // Refuses a range outside the document's pageCount pages and a printer not in the list.
    PrintOutput(const PrintJob& job, int pageCount);
    ~PrintOutput() override;
    PrintOutput(const PrintOutput&) = delete;
    PrintOutput& operator=(const PrintOutput&) = delete;
    void Take(const Document& doc, const Page& page) override;
    // Completes the file, or sends the job to lp and waits for it; raises when either fails.
    void Finish();

private:
    PrintJob job_;
    std::string printer_;  // empty: printing to a file
    std::unique_ptr<rtl::TempFile> jobFile_;
    std::unique_ptr<PdfWriter> pdf_;
    std::unique_ptr<CaptureTee> tee_;
};

// Sends the spooled pages (their fonts and pictures in `doc`) through a PrintOutput.
void SendToPrinter(const Document& doc, PageSpool& pages, const PrintJob& job);

// Runs a program with arguments (no shell, no secret variable in its environment) and returns its
// exit code; -1 when it cannot start. Standard output is collected into *out when given; standard
// input is `input` when given, else /dev/null.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr, int input = -1);

}  // namespace report
