#pragma once
// The temporary PostScript file that RichInput and EioInput have their
// source printed into, and its reader: the file is made empty in the private
// temporary folder ("<prefix>XXXXXX.tmp") before the printing, and handed out
// to the host in pieces afterwards.
#include <cstdint>
#include <string>

namespace ipn {

// Makes the empty file; "" when the private temporary folder cannot be had.
std::string CreatePsTempFile(const char* prefix);

class CFileMapping {
public:
    explicit CFileMapping(std::string path) : m_path(std::move(path)) {}
    ~CFileMapping();
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // Opens the file for reading and takes its length; false when it cannot.
    bool Open();
    // The next piece of at most *size bytes; *size is set to the bytes
    // copied. Non-zero when the end is reached.
    int ReadPiece(char* buffer, unsigned* size);
    // Closes the file and removes it: nobody else knows its name.
    void Discard();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    uint32_t m_length = 0;
    uint32_t m_position = 0;
};

}  // namespace ipn
