#pragma once
// Registration of resource objects in their part's tables as their elements
// are read, and the writing of one member of a resource group.
#include <cstdint>

class CQuirParseContext;
class CQuirResourceObject;
class IQuirObject;
class IXmlWriter;

// The object's segment from the part being read, then RegisterResource.
int32_t BindToDocument(CQuirResourceObject* object, CQuirParseContext* context);
// Enters the object under its ID into the part's table of all objects and of
// its kind; a duplicate ID is reported (1171, level 2) and not registered again.
int32_t RegisterResource(CQuirParseContext* context, IQuirObject* resource);
int32_t WriteMember(IXmlWriter* writer, CQuirResourceObject* member, const char16_t* elementName, int32_t subset,
                    int32_t version);
