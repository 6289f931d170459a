/*
 * Passes one fuzz input through the reading exports, which take a path and not a buffer.
 * FuzzWriteZid stores the bytes under the path from FuzzZidPath and returns that path in UTF-16
 * for FuzzReadAll, which calls the exports one after another. Lists are read in two calls, first
 * for the count and then into an array of that size, and the media lists lead on to the data of
 * their items. The path stays the same for the whole process, so an input overwrites the one
 * before it.
 */
#pragma once
// The fuzz input as a ZID file in a private folder, and every reading export over it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "razuz/RazuzAzav.h"

inline std::string FuzzZidPath()
{
    // The initialiser runs on the first call alone, so one folder and one exit handler serve the
    // whole run.
    static std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-zid-XXXXXX";
        // mkdtemp changes its argument in place, so it gets a writable copy with a terminating
        // zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        const char* folder = ::mkdtemp(buffer.data());
        // Static because the exit handler captures nothing. It is also built before the handler is
        // registered, so the handler runs before this string is destroyed.
        static std::string made = folder ? folder : "";
        // The folder and what the conversion left beside the input go at exit.
        std::atexit([] {
            if (made.empty())
                return;
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return (folder ? made : std::string("/tmp")) + "/input.zid";
    }();
    return path;
}

// Opening with "wb" empties the file first, so nothing of a longer earlier input remains. An empty
// input leaves an empty file, which is a case of its own for the exports.
inline std::u16string FuzzWriteZid(const uint8_t* data, size_t size)
{
    const std::string path = FuzzZidPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return std::u16string(path.begin(), path.end());
}

template <class T>
void FuzzList(int (*get)(const char16_t*, T*, int*), const char16_t* path)
{
    int count = 0;
    // The count comes from the input, so lists of 65536 records or more are left out to keep a
    // damaged count from using up memory. The second call gets the same count back along with the
    // array.
    if (get(path, nullptr, &count) && count > 0 && count < (1 << 16)) {
        std::vector<T> records(static_cast<size_t>(count));
        get(path, records.data(), &count);
    }
}

inline void FuzzReadAll(const char16_t* path)
{
    char16_t text[kZidVersionTextUnits];
    uint8_t major = 0, minor = 0;
    GetZIDVersion(path, text, &major, &minor);
    FuzzList(GetCatalog, path);
    FuzzList(GetCatalogZID2X, path);
    FuzzList(GetPageSegInfoData, path);
    // The six counts stand in the order of the export's parameters: n[0] goes with the page links
    // and n[5] with the last list. The third and fifth lists share one record type, so the
    // compiler wouldn't notice if they were swapped.
    int n[6] = {};
    if (GetHyperLink(path, nullptr, &n[0], nullptr, &n[1], nullptr, &n[2], nullptr, &n[3], nullptr, &n[4], nullptr,
                     &n[5])) {
        std::vector<__tagGOTOPAGELINK> a(static_cast<size_t>(n[0]));
        std::vector<__tagADDRESSLINK> b(static_cast<size_t>(n[1]));
        std::vector<__tagSOUNDLINK> c(static_cast<size_t>(n[2]));
        std::vector<__tagMOVIELINK> d(static_cast<size_t>(n[3]));
        std::vector<__tagSOUNDLINK> e(static_cast<size_t>(n[4]));
        std::vector<__tagFFNLINK> f(static_cast<size_t>(n[5]));
        GetHyperLink(path, a.data(), &n[0], b.data(), &n[1], c.data(), &n[2], d.data(), &n[3], e.data(), &n[4],
                     f.data(), &n[5]);
    }
    int count = 0;
    if (GetMediaInfoList(path, nullptr, &count) && count > 0 && count < (1 << 16)) {
        std::vector<__tagMEDIAINFO> infos(static_cast<size_t>(count));
        GetMediaInfoList(path, infos.data(), &count);
        for (const auto& info : infos) {
            // The buffer has exactly the length that the list reported, so a write beyond it
            // leaves the vector, where an address sanitizer can see it.
            std::vector<uint8_t> data(info.length);
            GetMediaData(path, static_cast<int>(info.identifier), static_cast<int>(info.length), data.data());
        }
    }
    count = 0;
    if (GetFFNMediaInfoList(path, nullptr, &count) && count > 0 && count < (1 << 16)) {
        std::vector<__tagFFNMEDIAINFO> entries(static_cast<size_t>(count));
        GetFFNMediaInfoList(path, entries.data(), &count);
        for (const auto& entry : entries) {
            // This export takes the whole list record, where GetMediaData takes an identifier and
            // a length.
            std::vector<uint8_t> data(entry.length);
            GetFFNMediaData(path, entry, data.data());
        }
    }
    // Both exports have the same signature, which lets one loop serve them; here the first call
    // gives a size in bytes and not a number of records.
    for (auto get : {GetCoverData, GetBookInfoData}) {
        int size = 0;
        if (get(path, nullptr, &size) && size > 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            get(path, bytes.data(), &size);
        }
    }
}
