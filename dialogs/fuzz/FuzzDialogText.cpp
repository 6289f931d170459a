// The dialogs' readers of typed and stored text: numbers with units, day
// counts, template kinds and names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AutoConvertRules.h"
#include "NumericEdit.h"
#include "TemplateLists.h"

// Reads the input as UTF-16 text, low byte first, and hands it to each dialog text reader in turn.
// Results are discarded, so a run fails only by crashing or through a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    // A last odd byte is ignored: five bytes give two characters, one byte gives empty text.
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    dravoui::NumericEdit edit;
    edit.SetRange(-1000, 1000);
    edit.SetDelta(0.5f);
    edit.SetUnit(u"mm");
    (void)edit.CheckText(text);
    (void)edit.ChangeBy(text, 3);
    (void)edit.Format(edit.GetValue(text));
    (void)dravoui::ParseDayCount(text);
    (void)dravoui::HasForbiddenNameChars(text, false);
    (void)dravoui::CheckNameSlashes(text);
    (void)dravoui::WeightedNameLength(text);
    (void)dravoui::TrimLeadingSpaces(text);
    (void)dravoui::NormaliseParentheses(text);
    return 0;
}
