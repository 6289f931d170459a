#pragma once
// Queries on script files that build no job record (see the PARSER_ and
// PARAMS_*PSCTMList exports).
#include "base/WideString.h"
#include "jobdeck/JobDeck.h"
#include "xml/XmlDomDocument.h"

namespace jobdeck {

int GetDestFileName(const CWideString& path, char16_t* destFile, char16_t* parameterName);
int GetParameterName(const CWideString& path, char16_t* parameterName);

int ParsePsCtmList(const CWideString& path, PSCTMNode** head);
void DeletePsCtmList(PSCTMNode** head);
// The entries of a parsed document, appended to *head (the fuzz target's way in).
void CollectPsCtmList(const CXmlDomDocument& document, PSCTMNode** head);

}  // namespace jobdeck
