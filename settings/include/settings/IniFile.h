#pragma once
// INI files held whole in memory: read at construction, queried and changed in
// memory, written back whole by UpdateFile (or on destruction when asked).
//
// Names, values and paths are narrow text in the ANSI code page; the file's
// bytes are neither converted nor checked. Names compare without case (ASCII
// letters). The file is written with sections and keys sorted by their
// upper-cased names, every line ending in CR LF; comments, blank lines and
// the original order are not kept. Writing replaces the file atomically.
//
// An object belongs to one thread at a time. Two objects on one file do not
// see each other's changes; the last UpdateFile wins.
#include <map>
#include <memory>
#include <string>
#include <vector>

using IniStringList = std::vector<std::string>;

// Results of the write operations and of UpdateFile.
enum IniResult : int
{
    kIniFailed = 0,     // null argument, read-only file, bad path, write failure
    kIniOk = 1,
    kIniTruncated = 2,  // stored, but cut to kIniMaxValueBytes
};

inline constexpr std::size_t kIniMaxValueBytes = 254;  // longest value stored or returned
inline constexpr std::size_t kIniMaxPathBytes = 259;   // longest path accepted

class CIniKey
{
public:
    CIniKey(std::string name, std::string value);
    virtual ~CIniKey();

    const std::string& GetName() const { return m_name; }
    const std::string& GetValue() const { return m_value; }
    void SetValue(std::string value) { m_value = std::move(value); }

private:
    std::string m_name;
    std::string m_value;
};

// A section owns its keys, ordered by upper-cased name; a key keeps the name
// it was first given.
class CIniSection
{
public:
    explicit CIniSection(std::string name);
    virtual ~CIniSection();

    const std::string& GetName() const { return m_name; }
    void SetValue(const std::string& key, const std::string& value);
    const CIniKey* FindKey(const std::string& key) const;
    bool DeleteKey(const std::string& key);
    std::size_t GetKeyCount() const { return m_keys.size(); }
    void GetKeyNames(IniStringList& out) const;
    void GetKeyLines(IniStringList& out) const;

private:
    std::string m_name;
    std::map<std::string, std::unique_ptr<CIniKey>> m_keys;
};

class CCustomIniFile
{
public:
    CCustomIniFile(const char* path, int saveOnDestroy, int encrypted);
    virtual ~CCustomIniFile();
    CCustomIniFile(const CCustomIniFile&) = delete;
    CCustomIniFile& operator=(const CCustomIniFile&) = delete;

    // The returned buffer belongs to the object and is overwritten by the next
    // read; it holds at most kIniMaxValueBytes bytes. A missing or empty value
    // gives the default (null default: empty). decodeNewlines turns "%d" into CR LF.
    virtual const char* ReadString(const char* section, const char* key,
                                   const char* defaultValue, int decodeNewlines) = 0;
    // encodeNewlines stores each CR LF as "%d". An IniResult.
    virtual int WriteString(const char* section, const char* key, const char* value,
                            int encodeNewlines) = 0;

    virtual int ReadInteger(const char* section, const char* key, int defaultValue);
    virtual int WriteInteger(const char* section, const char* key, int value);
    virtual int ReadBool(const char* section, const char* key, int defaultValue);
    virtual int WriteBool(const char* section, const char* key, int value);
    virtual double ReadFloat(const char* section, const char* key, double defaultValue);
    virtual int WriteFloat(const char* section, const char* key, double value);

    virtual int ReadSections(IniStringList* list) = 0;
    virtual int ReadSection(const char* section, IniStringList* list) = 0;
    virtual int ReadSectionValues(const char* section, IniStringList* list) = 0;
    virtual int EraseSection(const char* section) = 0;
    // 1 removed or no such section; 0 no such key in an existing section, or null.
    virtual int DeleteKey(const char* section, const char* key) = 0;
    virtual int UpdateFile() = 0;

    const char* GetPath() const { return m_path.c_str(); }
    // False when the path given was null, empty or longer than kIniMaxPathBytes.
    bool HasValidPath() const { return m_pathValid; }
    int IsReadOnly() const { return m_readOnly; }
    // True when the last ReadString had to cut its text to the buffer.
    bool LastReadTruncated() const { return m_lastReadTruncated; }
    // True when the file exists but could not be read (or deciphered): the
    // object then lacks its entries, and UpdateFile refuses to replace it.
    bool LoadFailed() const { return m_loadFailed; }

protected:
    void FileIsWritable();

    std::string m_path;
    bool m_pathValid = false;
    int m_readOnly = 0;
    int m_saveOnDestroy = 0;
    int m_encrypted = 0;
    bool m_lastReadTruncated = false;
    bool m_loadFailed = false;
    char m_readBuffer[kIniMaxValueBytes + 1] = {};
};

class CMemIniFile : public CCustomIniFile
{
public:
    CMemIniFile(const char* path, int saveOnDestroy, int encrypted);
    ~CMemIniFile() override;

    const char* ReadString(const char* section, const char* key, const char* defaultValue,
                           int decodeNewlines) override;
    int WriteString(const char* section, const char* key, const char* value,
                    int encodeNewlines) override;
    int ReadSections(IniStringList* list) override;
    int ReadSection(const char* section, IniStringList* list) override;
    int ReadSectionValues(const char* section, IniStringList* list) override;
    int EraseSection(const char* section) override;
    int DeleteKey(const char* section, const char* key) override;
    int UpdateFile() override;

    // 1 read (and, when enciphered, deciphered); 0 otherwise, the object empty.
    int LoadFromFile(const char* path);
    // 1 written or nothing to write; 0 bad path or write failure.
    int SaveToFile(const char* path);
    // Replaces the content with the parsed text (read up to its first NUL).
    void ParseText(const char* text, std::size_t length);
    // The file's lines as UpdateFile writes them, without line ends.
    void GetLines(IniStringList& out) const;

protected:
    CIniSection* FindSection(const std::string& name) const;
    CIniSection* FindOrAddSection(const std::string& name);

    std::map<std::string, std::unique_ptr<CIniSection>> m_sections;
};

// The INI file class that callers construct.
class COptimizeIniFile : public CMemIniFile
{
public:
    // load: read the file now. saveOnDestroy: UpdateFile in the destructor.
    // encrypted: the file is Base64 text of the enciphered content.
    explicit COptimizeIniFile(const char* path, int load = 1, int saveOnDestroy = 0,
                              int encrypted = 0);
    ~COptimizeIniFile() override;

    // True when the section exists and holds at least one key.
    int SectionHasKeys(const char* section);
};
