#pragma once
// CSxcSaxAdapter: the event sink of base's binary XML decoder, turned into
// SAX events for an IXmlSaxHandler. Values keep their decoded type (boolean,
// integer, double, text). Made by the binary reader for one decode.
#include <string>

#include "base/XmlPlainWriter.h"
#include "storage/SaxHandler.h"

class CSxcSaxAdapter final : public CXmlPlainWriter {
public:
    CSxcSaxAdapter() : CXmlPlainWriter(nullptr) {}

    void SetHandler(IXmlSaxHandler* handler) { m_handler = handler; }
    void SetUserData(int32_t data) { m_userData = data; }
    IXmlSaxHandler* GetHandler() const { return m_handler; }
    int32_t GetUserData() const { return m_userData; }

    void StartDocument() override;
    void Flush() override;  // the end of the document
    void StartElement(const char16_t* name) override;
    void EndElement(const char16_t* name) override;
    void BeginAttribute(const char16_t* name) override;
    void EndAttribute() override;
    void WriteDouble(double value) override;
    void WriteInt(int32_t value) override;
    void WriteBool(bool value) override;
    void WriteAnsiText(const char* text, int32_t length) override;
    void WriteText(const char16_t* text, int32_t length) override;
    void StartElementUtf8(std::string_view name) override;
    void EndElementUtf8(std::string_view name) override;
    void BeginAttributeUtf8(std::string_view name) override;
    void WriteUtf8Text(std::string_view text) override;

private:
    bool Skipping() const { return m_skipDepth >= 1; }
    void Deliver(const SaxValue& value);

    IXmlSaxHandler* m_handler = nullptr;
    int32_t m_userData = 0;
    bool m_pendingAttribute = false;
    std::u16string m_attributeName;
    std::u16string m_name;
    std::u16string m_text;
    int32_t m_skipDepth = 0;
};
