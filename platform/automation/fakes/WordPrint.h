#pragma once
// PrintOut of the fake Word: the described document's pages drawn into a
// PDF, submitted to the queue of the active printer or, to a file, written
// as PostScript.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform::automation {

// `word` is the document description (see FakeHost.h). With `toFile` the
// PostScript goes to `outputFile`; otherwise the PDF is submitted to the
// print queue `printer` stands for. Throws AutomationError on failure.
void PrintWordDocument(const nlohmann::json& word, bool toFile, const std::string& outputFile,
                       const std::u16string& printer);
// Slides from..to (1-based, within the presentation) of a described
// presentation, each one page of the slide size with its texts.
// Sheets of a described workbook (a list): a page each with its name and
// first cell, into the queue `printer` names or, to a file, as PostScript.
void PrintSheets(const nlohmann::json& sheets, bool toFile, const std::string& outputFile,
                 const std::u16string& printer);
// A non-empty outputFile prints to that file as PostScript.
void PrintPresentation(const nlohmann::json& presentation, int from, int to, const std::u16string& printer,
                       const std::string& outputFile = "");
// Every page of a described Visio drawing, each of the drawing's size with
// its title: to a file as PostScript, else into the queue `printer` names.
void PrintDrawing(const nlohmann::json& drawing, bool toFile, const std::string& outputFile,
                  const std::u16string& printer);

}  // namespace platform::automation
