#include "parts/DocInfoReader.h"

#include <climits>
#include <string>

#include "base/NumberParse.h"
#include "model/QuirDocModel.h"
#include "parts/FileContext.h"

namespace {

// The field's text, null when empty.
const char16_t* TextOrNull(const CWideString& text) { return text.IsEmpty() ? nullptr : text.GetText(); }

}  // namespace

void* CQuirDocInfoReader::CastTo(int32_t id)
{
    if (id == 0)
        return m_info;
    if (id == 32)
        return static_cast<IQuirDocInfo*>(this);
    return nullptr;
}

int32_t CQuirDocInfoReader::GetDocGuid(uint8_t guid[16])
{
    const CWideString& id = m_info->DocID;
    if (!guid || id.GetLength() != 32)
        return 1;
    const char16_t* text = id.GetText();
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        int32_t high = HexDigitValue(text[2 * i]), low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return 1;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    for (int i = 0; i < 16; ++i)
        guid[i] = bytes[i];
    return 0;
}

const char16_t* CQuirDocInfoReader::GetDocID() { return TextOrNull(m_info->DocID); }
const char16_t* CQuirDocInfoReader::GetTitle() { return TextOrNull(m_info->Title); }
const char16_t* CQuirDocInfoReader::GetAuthor() { return TextOrNull(m_info->Author); }
const char16_t* CQuirDocInfoReader::GetSubject() { return TextOrNull(m_info->Subject); }
const char16_t* CQuirDocInfoReader::GetKeywords() { return TextOrNull(m_info->Keywords); }
const char16_t* CQuirDocInfoReader::GetModDate() { return TextOrNull(m_info->ModDate); }
const char16_t* CQuirDocInfoReader::GetDocType() { return TextOrNull(m_info->DocType); }

int32_t CQuirDocInfoReader::GetCreatorInfo(QuirPersonInfo* info)
{
    const CQuirCreatorInfo* creator = m_info->CreatorInfo.get();
    if (!info || !creator)
        return 1;
    *info = QuirPersonInfo{TextOrNull(creator->Creator), TextOrNull(creator->CreationDate),
                           TextOrNull(creator->Version), TextOrNull(creator->CreatorID)};
    return 0;
}

int32_t CQuirDocInfoReader::GetModifierInfo(QuirPersonInfo* info)
{
    const CQuirModifierInfo* modifier = m_info->ModifierInfo.get();
    if (!info || !modifier)
        return 1;
    *info = QuirPersonInfo{TextOrNull(modifier->Modifier), TextOrNull(modifier->ModDate),
                           TextOrNull(modifier->Version), TextOrNull(modifier->ModifierID)};
    return 0;
}

int32_t CQuirDocInfoReader::GetCover(QuirItemData* cover)
{
    if (!cover)
        return 1;
    *cover = QuirItemData{};
    if (m_info->Cover.IsEmpty() || !m_context)
        return 1;
    std::u16string path(m_info->Cover.GetText(), static_cast<size_t>(m_info->Cover.GetLength()));
    if (path.front() != u'/')
        path.insert(path.begin(), u'/');
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    int32_t result = m_context->ReadItem(QuirKeyInfo(), path.c_str(), &bytes, &length);
    if (result != 0)
        return result;
    if (length <= 0 || length > INT32_MAX) {
        delete[] bytes;
        return 1;
    }
    size_t dot = path.rfind(u'.');
    size_t slash = path.rfind(u'/');
    if (dot != std::u16string::npos && dot > slash) {
        std::u16string format = path.substr(dot + 1, 31);
        format.copy(cover->format, format.size());
    }
    cover->size = static_cast<int32_t>(length);
    cover->data = bytes;
    return 0;
}

void CQuirDocInfoReader::FreeCoverData(QuirItemData* cover)
{
    if (!cover)
        return;
    delete[] cover->data;
    cover->data = nullptr;
    cover->size = 0;
}

int32_t CQuirDocInfoReader::GetCustomInfoCount() { return m_info->GetCustomInfoCount(); }

int32_t CQuirDocInfoReader::GetCustomInfo(int32_t index, QuirCustomInfo* info)
{
    if (!info || index < 0 || index >= m_info->GetCustomInfoCount())
        return 5;
    const CQuirNameValue& item = m_info->CustomInfo[static_cast<size_t>(index)];
    *info = QuirCustomInfo{TextOrNull(item.First), TextOrNull(item.Second)};
    return 0;
}
