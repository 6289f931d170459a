#pragma once
// CTextStore: the decoded text of a source, kept in an unnamed file of the
// working folder (gone with the store, whatever becomes of the process) and
// read back a window at a time, so a long book's text does not stay in the
// process's memory; in memory when no file can be made. Append while
// decoding, then Copy the windows the layout takes. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

class CTextStore
{
public:
    CTextStore() = default;
    ~CTextStore();
    CTextStore(const CTextStore&) = delete;
    CTextStore& operator=(const CTextStore&) = delete;

    // Starts an empty store in `folder` (UTF-8; empty: the private temporary folder).
    void Open(const std::string& folder);
    // False once a write failed (the text is then incomplete).
    bool Append(const char16_t* units, size_t count);
    // Ends the appending; false when a write failed.
    bool Finish();
    size_t size() const { return m_size; }
    // `out` = at most `count` units from `start` (fewer at the end); false when reading fails.
    bool Copy(size_t start, size_t count, std::u16string& out) const;
    // Frees the text; the store is empty again.
    void Close();

private:
    bool Flush();

    int m_fd = -1;
    size_t m_size = 0;      // units appended
    size_t m_written = 0;   // units in the file
    bool m_failed = false;
    std::u16string m_pending;  // units not yet written (all of them without a file)
};
