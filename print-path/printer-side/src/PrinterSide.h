#pragma once
// The printer side of the virtual printers: takes a printed job (a PDF, or
// a trace of records for the tests), reads the job user's [PrintConfig] and
// drives PrintToQUIR ... FinalSave, DeleteDocument and Release, reporting
// type 1 per page, 2 at the end and 5 on failure.
#include <string>

#include "printcapture/PrintRecords.h"
#include "printjob/PrintJobSettings.h"

namespace printerside {

struct JobOutcome {
    int code = 0;         // 0 success; a print-capture or builder code, or -2 for an unreadable job
    int pages = 0;
    std::string message;  // for the server's ERROR: line
};

// The JobSettings record of a job's configuration; the texts behind the
// information pointers live in `config`, which must outlive the record.
void FillJobSettings(const printjob::PrintConfig& config, JobSettings& settings);

// Prints a PDF file into a book named by the configuration.
JobOutcome PrintPdf(const std::string& pdfPath, const printjob::PrintConfig& config);
// Replays a trace of records (JSON text, see docs/print-path.md); the
// trace's settings go to config when it is given. output, when given,
// replaces the trace's DestFile.
JobOutcome ReplayTrace(const std::string& json, printjob::PrintConfig* config = nullptr,
                       const std::u16string* output = nullptr);

// The job as the printer side takes it over: PostScript becomes PDF through
// Ghostscript's pdfwrite; the PDF is printed. The spool file is not changed.
JobOutcome PrintSpooledJob(const std::string& path, const printjob::PrintConfig& config);

// Message types and the job id a job reports with.
void ReportPage(const printjob::PrintConfig& config, int page, int pages);
void ReportEnd(const printjob::PrintConfig& config, const JobOutcome& outcome);

}  // namespace printerside
