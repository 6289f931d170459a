#pragma once
// Message boxes of the template classes. The settings library has no windows:
// a box is handed to a handler that a GUI installs; the default handler writes
// the caption and text to stderr. The caption is the process-wide title set by
// SetTPMMessageBoxTitle (empty until set). Not thread-safe, like the title.
#include <string>

enum class MessageBoxIcon { Information, Warning, Question, Error };

// owner: the caller's window, opaque here; may be null.
using MessageBoxHandler = void (*)(void* owner, const std::u16string& caption,
                                   const std::u16string& text, MessageBoxIcon icon);

// Installs a handler; null restores the default. Returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

void SetTPMMessageBoxTitle(const char16_t* title);
std::u16string GetTPMMessageBoxTitle();

// Shows a box captioned with the TPM message-box title.
void ShowTPMMessageBox(void* owner, const std::u16string& text, MessageBoxIcon icon);
