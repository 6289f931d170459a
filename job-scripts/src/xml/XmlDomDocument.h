#pragma once
// The job scripts' names of the shared XML document holder.
#include "xml/XmlDomHandle.h"
#include "xmldom/XmlDomDocument.h"

namespace jobdeck {

using xmldom::CXmlDomDocument;
using xmldom::kXmlDeclaration;
using xmldom::kMaxXmlDepth;
using xmldom::kMaxXmlAttributes;
using xmldom::KeepXmlWhitespace;
// Largest script file read.
inline constexpr size_t kMaxScriptBytes = xmldom::kMaxXmlFileBytes;

}  // namespace jobdeck
