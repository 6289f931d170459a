#pragma once
// The PDF files of the TeX documentation joined into one file by qpdf, the
// source of the PDF kernel's benchmark files.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
