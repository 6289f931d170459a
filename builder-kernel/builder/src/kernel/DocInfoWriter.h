#pragma once
// Writers of the document information ("DocInfo" in "__main.xml") and of
// the custom objects graphic units carry ("CustomObject"). Each is called
// with its element open and returns 0 or the first code.
#include <cstdint>

class IQOBCustomObject;
class IQOBDocInfo;
class IXmlWriter;

int32_t WriteDocInfo(IXmlWriter* writer, IQOBDocInfo* info, int32_t version);
int32_t WriteCustomObject(IXmlWriter* writer, IQOBCustomObject* object);
// A new custom object; the caller owns it (destroy with delete).
IQOBCustomObject* CreateCustomObject();
