#pragma once
// The program's own event types, made once and shared by sender and receiver.
#include <wx/event.h>

wxDECLARE_EVENT(DRAVO_EVT_START_JOB, wxCommandEvent);      // the dispatcher thread's queued job
wxDECLARE_EVENT(DRAVO_EVT_JOB_INFO, wxCommandEvent);       // a JobInfoRecord for the task list
wxDECLARE_EVENT(DRAVO_EVT_ESTIMATE_CALL, wxCommandEvent);  // an EstimateCallRecord for the task list
