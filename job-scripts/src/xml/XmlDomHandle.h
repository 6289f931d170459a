#pragma once
// The job scripts' names of the shared XML node handle.
#include "xmldom/XmlDomHandle.h"

namespace jobdeck {

using CXmlDomHandle = xmldom::CXMLDOMNode;
using xmldom::XmlResult;
using xmldom::kXmlOk;
using xmldom::kXmlNotFound;
using xmldom::kXmlNoNode;
using xmldom::kXmlBadArgument;

}  // namespace jobdeck
