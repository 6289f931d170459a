// The fake Word's printing: each page of the description drawn with cairo.
#include "WordPrint.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/PrintServer.h"
#include "platform/Process.h"
#include "platform/TempNames.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/HostSteps.h"

namespace platform::automation {
namespace {

using Json = nlohmann::json;

// Pages a described document may have.
constexpr int kMaxPrintedPages = 10000;
// Bounds only the Ghostscript conversion in Deliver, so output to a file can hold the caller for
// up to a minute before it fails.
constexpr int kPostScriptTimeoutMs = 60000;

// A missing member, one of another type, or an `at` that is no object gives the fallback instead
// of an exception. Integers pass as well, so a width of 500 is read as 500.0.
double NumberOf(const Json& at, const char* key, double fallback)
{
    return at.is_object() && at.contains(key) && at[key].is_number() ? at[key].get<double>() : fallback;
}

// Stricter than NumberOf: only a JSON integer counts. A page written as 2.0 is a float, so it
// gives the fallback.
int PageNumberOf(const Json& at, const char* key, int fallback)
{
    return at.is_object() && at.contains(key) && at[key].is_number_integer() ? at[key].get<int>() : fallback;
}

// Returns a reference into `word`, which must outlive the result. A missing key or a value that is
// no array reads as an empty list, so callers can loop without checking.
const Json& ListOf(const Json& word, const char* key)
{
    // Static because the function returns a reference, and a local array would be gone by the time
    // the caller used it.
    static const Json empty = Json::array();
    return word.contains(key) && word[key].is_array() ? word[key] : empty;
}

// The highest "page" or "lastPage" of the listed items, at least 1 so that an empty document still
// prints one blank page. A paragraph on page 2 and a table with page 3 and lastPage 5 give 5.
int LastPage(const Json& word)
{
    int last = 1;
    for (const char* key : {"paragraphs", "tables", "shapes"})
        for (const Json& item : ListOf(word, key))
            last = std::max({last, PageNumberOf(item, "page", 1), PageNumberOf(item, "lastPage", 1)});
    return std::clamp(last, 1, kMaxPrintedPages);
}

// Goes through all the items once per page and draws those whose "page" matches, because pages in
// the PDF have to be finished in order. An item's "lastPage" adds pages through LastPage, but the
// item itself is drawn on its first page only.
void DrawPages(const Json& word, const std::string& pdf)
{
    const Json setup = word.contains("pageSetup") ? word["pageSetup"] : Json::object();
    // Sizes are in points, 72 to the inch, so the default page is 8.5 by 11 inches. The clamp
    // turns a described width of 10 into 72.
    const double width = std::clamp(NumberOf(setup, "width", 612), 72.0, 14400.0);
    const double height = std::clamp(NumberOf(setup, "height", 792), 72.0, 14400.0);
    // On failure cairo returns a surface in an error state, not null, and drawing on it does
    // nothing. That is why the status is checked once, after the drawing.
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), width, height);
    cairo_t* cr = cairo_create(surface);
    const int pages = LastPage(word);
    for (int page = 1; page <= pages; ++page) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const Json& p : ListOf(word, "paragraphs")) {
            if (PageNumberOf(p, "page", 1) != page || !p.contains("text") || !p["text"].is_string())
                continue;
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            const double size = std::clamp(NumberOf(p, "fontSize", 12), 1.0, 400.0);
            cairo_set_font_size(cr, size);
            // "y" is the top of the text, while cairo places text by its baseline, so the font
            // size is added. With the defaults the baseline is at 72 + 12 = 84.
            cairo_move_to(cr, NumberOf(p, "x", 90), NumberOf(p, "y", 72) + size);
            // Cairo does not wrap text, so each paragraph comes out as a single line.
            cairo_show_text(cr, p["text"].get<std::string>().c_str());
        }
        for (const char* key : {"tables", "shapes"})
            for (const Json& box : ListOf(word, key)) {
                if (PageNumberOf(box, "page", 1) != page)
                    continue;
                cairo_set_line_width(cr, 1);
                // Tables and shapes are drawn as plain outlines, without their contents.
                cairo_rectangle(cr, NumberOf(box, "x", 90), NumberOf(box, "y", 72), NumberOf(box, "width", 100),
                                NumberOf(box, "height", 40));
                cairo_stroke(cr);
            }
        // Ends the page even when nothing was drawn on it, which keeps the PDF's page numbers
        // equal to the described ones.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF, so the status is read after it to catch write
    // errors, and before the destroy that releases the surface.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw AutomationError(kHostFailed, "PrintOut", std::string("cannot draw the pages: ") + cairo_status_to_string(status));
}

// The drawn PDF as PostScript in the output file, or submitted to the
// queue the printer stands for.
void Deliver(const std::string& pdf, bool toFile, const std::string& outputFile, const std::u16string& printer)
{
    std::error_code ec;
    if (toFile) {
        // Ghostscript reads "|command" and "%" names as pipes and devices:
        // only an absolute path is an output file.
        if (outputFile.empty() || outputFile[0] != '/')
            throw AutomationError(kHostFailed, "PrintOut", "the output file is no absolute path");
        // Batch mode without pauses makes Ghostscript exit by itself instead of waiting for input.
        // No status at all is treated like a nonzero exit.
        const std::optional<int> status = platform::RunProcess(
            {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ps2write", "-sOutputFile=" + outputFile, pdf}, {},
            kPostScriptTimeoutMs, ec);
        if (!status || *status != 0)
            throw AutomationError(kHostFailed, "PrintOut", "the PostScript could not be written");
        return;
    }
    const std::string queue = QueueForPrinter(printer, ec);
    if (queue.empty())
        throw AutomationError(kHostFailed, "PrintOut", "no print queue for the active printer: " + ec.message());
    std::string message;
    // A result of 0 means that no job was made, and `message` then carries the reason into the
    // exception.
    if (platform::SubmitPrintJob(queue, pdf, "fake host document", ec, &message) == 0)
        throw AutomationError(kHostFailed, "PrintOut", "the print server refused the job: " + message);
}

}  // namespace

void PrintWordDocument(const Json& word, bool toFile, const std::string& outputFile, const std::u16string& printer)
{
    std::error_code ec;
    const std::string pdf = platform::CreateTempFile("", "fake-print", ".pdf", ec);
    if (pdf.empty())
        throw AutomationError(kHostFailed, "PrintOut", "no temporary file: " + ec.message());
    // Deletes the temporary PDF on every way out, including a throw from DrawPages or Deliver. It
    // holds a reference to `pdf`, so it must be declared after it in order to be destroyed first.
    struct Remove {
        const std::string& path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{pdf};
    DrawPages(word, pdf);
    Deliver(pdf, toFile, outputFile, printer);
}

// Prints one landscape page per sheet with at most two lines of text, the name and the first cell.
// An entry without either still gets its page, left blank.
void PrintSheets(const Json& sheets, bool toFile, const std::string& outputFile, const std::u16string& printer)
{
    std::error_code ec;
    const std::string pdf = platform::CreateTempFile("", "fake-sheet", ".pdf", ec);
    if (pdf.empty())
        throw AutomationError(kHostFailed, "PrintOut", "no temporary file: " + ec.message());
    struct Remove {
        const std::string& path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{pdf};
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 842, 595);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    for (const Json& sheet : sheets) {
        // Moves down only after a line is drawn: the name is at 72 and the first cell at 96, or at
        // 72 if there is no name.
        double y = 72;
        for (const char* key : {"name", "firstCell"})
            if (sheet.is_object() && sheet.contains(key) && sheet[key].is_string()) {
                cairo_move_to(cr, 72, y);
                cairo_show_text(cr, sheet[key].get<std::string>().c_str());
                y += 24;
            }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw AutomationError(kHostFailed, "PrintOut", std::string("cannot draw the sheet: ") + cairo_status_to_string(status));
    Deliver(pdf, toFile, outputFile, printer);
}

namespace {

// Pages from..to (1-based) of a list of slides or drawing pages, each of the
// given size with its title, into a PDF delivered as Deliver does.
void PrintTitledPages(const Json& pages, int from, int to, double width, double height, bool toFile,
                      const std::string& outputFile, const std::u16string& printer)
{
    std::error_code ec;
    const std::string pdf = platform::CreateTempFile("", "fake-slides", ".pdf", ec);
    if (pdf.empty())
        throw AutomationError(kHostFailed, "PrintOut", "no temporary file: " + ec.message());
    struct Remove {
        const std::string& path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{pdf};
    // The order matters: once `from` is at least 1 and `to` is not below it, `to` is positive and
    // its cast to size_t is exact. With five pages, 2 to 6 is refused, and an empty list refuses
    // every range.
    if (from < 1 || to < from || size_t(to) > pages.size())
        throw AutomationError(kHostFailed, "PrintOut", "no such pages");
    cairo_surface_t* surface =
        cairo_pdf_surface_create(pdf.c_str(), std::clamp(width, 72.0, 14400.0), std::clamp(height, 72.0, 14400.0));
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 24);
    for (int k = from; k <= to; ++k) {
        // Page numbers start at 1 and the array at 0, so page 1 is element 0.
        const Json& page = pages[size_t(k - 1)];
        if (page.is_object() && page.contains("title") && page["title"].is_string()) {
            cairo_move_to(cr, 36, 72);
            cairo_show_text(cr, page["title"].get<std::string>().c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw AutomationError(kHostFailed, "PrintOut", std::string("cannot draw the pages: ") + cairo_status_to_string(status));
    Deliver(pdf, toFile, outputFile, printer);
}

}  // namespace

// There is no separate flag here: a nonempty `outputFile` selects the file, an empty one the
// printer. A presentation without slides ends in the "no such pages" error.
void PrintPresentation(const Json& presentation, int from, int to, const std::u16string& printer,
                       const std::string& outputFile)
{
    PrintTitledPages(ListOf(presentation, "slides"), from, to, NumberOf(presentation, "width", 720),
                     NumberOf(presentation, "height", 540), !outputFile.empty(), outputFile, printer);
}

void PrintDrawing(const Json& drawing, bool toFile, const std::string& outputFile, const std::u16string& printer)
{
    const Json& pages = ListOf(drawing, "pages");
    // Takes the minimum as size_t before narrowing to int. Pages after the first 10000 are left
    // out, and a drawing without pages passes the range 1 to 0, which is refused.
    PrintTitledPages(pages, 1, int(std::min<size_t>(pages.size(), kMaxPrintedPages)), NumberOf(drawing, "width", 612),
                     NumberOf(drawing, "height", 792), toFile, outputFile, printer);
}

}  // namespace platform::automation
