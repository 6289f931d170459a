/*
 * Writes an image resource, or the cluster that images can point into, inside a start tag the
 * caller has opened. WriteImageElement puts the shared graphic attributes and the sizes first,
 * then the shared children, the substitution and last the Data element, since attributes cannot
 * follow a child. Data holds either a file name made relative to the base folder or a reference to
 * a cluster item whose IDs go through the file context.
 */
#include "serializers/ImageWriters.h"

#include <string>

#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "serializers/SerializationFrame.h"
#include "serializers/UnitWriters.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

int32_t WriteImageElement(IXmlWriter* writer, const CQuirImage& image, const CQuirFileContext* context,
                          const CWideString& baseFolder, int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (int32_t code = WriteGraphicAttributes(writer, image, context); code != 0)
        return code;
    // A size of 0 means nothing is written, so a reader cannot tell it from a missing size.
    if ((image.Width != 0 && WriteAttributeInt(writer, u"Width", image.Width) != 0) ||
        (image.Height != 0 && WriteAttributeInt(writer, u"Height", image.Height) != 0))
        return ZEM_E_FAIL;
    // 1.0 is left out by exact comparison; 1.0001 is written.
    if ((image.UnitWidth != 1.0 && WriteRealAttribute(writer, u"UnitWidth", image.UnitWidth) != 0) ||
        (image.UnitHeight != 1.0 && WriteRealAttribute(writer, u"UnitHeight", image.UnitHeight) != 0))
        return ZEM_E_FAIL;
    if (int32_t code = WriteGraphicChildren(writer, image, subset, version); code != 0)
        return code;
    if (image.Substitution && !image.Substitution->Name().IsEmpty() &&
        WriteTextElement(writer, u"Substitution", image.Substitution->Name()) != 0)
        return ZEM_E_FAIL;
    const CQuirImageFile* file = image.Data.ImageFile.get();
    const CQuirImageFileEx* clustered = image.Data.ImageFileEx.get();
    // Checked before Data is opened. A file object with an empty name counts as no file, so it
    // needs a cluster reference beside it.
    if ((!file || file->Name().IsEmpty()) && !clustered)
        return ZEM_E_FAIL;
    if (writer->StartElement(u"Data") != 0)
        return ZEM_E_FAIL;
    // A named file wins when both are present, and the cluster reference is then not written. In
    // the other branch clustered cannot be null, because the check above has returned in that
    // case.
    if (file && !file->Name().IsEmpty()) {
        if (WriteTextElement(writer, u"ImageFile", RelativeItemName(file->Name(), baseFolder).c_str()) != 0)
            return ZEM_E_FAIL;
    } else {
        if (writer->StartElement(u"ImageFileEx") != 0 ||
            WriteObjectRefAttribute(writer, u"BaseRef", clustered->BaseRef, context) != 0 ||
            WriteAttributeInt(writer, u"Index", clustered->Index) != 0 ||
            WriteObjectRefAttribute(writer, u"ColorSpace", clustered->ColorSpace, context) != 0 ||
            writer->EndElement(u"ImageFileEx") != 0)
            return ZEM_E_FAIL;
    }
    return writer->EndElement(u"Data") != 0 ? ZEM_E_FAIL : ZEM_OK;
}

int32_t WriteImageFileClusterElement(IXmlWriter* writer, const CQuirImageFileCluster& cluster,
                                     const CQuirFileContext* context, const CWideString& baseFolder)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // The mapped ID written here is what an image's BaseRef must match, so both have to go through
    // the same context.
    if (WriteObjectIdAttribute(writer, cluster.ID, context) != 0 ||
        WriteAttributeText(writer, u"BaseLoc", RelativeItemName(cluster.BaseLoc, baseFolder).c_str()) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}
