#pragma once
// Private folders, files, commands and XML snippets of the Word-structure tests.
#include <cstdint>
#include <string>
#include <vector>

namespace docinfotest {

// A private folder per test, removed at the end.
class Folder {
public:
    Folder();
    ~Folder();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::u16string Wide(const std::string& utf8);
std::string Utf8(const std::u16string& text);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
// Runs a command and returns its standard output; status in *status.
std::string Run(const std::string& command, int* status = nullptr);

// A Word-structure XML: the declaration and `body` inside `WordInfo`.
std::string InfoXml(const std::string& body);

// Sets the idle pages for the life of the object.
class IdlePages {
public:
    explicit IdlePages(std::vector<int32_t> pages);
    ~IdlePages();
};

// A scripted fake Word document for the structure walkers: a numbered
// heading on page 1, a heading over pages 3 to 5, a paragraph in a table, a
// shape on page 2, a table over pages 2 to 4. `markerMeasured`: whether
// GetPoint answers for the marker shape. "FAILURES" stands where the
// scripted failures go.
std::string StructureModel(bool markerMeasured);

}  // namespace docinfotest
