#pragma once
// What the kernel's factory, pages and resource writer call in the object
// families (src/objects/). The families define these functions; each
// answers null, 7 or nothing for what it does not know.
#include <cstdint>
#include <vector>

#include "qob/QOBTypes.h"

class IQOBColorSpace;
class IQOBLayerList;
class IQOBObject;
class IQOBTimeLine;
class IXmlWriter;

// A new object of the kind, without ID or key yet (the factory gives them);
// null for kinds without class or when memory runs out.
IQOBObject* CreateFamilyObject(int32_t kind);

// The content of a page: a new layer list carrying the document key.
IQOBLayerList* CreateLayerList(QOBDocumentKey key);
// Destroys a layer list made by CreateLayerList.
void DestroyLayerList(IQOBLayerList* content);
// Writes the layer list's children into the open "Content" element.
int32_t WriteLayerList(IXmlWriter* writer, IQOBLayerList* content, int32_t subset, int32_t version);
// The factory-made objects the layer list refers to (page objects and their
// clip sets), so that a flushed page can hand them back to the factory once
// the page is destroyed. A page block holds a reference (identity AddRef)
// on each page object it lists and lets it go when destroyed, so that an
// object placed on a later page too survives the flush of an earlier one.
void CollectLayerListObjects(IQOBLayerList* content, std::vector<IQOBObject*>& objects);

// A colour space made by the factory for an image file cluster: sets its
// type (1 gray, 2 RGB) and bits per component; false when the object is no
// colour space.
bool ConfigureClusterColorSpace(IQOBObject* colorSpace, int32_t type, int32_t bitsPerComponent);

// The ID of a colour space object, 0 for null.
int32_t ColorSpaceIdOf(IQOBColorSpace* colorSpace);

// The time line of a page: made without document key and ID, destroyed
// with the page, written into the open "TimeLine" element.
IQOBTimeLine* CreatePageTimeLine();
void DestroyTimeLine(IQOBTimeLine* timeLine);
int32_t WriteTimeLineElement(IXmlWriter* writer, IQOBTimeLine* timeLine, int32_t subset, int32_t version);
