#pragma once
// Outline and links of a Word source: the records of the job's Word
// structure file, read through the Word structure library, become the
// book's outline and link areas with go-to-page and address actions.
// Printed page numbers are translated through the document's page map.
#include <cstdint>
#include <string>

class CPrnQUIRDoc;
class CWordInfoLibrary;

namespace printcap {

// 0, or kPrintNoWordLibrary when the library or one of its link readers is
// missing; a failed outline does not stop the links.
int32_t AddWordLinks(CPrnQUIRDoc& document, CWordInfoLibrary& library, const std::u16string& xmlPath);
// 0, kPrintNoWordOutline (no records, or an item that cannot be made) or
// kPrintNoOutline (no outline root).
int32_t BuildWordOutline(CPrnQUIRDoc& document, CWordInfoLibrary& library, const std::u16string& xmlPath);

}  // namespace printcap
