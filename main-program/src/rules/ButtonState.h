/*
 * Keeps a button's image and its pressed and disabled marks in step with mouse and enable events.
 * Nearly every change goes through Show, which also ends a press; ShowClick alone begins one.
 */
#pragma once
// The image choice of the image button: normal, focus (hover), click
// (pressed) and disabled, by mouse and enabled state.
enum class ButtonImage { Normal, Focus, Click, Disabled };

class ButtonState
{
public:
    ButtonImage Shown() const { return m_shown; }
    bool Pressed() const { return m_pressed; }
    bool Disabled() const { return m_disabled; }
    bool hoverWhilePressed = true;

    void ShowNormal() { Show(ButtonImage::Normal); }
    void ShowFocus() { Show(ButtonImage::Focus); }
    void ShowDisabled() { Show(ButtonImage::Disabled); }
    void ShowClick() { m_shown = ButtonImage::Click; m_pressed = true; }
    void Enable() { ShowNormal(); m_disabled = false; }
    void Disable() { ShowDisabled(); m_disabled = true; }
    // With hoverWhilePressed false, a pressed button keeps its click image when the mouse enters
    // or leaves; with true, either event also clears the pressed mark.
    void OnEnter() { if ((hoverWhilePressed || !m_pressed) && !m_disabled) ShowFocus(); }
    void OnLeave() { if ((hoverWhilePressed || !m_pressed) && !m_disabled) ShowNormal(); }
    void OnLeftDown() { ShowClick(); }

private:
    void Show(ButtonImage image) { m_shown = image; m_pressed = false; }
    ButtonImage m_shown = ButtonImage::Normal;
    bool m_pressed = false;
    bool m_disabled = false;
};
