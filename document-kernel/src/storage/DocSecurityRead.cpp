/*
 * Builds the inputs and objects needed to check and open protected documents. Method names select
 * a cipher handler or a digest, and an XML element is flattened into one fixed text so that equal
 * content gives equal digests. The password digest works in steps: SetDigest and SetData, in
 * either order, then Compute as often as needed with different numbers. Failures come back as
 * result codes or null.
 */
#include "storage/DocSecurityRead.h"

#include <tinyxml.h>

#include <algorithm>

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "storage/XmlDom.h"

namespace {

// Accepts every call and supports none of them: an external handler cannot
// give the content key this kernel would need.
class CExternalSecHandler final : public IDocSecCipher {
public:
    int32_t SetKey(int32_t, const uint8_t*, int32_t) override { return 3; }
    int32_t WrapContentKey(const uint8_t*, int32_t, const uint8_t*, int32_t, const char*, int32_t, const char*,
                           int32_t, const uint8_t*, int32_t, uint8_t**, int32_t*, char**, int32_t*) override
    {
        return 3;
    }
    int32_t UnwrapContentKey(const uint8_t*, int32_t, int32_t, const char*, int32_t, const char*, int32_t,
                             const uint8_t*, int32_t, const char*, int32_t, uint8_t**, int32_t*) override
    {
        return 3;
    }
    int32_t DeriveSegmentKey(const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t**, int32_t*) override
    {
        return 3;
    }
};

void AppendEscaped(std::u16string& out, const char* utf8)
{
    std::u16string text = platform::Utf8ToUtf16(utf8 ? utf8 : "").value_or(u"");
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out += c;
        }
    }
}

// Writes no blank between the name and the attributes: element A with b="2" a="1" and the text x<y
// becomes <Aa="1"b="2">x&lt;y</A>. A digest covers this exact text, so changing a single character
// here breaks the match with stored digests.
void AppendCanonical(const TiXmlElement* element, std::u16string& out)
{
    const char* name = element->Value();
    if (!name || !*name)
        return;
    std::u16string wideName = platform::Utf8ToUtf16(name).value_or(u"");
    out += u'<';
    out += wideName;
    std::vector<std::pair<std::u16string, const char*>> attributes;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes.emplace_back(platform::Utf8ToUtf16(a->Name()).value_or(u""), a->Value());
    // Names compare by UTF-16 code unit, not by locale, so the order is the same on every machine.
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [attributeName, value] : attributes) {
        out += attributeName;
        out += u"=\"";
        AppendEscaped(out, value);
        out += u'"';
    }
    out += u'>';
    // Comments and other node kinds add nothing; CDATA is a text node in TinyXML and is escaped
    // like plain text.
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText())
            AppendEscaped(out, text->Value());
        else if (const TiXmlElement* inner = child->ToElement())
            AppendCanonical(inner, out);
    }
    out += u"</";
    out += wideName;
    out += u'>';
}

}  // namespace

void CanonicalElementText(const CXmlDomHandle& element, CWideString& text)
{
    if (!element.Node())
        return;
    std::u16string out;
    AppendCanonical(element.Node(), out);
    text.Append(out.c_str());
}

// Each match makes a new object that the caller must delete. Null stands for both an unknown name
// and a failed allocation.
IDocSecCipher* CreateDocSecHandler(const CWideString& method)
{
    if (method == u"Standard")
        return new (std::nothrow) CDocSecCipher();
    if (method == u"External")
        return new (std::nothrow) CExternalSecHandler();
    return nullptr;
}

CDocSecDigest* CreateDocDigest(const CWideString& method)
{
    if (method == u"SHA-1")
        return CreateDocSecDigest(0);
    if (method == u"MD5")
        return CreateDocSecDigest(256);
    if (method == u"SHA-256")
        return CreateDocSecDigest(512);
    return nullptr;
}

int32_t EncodeBase64ToString(int32_t length, const uint8_t* bytes, CWideString& out)
{
    if (length < 1 || !bytes)
        return DOCSEC_E_ARGUMENT;
    char* text = nullptr;
    int32_t textLength = 0;
    if (EncodeBase64Copy(length, &textLength, &text, bytes) != DOCSEC_OK || !text)
        return DOCSEC_E_ENCODING;
    // Base64 is plain ASCII, so widening each char gives the right UTF-16 text without a
    // conversion.
    std::u16string wide(text, text + textLength);
    delete[] text;
    out.AssignText(wide.c_str());
    return DOCSEC_OK;
}

int32_t CDocPasswordDigest::SetDigest(const void*, const void*, CDocSecDigest* digest)
{
    if (!digest)
        return DOCSEC_E_ARGUMENT;
    // Only the pointer is kept: the digest must outlive every Compute that uses it.
    m_digest = digest;
    return DOCSEC_OK;
}

int32_t CDocPasswordDigest::SetData(const uint8_t* bytes, int32_t length)
{
    if (!bytes || length < 1)
        return DOCSEC_E_ARGUMENT;
    // The copy is complete before the member changes, so a failed call leaves the earlier data and
    // length in place.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size_t(length)]);
    if (!copy)
        return DOCSEC_E_RESULT_MEMORY;
    std::memcpy(copy.get(), bytes, size_t(length));
    m_data = std::move(copy);
    m_length = length;
    return DOCSEC_OK;
}

int32_t CDocPasswordDigest::FormatNumber(int32_t number, char* buffer, int32_t size)
{
    if (number < 0 || !buffer || size < 1)
        return -1;
    // One byte is held back for the terminator. The number 42 needs a size of 3: with 3 it writes
    // two digits and answers 2, with 2 only one digit fits and the answer is -1.
    auto result = std::to_chars(buffer, buffer + size - 1, number);
    if (result.ec != std::errc())
        return -1;
    *result.ptr = 0;
    return static_cast<int32_t>(result.ptr - buffer);
}

// Digests text, not raw data: the bytes 01 02 03 encode to "AQID", so number 7 digests the five
// bytes of "AQID7", without a terminator or separator.
int32_t CDocPasswordDigest::Compute(int32_t number, uint8_t** out, int32_t* outLength)
{
    if (number < 0)
        return DOCSEC_E_ARGUMENT;
    if (!m_data || !m_digest || !out || !outLength)
        return DOCSEC_E_FAIL;
    char* text = nullptr;
    int32_t textLength = 0;
    if (EncodeBase64Copy(m_length, &textLength, &text, m_data.get()) != DOCSEC_OK || !text)
        return DOCSEC_E_FAIL;
    // Takes ownership at once, so each return below frees the encoded text.
    std::unique_ptr<char[]> base64(text);
    char digits[32];
    // An int32_t has at most 10 digits, so 32 bytes suffice; since FormatNumber is virtual, an
    // override can still fail.
    int32_t digitCount = FormatNumber(number, digits, sizeof digits);
    if (digitCount < 0)
        return 2002;
    std::vector<uint8_t> joined;
    try {
        joined.assign(base64.get(), base64.get() + textLength);
        joined.insert(joined.end(), digits, digits + digitCount);
    } catch (const std::bad_alloc&) {
        return DOCSEC_E_RESULT_MEMORY;
    }
    int32_t size = m_digest->GetSize();
    std::unique_ptr<uint8_t[]> output;
    // A size of zero or less allocates nothing; Digest then gets a null buffer and its result
    // decides.
    if (size > 0) {
        output.reset(new (std::nothrow) uint8_t[size_t(size)]);
        if (!output)
            return DOCSEC_E_RESULT_MEMORY;
    }
    int32_t length = m_digest->Digest(joined.data(), int32_t(joined.size()), output.get(), size);
    *outLength = length;
    // On this path the caller's length is already negative while its output pointer is untouched,
    // and the buffer is freed here.
    if (length < 0)
        return DOCSEC_E_DIGEST;
    *out = output.release();
    return DOCSEC_OK;
}
