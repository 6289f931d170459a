#pragma once
// The resource parts that resource edits changed, stored by the document's
// save (the document's own parts and those of its loaded pages).
#include <cstdint>

class CQuirDocument;
class CQuirResourceObject;

// Writes each changed part, the new bytes of its fonts' embedded fonts and
// deletes the files of its removed resources: 0, 7 for a changed part that
// did not read whole, else the first failing write's code.
int32_t SaveEditedResourceParts(CQuirDocument& document, int32_t subset, int32_t version);
// After the package was committed: the parts' edit lists and the fonts'
// new-bytes marks are cleared.
void ClearSavedResourceEdits(CQuirDocument& document);
// A resource changed in place (a composite unit's content edited): the part
// of the document or of a loaded page holding it is stored by the next save.
void NoteResourceChanged(CQuirResourceObject& resource);
