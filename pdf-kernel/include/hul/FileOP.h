#pragma once
// The file callbacks through which the kernel reads and writes PDF files.
// Positions and sizes are 64-bit. As an output the serialiser uses Write and
// brackets the raw data of each stream with BeginData and EndData.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class IHULCBFileOP {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual int64_t GetSize() = 0;
    // origin 0 start, 1 current, 2 end; answers the new position.
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Answers the count written; short of count on a failure.
    virtual int64_t Write(const void* bytes, int64_t count) = 0;
    virtual void Close() = 0;
    virtual bool SetMode(int32_t mode) = 0;
    virtual int64_t Tell() = 0;
    // out: 260 UTF-16 units.
    virtual void GetFilePath(char16_t* out) = 0;
    virtual void SetFilePath(const char16_t* path) = 0;
    virtual ~IHULCBFileOP() = default;
    virtual void BeginData() {}
    virtual int64_t WriteData(const void* bytes, int64_t count) { return Write(bytes, count); }
    virtual void EndData() {}
};

// The callbacks over a C stdio file opened on a path (read-only until
// SetMode(1) reopens it for update). Not reference-counted: its owner deletes
// it. The same source is built into the conversion core (CAPKFileOP).
// While read-only, positions are kept here and reads go through a window of
// the file read at its offset (pread), so that a seek costs no system call
// and the small reads of a parser one read of the window; after SetMode(1)
// every call goes through the stdio file. One caller at a time.
class CHULStdioFileOP : public IHULCBFileOP {
public:
    explicit CHULStdioFileOP(const char16_t* path);
    ~CHULStdioFileOP() override;
    CHULStdioFileOP(const CHULStdioFileOP&) = delete;
    CHULStdioFileOP& operator=(const CHULStdioFileOP&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    int32_t AddRef() override { return 0; }
    int32_t Release() override { return 0; }
    int64_t GetSize() override;
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* bytes, int64_t count) override;
    void Close() override;
    bool SetMode(int32_t mode) override;
    int64_t Tell() override;
    void GetFilePath(char16_t* out) override;
    void SetFilePath(const char16_t* path) override;

private:
    int64_t ReadAt(void* buffer, int64_t count);

    std::FILE* m_file = nullptr;
    int32_t m_mode = 0;
    std::u16string m_path;
    int64_t m_position = 0;  // read-only: the position
    // The bytes read last (not cleared first: only what was read is used).
    std::unique_ptr<uint8_t[]> m_window;
    int64_t m_windowStart = 0;
    size_t m_windowSize = 0;
};

// The callbacks over bytes in memory: reads the bytes given, writes grow them.
class CHULMemoryFileOP : public IHULCBFileOP {
public:
    CHULMemoryFileOP() = default;
    CHULMemoryFileOP(const void* data, size_t size);

    const std::vector<uint8_t>& Data() const { return m_data; }
    std::string Text() const { return std::string(m_data.begin(), m_data.end()); }
    int32_t AddRef() override { return 0; }
    int32_t Release() override { return 0; }
    int64_t GetSize() override { return static_cast<int64_t>(m_data.size()); }
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* bytes, int64_t count) override;
    void Close() override {}
    bool SetMode(int32_t mode) override { return true; }
    int64_t Tell() override { return m_pos; }
    void GetFilePath(char16_t* out) override;
    void SetFilePath(const char16_t* path) override { m_path = path ? path : u""; }

private:
    std::vector<uint8_t> m_data;
    int64_t m_pos = 0;
    std::u16string m_path;
};
