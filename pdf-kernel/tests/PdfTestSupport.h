#pragma once
// Small helpers of the PDF kernel's tests: documents and lexers over bytes.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hul/Document.h"
#include "hul/PdfLexer.h"
#include "hul/PdfParser.h"

// A document opened over bytes in memory; the bytes live as long as it.
struct MemoryDoc {
    explicit MemoryDoc(const std::string& bytes) : file(bytes.data(), bytes.size()) {
        opened = doc.OpenDoc(&file, 0, 1);
    }
    CHULMemoryFileOP file;
    CDLDoc doc;
    bool opened = false;
};

// A lexer over text, with its own name table.
class TextLexer {
public:
    explicit TextLexer(const std::string& text) : m_names(new CPdfNameTable()) {
        m_names->AddRef();
        m_lexer = new CPDFLexer(new CPDFBufferStream(text.data(), static_cast<int64_t>(text.size())), m_names);
        m_lexer->AddRef();
    }
    ~TextLexer() {
        m_lexer->Release();
        m_names->Release();
    }
    CHULObjectHandle Next() {
        CHULObjectHandle token;
        m_lexer->GetToken(&token);
        return token;
    }
    CPDFLexer* Lexer() const { return m_lexer; }
    CPdfNameTable* Names() const { return m_names; }

private:
    CPdfNameTable* m_names;
    CPDFLexer* m_lexer;
};

// A classic file of numbered bodies with a correct cross-reference table.
inline std::string BuildPdf(const std::vector<std::pair<int, std::string>>& objects, const std::string& trailer,
                            const std::string& junk = "")
{
    std::string out = junk + "%PDF-1.4\n";
    const size_t base = junk.size();
    int count = 0;
    std::vector<std::pair<int, size_t>> offsets;
    for (const auto& [number, body] : objects) {
        offsets.emplace_back(number, out.size() - base);
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        count = std::max(count, number + 1);
    }
    const size_t xref = out.size() - base;
    out += "xref\n0 " + std::to_string(count) + "\n";
    for (int n = 0; n < count; ++n) {
        char row[32];
        size_t offset = 0;
        for (const auto& [number, at] : offsets)
            if (number == n)
                offset = at;
        if (offset)
            std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
        else
            std::snprintf(row, sizeof(row), "%010d 65535 f \n", 0);
        out += row;
    }
    out += "trailer\n<< /Size " + std::to_string(count) + " " + trailer + " >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}

// Runs a shell command and answers its standard output.
inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// A new folder under TMPDIR (or /tmp) that the caller removes; empty on failure.
inline std::string MakeTempFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// Data deflated with zlib's defaults.
inline std::string Deflate(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}
