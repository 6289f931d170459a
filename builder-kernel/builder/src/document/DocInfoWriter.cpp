/*
 * Turns the stored document information into XML elements in a fixed order, starting with the
 * document ID, and writes cover and metadata as separate parts of the package. Each step runs only
 * while the code is still QOB_OK, so the first error ends the work and is returned; what was
 * already written stays in the writer. Rules that depend on the format version are checked here,
 * because the setters accept any value. Custom objects follow the same pattern but begin with
 * attributes.
 */
#include "kernel/DocInfoWriter.h"

#include <iterator>

#include "base/XmlWriter.h"
#include "document/DocInfo.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "shared/XmlHelpers.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Types count from 1 and the array from 0, so 3 gives kWords[2], "NewsPaper"; 0, 7 or a negative
// number gives null.
const char16_t* DocTypeWord(int32_t type)
{
    static const char16_t* const kWords[] = {u"Normal", u"Book", u"NewsPaper", u"Magzine", u"Comic", u"Journal"};
    return type >= 1 && type <= 6 ? kWords[type - 1] : nullptr;
}

int32_t WriteOptional(IXmlWriter* writer, const char16_t* name, const CWideString& text)
{
    if (text.IsEmpty())
        return QOB_OK;
    return WriteTextElement(writer, name, text) != 0 ? QOB_E_FAIL : QOB_OK;
}

// Required means the element is written even for an empty text; emptiness is not reported as an
// error.
int32_t WriteRequired(IXmlWriter* writer, const char16_t* name, const CWideString& text)
{
    return WriteTextElement(writer, name, text) != 0 ? QOB_E_FAIL : QOB_OK;
}

// "Cover" or "Metadata": the element naming the item, then the item itself,
// stored plain in the writer's current folder.
int32_t WriteDataItem(IXmlWriter* writer, const CQOBDocInfo& info, const NamedBuffer* data, const char16_t* role)
{
    CPackageWriter* package = LookupPackageWriter(info.documentKey());
    // An absent item is no error. A document key without a package writer is treated alike, and
    // then neither the element nor the part is written.
    if (data == nullptr || package == nullptr)
        return QOB_OK;
    // The part name joins a fixed prefix, the document ID, the role and the extension held in the
    // buffer's name: ID "7", role "Cover" and "png" give "DocInfo7Cover.png".
    CWideString name(u"DocInfo");
    name += info.documentId();
    name += role;
    name += u".";
    // The bound leaves out the last array slot, so a name without a terminator cannot lead the
    // loop past the array.
    for (size_t i = 0; i + 1 < std::size(data->name) && data->name[i] != u'\0'; ++i)
        name += data->name[i];
    // The element's text is the very name the part is stored under, which is how the two are
    // linked.
    int32_t code = WriteRequired(writer, role, name);
    if (code != QOB_OK)
        return code;
    return package->WritePartBuffer(name.GetText(), data->data, data->count, true);
}

// Once any creator field was set, the whole group is written. After SetCreationDate alone, name
// and version are still passed on, empty, and only the ID is left out.
int32_t WriteCreator(IXmlWriter* writer, const CreatorFields& creator)
{
    if (writer->StartElement(u"CreatorInfo") != 0)
        return QOB_E_FAIL;
    int32_t code = WriteRequired(writer, u"Creator", creator.name);
    if (code == QOB_OK)
        code = WriteRequired(writer, u"CreationDate", creator.date);
    if (code == QOB_OK)
        code = WriteRequired(writer, u"Version", creator.version);
    if (code == QOB_OK)
        code = WriteOptional(writer, u"CreatorID", creator.id);
    if (code == QOB_OK && writer->EndElement(u"CreatorInfo") != 0)
        code = QOB_E_FAIL;
    return code;
}

int32_t WriteModifier(IXmlWriter* writer, const CreatorFields& modifier, int32_t version)
{
    // Before version 1.2 there is only room for a modification date, so any other modifier field
    // is refused rather than dropped silently. This is decided before anything is written.
    bool named = !modifier.name.IsEmpty() || !modifier.version.IsEmpty() || !modifier.id.IsEmpty();
    if (named && version != QOB_VERSION_12)
        return QOB_E_MODIFIER;
    // Older versions get a bare "ModDate" without the enclosing group, and nothing at all if the
    // date is empty.
    if (version != QOB_VERSION_12)
        return WriteOptional(writer, u"ModDate", modifier.date);
    if (writer->StartElement(u"ModifierInfo") != 0)
        return QOB_E_FAIL;
    int32_t code = WriteRequired(writer, u"Modifier", modifier.name);
    if (code == QOB_OK)
        code = WriteRequired(writer, u"ModDate", modifier.date);
    if (code == QOB_OK)
        code = WriteRequired(writer, u"Version", modifier.version);
    if (code == QOB_OK)
        code = WriteOptional(writer, u"ModifierID", modifier.id);
    if (code == QOB_OK && writer->EndElement(u"ModifierInfo") != 0)
        code = QOB_E_FAIL;
    return code;
}

int32_t WriteDocType(IXmlWriter* writer, int32_t type, int32_t version)
{
    if (type == 0)
        return QOB_OK;
    const char16_t* word = DocTypeWord(type);
    // Types 5 and 6, "Comic" and "Journal", exist only in version 1.2: type 5 with version 1.1
    // gives QOB_E_DOC_TYPE, while type 4 passes.
    if (word == nullptr || (type >= 5 && version != QOB_VERSION_12))
        return QOB_E_DOC_TYPE;
    return WriteTextElement(writer, u"DocType", word) != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t WriteCustomItems(IXmlWriter* writer, const CQOBDocInfo& info, int32_t version)
{
    if (info.customItems().empty())
        return QOB_OK;
    // Checked before nameless items are skipped, so even a list holding only such items fails
    // below version 1.1.
    if (version < QOB_VERSION_11)
        return QOB_E_CUSTOM_INFO;
    for (const auto& [name, value] : info.customItems()) {
        if (name.IsEmpty())
            continue;
        if (writer->StartElement(u"CustomInfo") != 0 || WriteAttributeString(writer, u"ItemName", name) != 0 ||
            WriteAttributeString(writer, u"ItemValue", value) != 0 || writer->EndElement(u"CustomInfo") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

}  // namespace

int32_t WriteDocInfo(IXmlWriter* writer, IQOBDocInfo* object, int32_t version)
{
    if (writer == nullptr || object == nullptr)
        return QOB_E_INVALID_INPUT;
    // The cast is unchecked: the object must be a CQOBDocInfo, not another implementation of the
    // interface.
    const auto& info = static_cast<const CQOBDocInfo&>(*object);
    // Tested before the first element, so a missing ID leaves the writer untouched.
    if (info.documentId().IsEmpty())
        return QOB_E_FAIL;
    int32_t code = WriteRequired(writer, u"DocID", info.documentId());
    if (code == QOB_OK)
        code = WriteOptional(writer, u"Title", info.title());
    if (code == QOB_OK)
        code = WriteOptional(writer, u"Author", info.author());
    if (code == QOB_OK)
        code = WriteOptional(writer, u"Subject", info.subject());
    if (code == QOB_OK)
        code = WriteOptional(writer, u"Keywords", info.keywords());
    if (code == QOB_OK && info.creator().present)
        code = WriteCreator(writer, info.creator());
    if (code == QOB_OK && info.modifier().present)
        code = WriteModifier(writer, info.modifier(), version);
    if (code == QOB_OK)
        code = WriteDocType(writer, info.docType(), version);
    if (code == QOB_OK)
        code = WriteDataItem(writer, info, info.cover(), u"Cover");
    if (code == QOB_OK)
        code = WriteCustomItems(writer, info, version);
    if (code == QOB_OK)
        code = WriteDataItem(writer, info, info.metadata(), u"Metadata");
    return code;
}

int32_t WriteCustomObject(IXmlWriter* writer, IQOBCustomObject* object)
{
    if (writer == nullptr || object == nullptr)
        return QOB_E_INVALID_INPUT;
    const auto& custom = static_cast<const CQOBCustomObject&>(*object);
    if (custom.appName().IsEmpty())
        return QOB_E_CUSTOM_APP;
    // No element is started here, so the caller must already have opened the one that carries
    // these attributes. They have to precede the "Property" children, since XML attributes belong
    // to the start tag.
    if (WriteAttributeString(writer, u"AppName", custom.appName()) != 0)
        return QOB_E_FAIL;
    if (custom.appVersion().IsEmpty())
        return QOB_E_CUSTOM_APP;
    if (WriteAttributeString(writer, u"AppVersion", custom.appVersion()) != 0)
        return QOB_E_FAIL;
    // At least one property is required; an object with only a name and version fails.
    if (custom.properties().empty())
        return QOB_E_FAIL;
    for (const auto& [type, data] : custom.properties()) {
        if (writer->StartElement(u"Property") != 0)
            return QOB_E_FAIL;
        // Only the type must be filled; empty data is written as an attribute like any other.
        if (type.IsEmpty())
            return QOB_E_CUSTOM_PROPERTY;
        if (WriteAttributeString(writer, u"Type", type) != 0 || WriteAttributeString(writer, u"Data", data) != 0 ||
            writer->EndElement(u"Property") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}
