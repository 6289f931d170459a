// The document kernel's SAX readers over hostile parts. The first byte
// chooses the reader: even, XML text; odd, binary XML over the schema that
// bit 1 picks (the schema identifier of the part is set to it so that the
// decoding gets past the header). The rest is the part, read from memory.
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSchemas.h"
#include "storage/SxcPartReader.h"
#include "storage/XmlSaxReader.h"

namespace {

// Touches every value it is given.
class Sink final : public IXmlSaxHandler {
public:
    int32_t StartElement(const char16_t* name) override { return Touch(name) % 7 == 3; }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override { return Touch(name) + Value(value); }
    int32_t Characters(const SaxValue* value) override { return Value(value); }
    int32_t EndElement(const char16_t* name) override { return Touch(name); }

private:
    static int32_t Touch(const char16_t* text)
    {
        int32_t sum = 0;
        while (*text)
            sum += *text++;
        return sum;
    }
    static int32_t Value(const SaxValue* value)
    {
        return value->kind == SAX_VALUE_TEXT ? Touch(value->text) : value->kind;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Sink sink;
    std::vector<uint8_t> part(data + 1, data + size);
    std::unique_ptr<IXmlSaxReader> reader;
    if (data[0] & 1) {
        const SchemaRef& schema = fuzzschema::Schema(data[0] >> 1);
        if (part.size() >= 25)
            std::memcpy(part.data() + 9, schema.id, 16);
        reader.reset(CreateBinaryXmlReader(schema));
    } else {
        reader.reset(CreateSaxReader());
    }
    reader->SetHandler(&sink);
    reader->ParseMemory(part.data(), static_cast<int64_t>(part.size()));
    return 0;
}
