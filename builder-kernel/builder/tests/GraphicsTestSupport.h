#pragma once
// Helpers of the tests that compare parts read back from a book.
#include <string>

// The XML with every element that has no content in its empty form
// ("<A x=\"1\"></A>" becomes "<A x=\"1\"/>"), so that parts decoded from
// binary XML compare with what the writer wrote.
std::string Collapsed(const std::string& xml);
