#pragma once
// The one precompiled header of the main program's windows.
#include <wx/wx.h>
#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/timer.h>
