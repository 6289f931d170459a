#pragma once
// The temporary files a font embedder writes its font programs to before it
// reads them back into the document: each in a private folder of its own
// (owned, so a killed run's folder is cleaned by a later one) under the
// kernel's temporary folder, created exclusively, and all removed with the
// object.
#include <string>
#include <vector>

// The folder HUL_Initialize was given for temporary files (empty: the
// process's private temporary folder).
void PdfSetKernelTempFolder(const std::string& folder);
std::string PdfKernelTempFolder();

class CPdfTempFontFiles {
public:
    // parent: where the private folder is made (empty: the kernel's folder).
    explicit CPdfTempFontFiles(const std::string& parent = std::string());
    virtual ~CPdfTempFontFiles();
    CPdfTempFontFiles(const CPdfTempFontFiles&) = delete;
    CPdfTempFontFiles& operator=(const CPdfTempFontFiles&) = delete;

    // A new empty file "FontFile-N-XXXXXX" of this object's folder; 0 with
    // its path in out, else an errno value (out empty).
    int NewTempFontFile(std::string* out);
    // Deletes every file this object made; the counter starts again.
    void DeleteTempFontFiles();

    const std::string& GetFolder() const { return m_folder; }
    int GetCounter() const { return m_counter; }

private:
    std::string m_folder;
    int m_folderError = 0;
    int m_counter = 0;
    std::vector<std::string> m_created;
};
