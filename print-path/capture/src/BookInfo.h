#pragma once
// The book information of a printed job: creator, edition, date, the texts of
// the job settings and the cover file, written by BeginJob.
#include <ctime>
#include <optional>
#include <string>

#include "printcapture/PrintRecords.h"

class IQOBDoc;

namespace printcap {

// "Vemra Dravo a.b.c.d" with the build's version.
std::u16string PrintCreatorText();
// The edition value of the registry: "Pro" -> "Professional", "Std" ->
// "Standard", any other value as it is; empty without one.
std::u16string PrintEditionText(const std::optional<std::string>& value);
// YYYY-MM-DD of the moment in UTC.
std::u16string PrintCreationDate(std::time_t when);

// Writes the information into the builder document. A cover file named by the
// job record is stored with its own extension; the cover from page 1 is then
// off (coverFromFirstPage cleared), also when that file cannot be read.
void WriteBookInfo(IQOBDoc* doc, const JobSettings& settings, const JobRecord& record, bool& coverFromFirstPage);

}  // namespace printcap
