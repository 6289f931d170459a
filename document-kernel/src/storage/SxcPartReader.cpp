/*
 * Decodes binary XML against a schema fixed at construction and passes the result to a SAX
 * handler. The stream and file entry points wrap their input as a byte source and end in
 * ParseByteSource, which runs the decoder with a fresh sink adapter. The handler and user data
 * must be set before a parse, because they are copied into that adapter at its start.
 */
#include "storage/SxcPartReader.h"

#include <exception>
#include <memory>
#include <new>

#include "base/FileStream.h"
#include "base/Sxc.h"
#include "storage/StreamAdapters.h"
#include "storage/SxcSaxAdapter.h"

IXmlSaxReader* CreateBinaryXmlReader(const SchemaRef& schema)
{
    return new (std::nothrow) CSxcPartReader(schema);
}

CSxcPartReader* CSxcPartReader::FromSchemaSource(CFileStream* source)
{
    SchemaRef schema;
    // A null source or a failed read still yields a reader, one that holds an empty schema
    // reference; callers ask HasSchema.
    if (source && !ReadBinarySchema(source, schema))
        schema = SchemaRef();
    return new (std::nothrow) CSxcPartReader(schema);
}

CSxcPartReader* CSxcPartReader::FromSchemaStream(IEosStream* stream)
{
    if (!stream)
        return FromSchemaSource(nullptr);
    CDecoderSourceAdapter source(stream);
    return FromSchemaSource(&source);
}

CSxcPartReader* CSxcPartReader::FromSchemaFile(const char16_t* path)
{
    SchemaRef schema;
    if (!path || !LoadBinarySchema(path, schema))
        schema = SchemaRef();
    return new (std::nothrow) CSxcPartReader(schema);
}

int32_t CSxcPartReader::ParseByteSource(CFileStream* source)
{
    if (!m_schema.schema)
        return SAX_E_PARSE;
    if (!source)
        return SAX_E_INVALID_ARG;
    // Handler callbacks run inside the decoder, so an exception from either one ends here as a
    // parse error.
    try {
        CSxcSaxAdapter adapter;
        adapter.SetHandler(m_handler);
        adapter.SetUserData(m_userData);
        return SxcDecodeStream(m_schema, source, &adapter) ? SAX_OK : SAX_E_PARSE;
    } catch (...) {
        return SAX_E_PARSE;
    }
}

int32_t CSxcPartReader::ParseStream(IEosStream* stream)
{
    if (!stream)
        return SAX_E_INVALID_ARG;
    CDecoderSourceAdapter source(stream);
    return ParseByteSource(&source);
}

int32_t CSxcPartReader::ParseMemory(const void* bytes, int64_t length)
{
    return ParseMemoryAsStream(*this, bytes, length);
}

int32_t CSxcPartReader::ParseText(const char16_t* path)
{
    if (!m_schema.schema)
        return SAX_E_PARSE;
    if (!path)
        return SAX_E_INVALID_ARG;
    try {
        CFileStream input(true, path);
        return ParseByteSource(&input);
    } catch (...) {
        return SAX_E_PARSE;
    }
}
