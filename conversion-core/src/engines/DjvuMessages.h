#pragma once
// The message queue of a DjVuLibre context, which must be drained: error
// messages go to the standard error stream as "<program>: <message>".
#include <libdjvu/ddjvuapi.h>

// Handles every queued message; with wait, first waits for one.
void DrainDjvuMessages(ddjvu_context_t* context, bool wait, const char* program);
// Writes "<program>: <message>" as one line to the standard error stream.
void ReportDjvuError(const char* program, const char* message);
