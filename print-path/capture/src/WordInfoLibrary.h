#pragma once
// The Word structure library (libDocInfoProbe.so) as print capture uses it:
// loaded from this library's folder on first need, its exports found by
// name, its XML parser started before the first per-page structure read, and
// stopped and unloaded with the job document.
#include <cstdint>
#include <string>

#include "docinfo/DocInfoProbe.h"

// Result codes of the Word structure steps of a job.
inline constexpr int32_t kPrintNoWordOutline = 16648;
inline constexpr int32_t kPrintNoAction = 17160;
inline constexpr int32_t kPrintNoWordLibrary = 17666;
inline constexpr int32_t kPrintNoStructureRoot = 18946;
inline constexpr int32_t kPrintNoStructureObject = 18947;

class CWordInfoLibrary {
public:
    CWordInfoLibrary() = default;
    ~CWordInfoLibrary();
    CWordInfoLibrary(const CWordInfoLibrary&) = delete;
    CWordInfoLibrary& operator=(const CWordInfoLibrary&) = delete;

    // Loads the library once; false when it is missing or cannot be loaded.
    bool Load();
    // XMLParserInitialize, repeated on later calls while it has returned 0.
    void StartParser();

    DocInfoOutlineForQuirFunction outline = nullptr;
    DocInfoGotoLinksFunction gotoLinks = nullptr;
    DocInfoAddressLinksFunction addressLinks = nullptr;
    DocInfoStructByPageFunction structByPage = nullptr;

    // The library's file, beside print capture.
    static std::string LibraryPath();

private:
    void* m_handle = nullptr;
    bool m_tried = false;
    int32_t m_parserStarted = 0;
};
