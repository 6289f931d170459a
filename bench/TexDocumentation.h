#pragma once
// The PDF files of the TeX documentation joined into one file by qpdf, the
// source of the PDF kernel's benchmark files.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/TempNames.h"

inline std::string BenchQuote(const std::string& text)
{
    return "'" + text + "'";
}

// Joins every PDF below /usr/share/doc/texlive-doc into target (sources qpdf
// cannot read are skipped with a warning, status 3).
inline void JoinTexDocumentation(const std::string& target)
{
    std::error_code ec;
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/doc/texlive-doc", ec))
        if (entry.path().extension() == ".pdf")
            sources.push_back(entry.path().string());
    std::sort(sources.begin(), sources.end());
    std::string list;
    for (const auto& source : sources)
        list += ' ' + BenchQuote(source);
    const std::string command = "qpdf --warning-exit-0 --empty --pages" + list + " -- " + BenchQuote(target);
    std::system((command + " 2>/dev/null").c_str());
}

// The first pages of the joined documentation in a file of a temporary folder
// (removed with the object).
class CBenchTexPages {
public:
    CBenchTexPages(int pages, const char* prefix)
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", prefix, ec);
        const std::string all = m_root + "/all.pdf";
        m_file = m_root + "/pages.pdf";
        JoinTexDocumentation(all);
        const std::string range = " 1-" + std::to_string(pages) + " -- ";
        std::system(("qpdf --warning-exit-0 --empty --pages " + BenchQuote(all) + range + BenchQuote(m_file) +
                     " 2>/dev/null").c_str());
    }
    ~CBenchTexPages()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    CBenchTexPages(const CBenchTexPages&) = delete;
    CBenchTexPages& operator=(const CBenchTexPages&) = delete;
    const std::string& File() const { return m_file; }

private:
    std::string m_root;
    std::string m_file;
};
