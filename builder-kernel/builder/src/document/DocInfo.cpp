/*
 * Stores what callers hand in as document information, copying texts into wide strings and buffers
 * into owned clones. Single-field setters go through SetField, whole creator or modifier records
 * through AssignCreator, and both routes raise the present flag that later decides whether the
 * group is written. Values are not checked here.
 */
#include "document/DocInfo.h"

#include <new>

#include "kernel/DocInfoWriter.h"

namespace {

CWideString TextOrEmpty(const char16_t* text)
{
    return CWideString(text != nullptr ? text : u"");
}

// Replaces all four fields at once: a null member clears what an earlier single-field setter
// stored, and the group counts as present even if every member is null.
void AssignCreator(CreatorFields& fields, const CreatorRecord& record)
{
    fields.name = TextOrEmpty(record.name);
    fields.date = TextOrEmpty(record.date);
    fields.version = TextOrEmpty(record.version);
    fields.id = TextOrEmpty(record.id);
    fields.present = true;
}

}  // namespace

CQOBDocInfo::~CQOBDocInfo()
{
    NamedBuffer_Free(m_cover);
    NamedBuffer_Free(m_metadata);
}

void CQOBDocInfo::SetField(CWideString& field, const char16_t* text)
{
    // The field's own text must not be assigned back to it, so that pointer is compared before
    // assigning.
    if (text == nullptr || text[0] == u'\0')
        field.Empty();
    else if (text != field.GetText())
        field = text;
}

void CQOBDocInfo::SetCreatorName(const char16_t* text)
{
    SetField(m_creator.name, text);
    m_creator.present = true;
}

void CQOBDocInfo::SetCreationDate(const char16_t* text)
{
    SetField(m_creator.date, text);
    m_creator.present = true;
}

void CQOBDocInfo::SetCreatorVersion(const char16_t* text)
{
    SetField(m_creator.version, text);
    m_creator.present = true;
}

void CQOBDocInfo::SetCreatorID(const char16_t* text)
{
    SetField(m_creator.id, text);
    m_creator.present = true;
}

void CQOBDocInfo::SetModDate(const char16_t* text)
{
    SetField(m_modifier.date, text);
    m_modifier.present = true;
}

const QOBNamedBuffer* CQOBDocInfo::Replace(NamedBuffer*& slot, const QOBNamedBuffer* source)
{
    // Cloning comes before freeing, so the source may be the buffer already in the slot. A null
    // clone leaves the slot empty.
    NamedBuffer* copy = NamedBuffer_Clone(reinterpret_cast<const NamedBuffer*>(source));
    NamedBuffer_Free(slot);
    slot = copy;
    return reinterpret_cast<const QOBNamedBuffer*>(copy);
}

const QOBNamedBuffer* CQOBDocInfo::SetCover(const QOBNamedBuffer* cover)
{
    return Replace(m_cover, cover);
}

const QOBNamedBuffer* CQOBDocInfo::SetMetadata(const QOBNamedBuffer* metadata)
{
    return Replace(m_metadata, metadata);
}

void CQOBDocInfo::AddCustomInfo(const char16_t* name, const char16_t* value)
{
    // Appends without looking for an equal name, so duplicates stay, in call order.
    m_custom.emplace_back(TextOrEmpty(name), TextOrEmpty(value));
}

void CQOBDocInfo::SetCreator(const CreatorRecord& creator)
{
    AssignCreator(m_creator, creator);
}

void CQOBDocInfo::SetModifier(const CreatorRecord& modifier)
{
    AssignCreator(m_modifier, modifier);
}

void CQOBCustomObject::AddProperty(const char16_t* type, const char16_t* data)
{
    m_properties.emplace_back(TextOrEmpty(type), TextOrEmpty(data));
}

IQOBCustomObject* CreateCustomObject()
{
    // Gives null when memory runs out; no pointer to the object is kept here.
    return new (std::nothrow) CQOBCustomObject;
}
