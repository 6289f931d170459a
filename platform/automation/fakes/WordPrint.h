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

}  // namespace platform::automation
