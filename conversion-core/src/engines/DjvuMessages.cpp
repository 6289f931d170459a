/*
 * Empties a DjVuLibre context's message queue, reporting errors and dropping the rest.
 */
#include "engines/DjvuMessages.h"

#include <cstdio>

void ReportDjvuError(const char* program, const char* message)
{
    std::fprintf(stderr, "%s: %s\n", program, message ? message : "");
}

void DrainDjvuMessages(ddjvu_context_t* context, bool wait, const char* program)
{
    if (!context)
        return;
    if (wait)
        ddjvu_message_wait(context);
    // The peeked message is valid only until the pop, so its text is printed first.
    while (const ddjvu_message_t* message = ddjvu_message_peek(context)) {
        if (message->m_any.tag == DDJVU_ERROR)
            ReportDjvuError(program, message->m_error.message);
        ddjvu_message_pop(context);
    }
}
