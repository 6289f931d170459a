#pragma once
// The command-bar model of hosts before version 12 (and of the WPS hosts):
// bars by name, their controls, buttons with a click event and a picture,
// popups with controls of their own. The interfaces are the typed ones the
// add-ins call; a failing call raises an AutomationError, as the hosts'
// interfaces do. Objects stay owned by the model: pointers handed out stay
// valid while the model lives, a deleted object answers every call with an
// error.
//
// CommandBarModel is the in-memory host side (the add-in simulator and the
// tests): it presses buttons (Click), and lists what it holds (Describe).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/addins/AddInHost.h"

namespace platform::automation::addins {

inline constexpr int32_t kControlButton = 1;  // msoControlButton
inline constexpr int32_t kControlPopup = 10;  // msoControlPopup
inline constexpr int32_t kStyleIconAndCaption = 3;

// The add-in's end of a button's click event (_CommandBarButtonEvents).
class IClickSink {
public:
    virtual ~IClickSink() = default;
    virtual void Click(class ICommandBarControl* control, bool* cancelDefault) = 0;
};

class ICommandBarControls;

class ICommandBarControl {
public:
    virtual ~ICommandBarControl() = default;
    virtual int32_t Type() const = 0;
    virtual std::u16string Caption() const = 0;
    virtual void SetCaption(const std::u16string& caption) = 0;
    virtual std::u16string Tag() const = 0;
    virtual void SetTag(const std::u16string& tag) = 0;
    virtual std::u16string TooltipText() const = 0;
    virtual void SetTooltipText(const std::u16string& text) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetBeginGroup(bool begin) = 0;
    // Buttons: the style and the face.
    virtual void SetStyle(int32_t style) = 0;
    virtual void SetPicture(const AddInPicture& picture) = 0;
    // Popups: their controls (an error for other types).
    virtual ICommandBarControls* Controls() = 0;
    virtual void Delete(bool temporary) = 0;
    // The click event: a cookie, or an error when the control is no button.
    virtual int32_t Advise(IClickSink* sink) = 0;
    virtual void Unadvise(int32_t cookie) = 0;
};

class ICommandBarControls {
public:
    virtual ~ICommandBarControls() = default;
    virtual int32_t Count() const = 0;
    // From 1; an error out of range.
    virtual ICommandBarControl* Item(int32_t index) = 0;
    // The first control of that caption; null when none.
    virtual ICommandBarControl* ItemByCaption(const std::u16string& caption) = 0;
    // Type, id, parameter and before as the hosts take them (0: not given,
    // before 0: at the end).
    virtual ICommandBarControl* Add(int32_t type, int32_t id, const std::u16string& parameter, int32_t before,
                                    bool temporary) = 0;
};

class ICommandBar {
public:
    virtual ~ICommandBar() = default;
    virtual std::u16string Name() const = 0;
    virtual ICommandBarControls* Controls() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void Delete() = 0;
    // The first control (type 0: any type; tag empty: any tag), searched in
    // popups too when recursive; null when none.
    virtual ICommandBarControl* FindControl(int32_t type, int32_t id, const std::u16string& tag, bool visibleOnly,
                                            bool recursive) = 0;
};

class ICommandBars {
public:
    virtual ~ICommandBars() = default;
    virtual ICommandBar* ActiveMenuBar() = 0;
    virtual int32_t Count() const = 0;
    // From 1; an error out of range.
    virtual ICommandBar* Item(int32_t index) = 0;
    // An error when no bar has that name (case-blind).
    virtual ICommandBar* ItemByName(const std::u16string& name) = 0;
    virtual ICommandBar* Add(const std::u16string& name, int32_t position, bool menuBar, bool temporary) = 0;
};

// The host's side of the model.
class CommandBarModel final : public ICommandBars {
public:
    // With an active menu bar named "Menu Bar" and the bars named here.
    explicit CommandBarModel(const std::vector<std::u16string>& bars = {});
    ~CommandBarModel() override;
    CommandBarModel(const CommandBarModel&) = delete;
    CommandBarModel& operator=(const CommandBarModel&) = delete;

    ICommandBar* ActiveMenuBar() override;
    int32_t Count() const override;
    ICommandBar* Item(int32_t index) override;
    ICommandBar* ItemByName(const std::u16string& name) override;
    ICommandBar* Add(const std::u16string& name, int32_t position, bool menuBar, bool temporary) override;

    // The bar of that name, null when none (no error).
    ICommandBar* Find(const std::u16string& name);
    // Presses the first live button of that caption or tag on any bar or
    // popup: every connected sink hears it. False when there is none.
    bool Click(const std::u16string& captionOrTag);
    // Connected click sinks over every control.
    int SinkCount() const;
    // One line per bar and control, indented by depth:
    //   bar "<name>" [visible]
    //     button "<caption>" tag="<tag>" tip="<tooltip>" [group] [picture] [sinks=N]
    std::string Describe() const;
    // A scripted failure: the nth call (from 1) of that operation name
    // ("Add", "Delete", "FindControl", "Item", "ItemByName", "ActiveMenuBar",
    // "SetCaption", ...) raises; 0 every call.
    void FailOn(const std::string& operation, int nth = 0);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace platform::automation::addins
