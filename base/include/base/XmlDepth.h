#pragma once
#include <string_view>

// An upper bound of the element nesting depth of XML text, found without
// parsing: start tags open a level, end tags close it; comments and CDATA are
// skipped to their end marks, other "<?" and "<!" constructs to the next '>',
// and quoted attribute values are not looked into. Where the parser would skip
// less, the bound only grows.
int XmlNestingDepth(std::string_view text);

// The depth bound above and an upper bound of the attributes of one start
// tag (its '=' signs outside quoted values). The parser checks each new
// attribute against those before it, so many attributes on one element would
// make parsing quadratic.
struct XmlShape
{
    int depth = 0;
    int attributes = 0;
};
XmlShape MeasureXml(std::string_view text);
