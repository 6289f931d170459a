/*
 * Gives the three event types their single definitions, matching the header's declarations.
 */
#include "ProgramEvents.h"

wxDEFINE_EVENT(DRAVO_EVT_START_JOB, wxCommandEvent);
wxDEFINE_EVENT(DRAVO_EVT_JOB_INFO, wxCommandEvent);
wxDEFINE_EVENT(DRAVO_EVT_ESTIMATE_CALL, wxCommandEvent);
