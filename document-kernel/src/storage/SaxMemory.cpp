/*
 * Lets a reader parse a byte block by wrapping it in a memory stream that lives only until
 * ParseStream returns; a failure to open passes its stream code through.
 */
#include <exception>
#include <memory>
#include <new>

#include "base/EosMemoryStream.h"
#include "storage/SaxHandler.h"

int32_t ParseMemoryAsStream(IXmlSaxReader& reader, const void* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return SAX_E_INVALID_ARG;
    std::unique_ptr<CEosMemoryStream> stream;
    try {
        stream = std::make_unique<CEosMemoryStream>(const_cast<void*>(bytes), length, length);
    } catch (const std::bad_alloc&) {
        return SAX_E_NO_MEMORY;
    } catch (const std::exception&) {
        return SAX_E_PARSE;
    }
    int32_t code = stream->Open(EOS_MODE_READ);
    if (code != EOS_OK)
        return code;
    return reader.ParseStream(stream.get());
}
