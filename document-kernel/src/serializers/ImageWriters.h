#pragma once
// The XML body of an Image resource, written inside the start tag the caller
// opened: the common unit attributes, the sizes, the common unit children,
// the substitution and the image's data (a file of the package, named
// relative to `baseFolder` when it lies below it, or an item of an image
// file cluster, whose references go through the context's ID mapping).
// Results: 0, 1 for a writer failure or an image without data, 5 for a null
// writer; the codes of the unit child writers.
#include <cstdint>

class CQuirFileContext;
class CQuirImage;
class CQuirImageFileCluster;
class CWideString;
class IXmlWriter;

int32_t WriteImageElement(IXmlWriter* writer, const CQuirImage& image, const CQuirFileContext* context,
                          const CWideString& baseFolder, int32_t subset, int32_t version);
// An ImageFileCluster's `ID` and `BaseLoc` (relative to `baseFolder` when
// it lies below it). Results: 0, 1 for a writer failure, 5 for a null writer.
int32_t WriteImageFileClusterElement(IXmlWriter* writer, const CQuirImageFileCluster& cluster,
                                     const CQuirFileContext* context, const CWideString& baseFolder);
