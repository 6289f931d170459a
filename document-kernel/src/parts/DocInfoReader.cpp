/*
 * Reads and edits the document information record: identifier, descriptive texts, creator and
 * modifier, custom name/value pairs and the cover image. The reader answers straight from the
 * record at m_info, while its editor reaches the same record through the reader, so an edit shows
 * in the next read. Editing goes through Info(), which flags the reader as changed before handing
 * out the record. The cover differs from the rest: the record holds just its item name, and the
 * bytes are written, read and removed through the file context and its package. Methods that
 * return a code give 0 on success.
 */
#include "parts/DocInfoReader.h"

#include <climits>
#include <new>
#include <string>

#include "base/NumberParse.h"
#include "model/ModelWriting.h"
#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "platform/Guid.h"
#include "serializers/PartNaming.h"

// The result is an untyped pointer, so each interface is cast to its own type first; a caller must
// convert it back to exactly the type that belongs to the id. Id 0 gives the record itself, and an
// unknown id gives null.
void* CQuirDocInfoReader::CastTo(int32_t id)
{
    if (id == 0)
        return m_info;
    if (id == 32)
        return static_cast<IQuirDocInfo*>(this);
    if (id == 109)
        return static_cast<IQuirDocInfoEdit*>(&m_editor);
    return nullptr;
}

// Every editing operation goes through here: the main header is stored again
// on the next commit.
CQuirDocInfo& CQuirDocInfoEditor::Info()
{
    m_reader.SetChanged(true);
    return *m_reader.GetInfo();
}

// Ids other than the editor's own are passed to the reader, so either object leads to the other.
void* CQuirDocInfoEditor::CastTo(int32_t id)
{
    if (id == 109)
        return static_cast<IQuirDocInfoEdit*>(this);
    return m_reader.CastTo(id);
}

// Writes 16 GUID bytes as 32 uppercase hex digits without separators, the form GetDocGuid reads
// back. When no GUID can be made, text stays as it was.
bool NewDocIdText(CWideString& text)
{
    uint8_t guid[16];
    if (!platform::NewGuid(guid))
        return false;
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t digits[33];
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte goes first: 0x3F gives '3' (63 >> 4 = 3) and then 'F' (63 & 15
        // = 15).
        digits[2 * i] = kDigits[guid[i] >> 4];
        digits[2 * i + 1] = kDigits[guid[i] & 15];
    }
    digits[32] = 0;
    text = CWideString(digits);
    return true;
}

// Info() is called after the GUID has been made, so a failure keeps the old identifier and does
// not flag the header as changed.
int32_t CQuirDocInfoEditor::NewDocID()
{
    CWideString text;
    if (!NewDocIdText(text))
        return 1;
    SetTextMember(Info(), &CQuirDocInfo::DocID, text.GetText());
    return 0;
}

// Shared by the text setters below, which differ just in the member pointer they pass.
int32_t CQuirDocInfoEditor::SetText(CWideString CQuirDocInfo::*member, const char16_t* text)
{
    SetTextMember(Info(), member, text);
    return 0;
}

int32_t CQuirDocInfoEditor::SetTitle(const char16_t* text) { return SetText(&CQuirDocInfo::Title, text); }
int32_t CQuirDocInfoEditor::SetAuthor(const char16_t* text) { return SetText(&CQuirDocInfo::Author, text); }
int32_t CQuirDocInfoEditor::SetSubject(const char16_t* text) { return SetText(&CQuirDocInfo::Subject, text); }
int32_t CQuirDocInfoEditor::SetKeywords(const char16_t* text) { return SetText(&CQuirDocInfo::Keywords, text); }
int32_t CQuirDocInfoEditor::SetModDate(const char16_t* text) { return SetText(&CQuirDocInfo::ModDate, text); }
int32_t CQuirDocInfoEditor::SetDocType(const char16_t* text) { return SetText(&CQuirDocInfo::DocType, text); }

// Replaces the whole creator entry rather than merging into it: a null field in info clears the
// stored one. The entry is created on first use; 8 means it could not be allocated, 5 that info is
// null.
int32_t CQuirDocInfoEditor::SetCreatorInfo(const QuirPersonInfo* info)
{
    if (!info)
        return 5;
    CQuirDocInfo& docInfo = Info();
    if (!docInfo.CreatorInfo)
        docInfo.CreatorInfo.reset(new (std::nothrow) CQuirCreatorInfo);
    if (!docInfo.CreatorInfo)
        return 8;
    CQuirCreatorInfo& creator = *docInfo.CreatorInfo;
    creator.Creator.AssignText(info->name ? info->name : u"");
    creator.CreationDate.AssignText(info->date ? info->date : u"");
    creator.Version.AssignText(info->version ? info->version : u"");
    creator.CreatorID.AssignText(info->id ? info->id : u"");
    NotifyNodeModified(docInfo);
    return 0;
}

// Works like SetCreatorInfo on the modifier entry. Its ModDate is separate from the record's own
// ModDate, which SetModDate sets and this leaves alone.
int32_t CQuirDocInfoEditor::SetModifierInfo(const QuirPersonInfo* info)
{
    if (!info)
        return 5;
    CQuirDocInfo& docInfo = Info();
    if (!docInfo.ModifierInfo)
        docInfo.ModifierInfo.reset(new (std::nothrow) CQuirModifierInfo);
    if (!docInfo.ModifierInfo)
        return 8;
    CQuirModifierInfo& modifier = *docInfo.ModifierInfo;
    modifier.Modifier.AssignText(info->name ? info->name : u"");
    modifier.ModDate.AssignText(info->date ? info->date : u"");
    modifier.Version.AssignText(info->version ? info->version : u"");
    modifier.ModifierID.AssignText(info->id ? info->id : u"");
    NotifyNodeModified(docInfo);
    return 0;
}

int32_t CQuirDocInfoEditor::RemoveCreatorInfo()
{
    Info().RemoveCreatorInfo();
    return 0;
}

int32_t CQuirDocInfoEditor::RemoveModifierInfo()
{
    Info().RemoveModifierInfo();
    return 0;
}

// The new item is stored and named in Cover before the old one goes, so a
// failure keeps the old cover.
int32_t CQuirDocInfoEditor::SetCover(const QuirItemData* cover)
{
    CQuirFileContext* context = m_reader.GetContext();
    if (!context || !cover || cover->size < 1 || !cover->data)
        return 1;
    CQuirPartNameRegistry* namer = context->GetPartNamer();
    IXdaPackage* package = context->GetPackage();
    if (!namer || !package)
        return 1;
    char16_t format[32];
    // At most 31 characters are taken and the last slot is always zero, so a format that fills its
    // array still ends up terminated.
    for (int32_t i = 0; i < 32; ++i)
        format[i] = i < 31 ? cover->format[i] : 0;
    CQuirDocInfo& info = Info();
    CWideString name;
    int32_t result = NameCoverItem(*namer, info.DocID.GetText(), format, name);
    if (result != 0)
        return result;
    result = context->WriteItemData(2, QuirKeyInfo(), name.GetText(), cover->data, cover->size);
    if (result != 0)
        return result;
    // Copied because the next statement overwrites Cover, and the old name is still needed to
    // remove the old item.
    CWideString old = info.Cover;
    SetTextMember(info, &CQuirDocInfo::Cover, name.GetText());
    // If the new cover got the same name as the old one, removing the old item would delete the
    // data just written.
    if (!old.IsEmpty() && ComparePartNames(old.GetText(), name.GetText()) != 0)
        package->RemoveItem(old.GetText());
    return 0;
}

// The item is removed while Cover still names it, and the name is cleared afterwards. With no
// cover set this still succeeds; without a package it returns 1 and changes nothing.
int32_t CQuirDocInfoEditor::RemoveCover()
{
    CQuirFileContext* context = m_reader.GetContext();
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    if (!package)
        return 1;
    CQuirDocInfo& info = Info();
    if (!info.Cover.IsEmpty())
        package->RemoveItem(info.Cover.GetText());
    SetTextMember(info, &CQuirDocInfo::Cover, u"");
    return 0;
}

// Overwrites an existing pair; valid indexes run from 0 to count - 1, and anything else gives 5.
// Null name or value is stored as empty text.
int32_t CQuirDocInfoEditor::SetCustomInfo(int32_t index, const QuirCustomInfo* info)
{
    CQuirDocInfo& docInfo = Info();
    if (!info || index < 0 || index >= docInfo.GetCustomInfoCount())
        return 5;
    CQuirNameValue& item = docInfo.CustomInfo[static_cast<size_t>(index)];
    item.First.AssignText(info->name ? info->name : u"");
    item.Second.AssignText(info->value ? info->value : u"");
    NotifyNodeModified(docInfo);
    return 0;
}

// Appends at the end, so the new pair's index is the previous count. Names are not compared, so
// adding one that is already present gives a second pair.
int32_t CQuirDocInfoEditor::AddCustomInfo(const QuirCustomInfo* info)
{
    if (!info)
        return 5;
    CQuirDocInfo& docInfo = Info();
    CQuirNameValue item;
    item.First.AssignText(info->name ? info->name : u"");
    item.Second.AssignText(info->value ? info->value : u"");
    docInfo.CustomInfo.push_back(item);
    NotifyNodeModified(docInfo);
    return 0;
}

int32_t CQuirDocInfoEditor::RemoveCustomInfo(int32_t index)
{
    CQuirDocInfo& docInfo = Info();
    if (index < 0 || index >= docInfo.GetCustomInfoCount())
        return 5;
    // Later pairs move down by one: after removing index 1, the former index 2 is found at 1. A
    // caller removing several should go from the highest index to the lowest.
    docInfo.CustomInfo.erase(docInfo.CustomInfo.begin() + index);
    NotifyNodeModified(docInfo);
    return 0;
}

// Turns the identifier text back into 16 bytes, and returns 1 unless it is exactly 32 hex digits.
int32_t CQuirDocInfoReader::GetDocGuid(uint8_t guid[16])
{
    const CWideString& id = m_info->DocID;
    if (!guid || id.GetLength() != 32)
        return 1;
    const char16_t* text = id.GetText();
    // Decoded into a local array first, so a bad digit halfway through leaves the caller's buffer
    // untouched.
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        int32_t high = HexDigitValue(text[2 * i]), low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return 1;
        // Two digits make one byte: "3F" gives 3 * 16 + 15 = 63.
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

// Returns 1 both for a null info and for a document without a creator entry; info is not written
// in either case.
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

// Loads the cover bytes and derives the format from the item name's extension. The output is
// cleared before anything can fail, so after an error it holds no data. On success the caller owns
// the buffer and releases it with FreeCoverData.
int32_t CQuirDocInfoReader::GetCover(QuirItemData* cover)
{
    if (!cover)
        return 1;
    *cover = QuirItemData{};
    if (m_info->Cover.IsEmpty() || !m_context)
        return 1;
    std::u16string path(m_info->Cover.GetText(), static_cast<size_t>(m_info->Cover.GetLength()));
    // The item is read by a path with a leading slash, so one is added when the stored name lacks
    // it. front() is valid here because an empty Cover has already been turned away.
    if (path.front() != u'/')
        path.insert(path.begin(), u'/');
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    int32_t result = m_context->ReadItem(QuirKeyInfo(), path.c_str(), &bytes, &length);
    if (result != 0)
        return result;
    // The size field is 32 bits wide, so a longer item is refused rather than cut; its buffer is
    // released here because the caller never receives it.
    if (length <= 0 || length > INT32_MAX) {
        delete[] bytes;
        return 1;
    }
    size_t dot = path.rfind(u'.');
    size_t slash = path.rfind(u'/');
    // A dot counts only after the last slash: "/a/cover.png" gives "png", while "/a.b/cover"
    // leaves the format empty.
    if (dot != std::u16string::npos && dot > slash) {
        // Cut to 31 characters, the same limit SetCover applies. copy() adds no terminator; the
        // zero after the text comes from clearing the output above.
        std::u16string format = path.substr(dot + 1, 31);
        format.copy(cover->format, format.size());
    }
    cover->size = static_cast<int32_t>(length);
    cover->data = bytes;
    return 0;
}

// Pairs with GetCover, whose buffer is released with delete[]; data allocated any other way must
// not be passed. Data is reset to null, so a second call on the same structure does nothing
// harmful. The format text stays.
void CQuirDocInfoReader::FreeCoverData(QuirItemData* cover)
{
    if (!cover)
        return;
    delete[] cover->data;
    cover->data = nullptr;
    cover->size = 0;
}

int32_t CQuirDocInfoReader::GetCustomInfoCount() { return m_info->GetCustomInfoCount(); }

// A null info or an index outside 0 to count - 1 gives 5, and the output is left as it was.
int32_t CQuirDocInfoReader::GetCustomInfo(int32_t index, QuirCustomInfo* info)
{
    if (!info || index < 0 || index >= m_info->GetCustomInfoCount())
        return 5;
    const CQuirNameValue& item = m_info->CustomInfo[static_cast<size_t>(index)];
    *info = QuirCustomInfo{TextOrNull(item.First), TextOrNull(item.Second)};
    return 0;
}
