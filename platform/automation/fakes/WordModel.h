#pragma once
// A Word document described as a document (paragraphs, tables, shapes,
// links, page setup, properties) turned into the fake host's object graph.
#include <nlohmann/json_fwd.hpp>

namespace platform::automation {

// The "objects" and "progIds" of a model whose "word" member describes one
// document opened in a fake Word; throws AutomationError on a description
// it cannot read. See FakeHost.h for the description's fields.
nlohmann::json ExpandWordDocument(const nlohmann::json& word);
// The same for a presentation opened in a fake PowerPoint.
nlohmann::json ExpandPresentation(const nlohmann::json& presentation);
// The same for a workbook opened in a fake Excel or WPS spreadsheet.
nlohmann::json ExpandWorkbook(const nlohmann::json& workbook);
// A described Visio drawing as the object graph of Visio.Application.
nlohmann::json ExpandDrawing(const nlohmann::json& drawing);

}  // namespace platform::automation
