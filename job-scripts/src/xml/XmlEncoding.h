#pragma once
// The job scripts' names of the shared XML text decoding.
#include "xmldom/XmlEncoding.h"

namespace jobdeck {

using xmldom::DeclaredXmlEncoding;
using xmldom::NarrowScriptToUtf8;
using xmldom::Utf16LeScriptToUtf8;
using xmldom::CharacterReferencesValid;

}  // namespace jobdeck
