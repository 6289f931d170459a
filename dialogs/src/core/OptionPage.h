#pragma once
// The protocol every option page of the template manager shares: the manager
// hands a page a copy of its record (SetData), lets it show the values
// (UpdateControls), asks for the record back (GetData) and reads and clears
// the modified flag. A page tells the manager about each change through its
// notify callback. The binding forwards the controls' events by id; a text
// change is forwarded only when the user made it (the binding writes texts
// without events).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ControlHost.h"

namespace dravoui {

// The two change notifications a page sends its manager.
enum PageMessage : int {
    kMsgValueChanged = 0x401,       // a value of the page changed
    kMsgResolutionUpdated = 0x403,  // the general pages' resolution edit was typed in
};

// The warning for an input the page refuses.
inline constexpr int kStrInvalidInput = 28;

class OptionPage
{
public:
    using Notify = std::function<void(int message)>;
    virtual ~OptionPage() = default;

    void SetNotify(Notify notify) { m_notify = std::move(notify); }
    bool IsModified() const { return m_modified; }
    void ResetModified() { m_modified = false; }

    // The dialog's first showing: fixed set-up, then UpdateControls.
    virtual void Init(ControlHost& host) { UpdateControls(host); }
    virtual void UpdateControls(ControlHost& host) = 0;

    // Events of the controls, by id.
    virtual void TextChanged(ControlHost&, int) {}
    virtual void TextUpdated(ControlHost&, int) {}
    virtual void SelectionChanged(ControlHost&, int) {}
    virtual void Clicked(ControlHost&, int) {}
    virtual void FocusLost(ControlHost&, int) {}

    // Enter on a focused check box toggles it and runs its click handler.
    void EnterOnCheckBox(ControlHost& host, int id)
    {
        host.SetCheck(id, !host.GetCheck(id));
        Clicked(host, id);
    }
    // Enter and Escape inside a page close nothing.
    void OnOK() {}
    void OnCancel() {}

protected:
    // Sets the modified flag and tells the manager (message 0: flag only).
    void Changed(int message = kMsgValueChanged)
    {
        m_modified = true;
        if (message != 0 && m_notify)
            m_notify(message);
    }
    // A warning box with the TPM title and the numbered text.
    static void Warn(ControlHost& host, int stringId);

private:
    Notify m_notify;
    bool m_modified = false;
};

// One float through a printf-style format holding exactly one floating-point
// conversion (flags, width and precision up to 40; "%%" allowed). A format
// that is anything else (it comes from the language library) is replaced by
// the fallback.
std::u16string FormatFloat(std::u16string_view format, double value, const char* fallback = "%.2f");
// A length as the pages show it: format string 36.
std::u16string FormatLength(float value);

// The integer a text begins with (blanks, sign, digits; 0 when none; clamped
// to the int32 range).
int TextToInt(std::u16string_view text);
// An integer as decimal text.
std::u16string IntText(int value);
// The number a text begins with, 0 when none.
float TextToFloat(std::u16string_view text);

// A ';'-separated folder list cut to its longest beginning that ends with
// ';' and has at most `limit` characters (empty when there is none); a text
// within the limit is kept whole.
std::u16string CutPathList(const std::u16string& text, std::size_t limit);
// The list with a chosen folder added after ';', or the folder alone when that
// is too long; nullopt when the folder alone exceeds `limit` too.
std::optional<std::u16string> AddFolderToList(const std::u16string& list, const std::u16string& folder,
                                              std::size_t limit);

}  // namespace dravoui
