// zemtool sax-dump [--schema SCHEMA.bsg] FILE...
//
// Prints "# FILE", then one line per event: "S name", "A name=value",
// "C text", "E name". Typed values of binary XML are printed as the project's
// XML writer writes them (integers in decimal, reals "%f" without trailing
// zeros, "true"/"false"). In values a backslash, line feed, carriage return
// and tab are written \\ \n \r \t. Exit status 1 when a file does not read.
#include "SaxDump.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/EosStream.h"
#include "ToolText.h"
#include "platform/CodePage.h"
#include "storage/SaxHandler.h"
#include "storage/SxcPartReader.h"

namespace {

// Turns a value into text by its kind; kinds without a case of their own are taken from the text
// member.
std::string ValueText(const SaxValue* value)
{
    // Large enough for the longest double in fixed form: a sign, 309 digits, the point and 6
    // decimals make 317 characters.
    char buffer[400];
    switch (value->kind) {
    case SAX_VALUE_BOOL:
        return value->integer ? "true" : "false";
    case SAX_VALUE_INT: {
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value->integer).ptr;
        return std::string(buffer, end);
    }
    case SAX_VALUE_DOUBLE: {
        // to_chars ignores the locale, so the decimal separator is a point, which the trimming
        // below relies on.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value->real, std::chars_format::fixed, 6);
        std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
        // 2.500000 becomes "2.5", and 3.000000 becomes "3." and then "3". Without a point nothing
        // is trimmed, so zeros of a whole number could not be lost.
        if (text.find('.') != std::string::npos) {
            while (!text.empty() && text.back() == '0')
                text.pop_back();
            if (!text.empty() && text.back() == '.')
                text.pop_back();
        }
        return text;
    }
    default:
        return Utf8(value->text);
    }
}

// Writes each event as soon as the reader reports it and keeps no state between events. Values are
// escaped so that an event stays on one line; names are written as they come.
class DumpHandler final : public IXmlSaxHandler {
public:
    explicit DumpHandler(FILE* out) : m_out(out) {}
    int32_t StartElement(const char16_t* name) override { return Line("S ", Utf8(name)); }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        return Line("A ", Utf8(name) + "=" + Escaped(ValueText(value)));
    }
    int32_t Characters(const SaxValue* value) override { return Line("C ", Escaped(ValueText(value))); }
    int32_t EndElement(const char16_t* name) override { return Line("E ", Utf8(name)); }

private:
    // Returns 0 in every case, and the callbacks pass that on to the reader as success.
    int32_t Line(const char* tag, const std::string& text)
    {
        std::fputs(tag, m_out);
        std::fwrite(text.data(), 1, text.size(), m_out);
        std::fputc('\n', m_out);
        return 0;
    }
    // Borrowed from the caller and not closed here.
    FILE* m_out;
};

// Loads the whole file first because ParseMemory takes one block. Returns 1 when the file does not
// open, otherwise the reader's own code.
int32_t ReadFile(IXmlSaxReader& reader, const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 1;
    std::string bytes;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    std::fclose(file);
    return reader.ParseMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace

int RunSaxDump(int argc, char** argv)
{
    int first = 0;
    std::unique_ptr<CSxcPartReader> binary;
    // Takes the option only when a value follows it; the file names then start at index 2.
    if (argc >= 2 && std::strcmp(argv[0], "--schema") == 0) {
        std::u16string schema = platform::Utf8ToUtf16(argv[1]).value_or(u"");
        binary.reset(CSxcPartReader::FromSchemaFile(schema.c_str()));
        if (!binary || !binary->HasSchema()) {
            std::fprintf(stderr, "zemtool: cannot load the schema %s\n", argv[1]);
            return 1;
        }
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: zemtool sax-dump [--schema SCHEMA.bsg] FILE...\n");
        return 2;
    }
    DumpHandler handler(stdout);
    int status = 0;
    for (int i = first; i < argc; ++i) {
        std::printf("# %s\n", argv[i]);
        std::unique_ptr<IXmlSaxReader> text;
        // With --schema one reader, holding the loaded schema, serves all the files. Otherwise
        // each file gets a new text reader, which `text` owns until the end of the pass.
        IXmlSaxReader* reader = binary.get();
        if (!reader) {
            text.reset(CreateSaxReader());
            reader = text.get();
        }
        // Set on every pass because a text reader is new each time.
        reader->SetHandler(&handler);
        int32_t code = ReadFile(*reader, argv[i]);
        // A failed file sets the status but does not stop the run; events already printed for it
        // stay in the output.
        if (code != 0) {
            std::fprintf(stderr, "zemtool: %s: read failed with %d\n", argv[i], code);
            status = 1;
        }
    }
    return status;
}
