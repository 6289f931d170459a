#pragma once
// CSxcPartReader: the reader of parts stored as binary XML. It runs base's
// SXC decoder with a CSxcSaxAdapter as the decoder's sink, so its handler
// gets the same events as from CXmlSaxReader, with typed values.
//
// The schema is one loaded by base's schema cache (read-only, shared); a
// reader without one fails every parse with 1.
#include "base/BinarySchema.h"
#include "storage/SaxHandler.h"

class CSxcPartReader final : public IXmlSaxReader {
public:
    explicit CSxcPartReader(const SchemaRef& schema) : m_schema(schema) {}
    // The binary schema read from a byte source or a stream (the package's
    // "/__ECSEnv/01/Schema.bsg"), or loaded from a file path.
    static CSxcPartReader* FromSchemaSource(CFileStream* source);
    static CSxcPartReader* FromSchemaStream(IEosStream* stream);
    static CSxcPartReader* FromSchemaFile(const char16_t* path);

    bool HasSchema() const { return m_schema.schema != nullptr; }
    const SchemaRef& Schema() const { return m_schema; }

    void SetHandler(IXmlSaxHandler* handler) override { m_handler = handler; }
    void SetUserData(int32_t data) override { m_userData = data; }
    IXmlSaxHandler* GetHandler() override { return m_handler; }
    int32_t GetUserData() override { return m_userData; }
    int32_t ParseMemory(const void* bytes, int64_t length) override;
    int32_t ParseByteSource(CFileStream* source) override;
    int32_t ParseStream(IEosStream* stream) override;
    // Decodes the binary XML file at `path`.
    int32_t ParseText(const char16_t* path) override;

private:
    SchemaRef m_schema;
    IXmlSaxHandler* m_handler = nullptr;
    int32_t m_userData = 0;
};

// The reader of binary XML parts over `schema`; null without memory.
IXmlSaxReader* CreateBinaryXmlReader(const SchemaRef& schema);
