#pragma once
// CQuirDiagnostics: the log of reading problems of one opened file. Each
// entry has a level (3 fatal, 2 error, 1 warning), a code (1001-1024 from the
// part reader, 1030-1261 from the object checks), the part path current when
// it was reported and, once set, the element path where it occurred. Messages
// are built from the message table on first request. One thread at a time.
#include <cstdint>
#include <string>
#include <vector>

enum QuirDiagnosticLevel : int32_t {
    QUIR_DIAG_WARNING = 1,
    QUIR_DIAG_ERROR = 2,
    QUIR_DIAG_FATAL = 3,
};

// Codes of the part reader.
enum QuirReadCode : int32_t {
    QUIR_READ_PARSE = 1001,
    QUIR_READ_UNEXPECTED_ATTRIBUTE = 1002,
    QUIR_READ_UNEXPECTED_ELEMENT = 1003,
    QUIR_READ_UNEXPECTED_TEXT = 1004,
    QUIR_READ_DEPRECATED_ATTRIBUTE = 1005,
    QUIR_READ_DEPRECATED_ELEMENT = 1006,
    QUIR_READ_DUPLICATE_ATTRIBUTE = 1007,
    QUIR_READ_DUPLICATE_ELEMENT = 1008,
    QUIR_READ_MISSING_ATTRIBUTE = 1009,
    QUIR_READ_MISSING_ELEMENT = 1010,
    QUIR_READ_MISSING_TEXT = 1011,
    QUIR_READ_NOT_WELL_FORMED = 1012,
    QUIR_READ_TOO_DEEP = 1013,
    QUIR_READ_INVALID_ROOT = 1021,
    QUIR_READ_BAD_ATTRIBUTE = 1022,
    QUIR_READ_BAD_ELEMENT = 1023,
    QUIR_READ_BAD_TEXT = 1024,
};

struct QuirDiagnosticEntry {
    int32_t level = QUIR_DIAG_ERROR;
    int32_t code = 0;
    std::u16string partPath;
    std::u16string message;
};

class CQuirDiagnostics {
public:
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetCurrentPath(const char16_t* path);

    void ReportFatal(int32_t code, const char16_t* name);
    void ReportError(int32_t code, int32_t objectId);
    void ReportErrorAt(int32_t code, const char16_t* name);
    void ReportWarning(int32_t code, int32_t objectId);
    void ReportWarningAt(int32_t code, const char16_t* name);
    // Gives the last entry its element path, when it has none yet.
    void SetLastPath(const std::u16string& xpath);

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Level, code, part path and message of an entry; {2, 0} for an index out of range.
    QuirDiagnosticEntry GetEntry(int32_t index);
    // The element path of an entry (empty when none was set or out of range).
    std::u16string GetPath(int32_t index) const;

    // The table text of a code with its placeholder, or null.
    static const char16_t* MessageFormat(int32_t code);

private:
    struct Entry {
        int32_t level;
        int32_t code;
        std::u16string partPath;
        std::u16string xpath;
        std::u16string itemName;
        std::u16string message;
        int32_t objectId;
    };
    void Add(int32_t level, int32_t code, const char16_t* name, int32_t objectId);
    void BuildMessage(Entry& entry);

    std::vector<Entry> m_entries;
    std::u16string m_partPath;
    bool m_enabled = true;
};
