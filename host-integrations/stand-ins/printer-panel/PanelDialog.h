#pragma once
// The printer panel for a person: a wx dialog asking for the output, whether
// to open it when made, and the QUIR_A subset. Needs a display.
#include <string>

namespace printerpanel {

struct PanelChoice {
    std::u16string output;
    bool view = false;
    bool subsetA = false;
};

// False when there is no display or the person cancelled.
bool AskPerson(const std::u16string& caption, const std::u16string& title, bool quir, PanelChoice& choice);

}  // namespace printerpanel
