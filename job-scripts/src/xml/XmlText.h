#pragma once
// The job scripts' names of the shared XML text rules and number forms.
#include "xmldom/XmlText.h"

namespace jobdeck {

using xmldom::View;
using ::HasInvalidXmlChars;
using xmldom::ReplaceInvalidXmlChars;
using xmldom::ToUtf8;
using xmldom::FromUtf8;
using xmldom::ParseIntW;
using xmldom::ParsePageNumber;
using xmldom::ParseRealText;
using xmldom::ToFloat;
using xmldom::FormatRealShort;
using xmldom::FormatInt;
using xmldom::IsNotZeroText;

}  // namespace jobdeck
