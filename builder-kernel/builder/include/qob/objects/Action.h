#pragma once
// Actions: what a reader does on an event - jump to a destination, open a
// file or a URI, start a program, play a sound or a movie, submit or reset
// form fields, run a script.
//
// IQOBActionList: the actions of one owner (the document, a page, a graphic
// unit, an outline entry), made empty on the owner's first request and
// owned by it. It owns its actions.
// IQOBAction: one event, an optional active region of area paths and one or
// more action kinds, all owned by the action.
// The kind objects (IQOBActionGoto ... IQOBActionRunScript) each begin with
// the destructor and GetKind (see QOBActionKind).
//
// Setters store what they get (strings are copied, null empties a string);
// a save checks. One thread at a time per document.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBObject.h"

class IQOBAreaPath;
class IQOBScript;

// Events of IQOBAction::SetEvent.
enum QOBActionEvent : int32_t {
    QOB_EVENT_MOUSE_ENTER = 1,        // "ME"
    QOB_EVENT_MOUSE_EXIT = 2,         // "MX"
    QOB_EVENT_LEFT_DOWN = 3,          // "LMD"
    QOB_EVENT_LEFT_UP = 4,            // "LMU"
    QOB_EVENT_RIGHT_DOWN = 5,         // "RMD"
    QOB_EVENT_RIGHT_UP = 6,           // "RMU"
    QOB_EVENT_FOCUS = 7,              // "FO"
    QOB_EVENT_FOCUS_LOST = 8,         // "FL"
    QOB_EVENT_DOCUMENT_OPEN = 9,      // "DO"; "LMD" in QUIR_A
    QOB_EVENT_WILL_CLOSE = 10,        // "WC"; "LMD" in QUIR_A
    QOB_EVENT_WILL_SAVE = 11,         // "WS"; "LMD" in QUIR_A
    QOB_EVENT_DID_SAVE = 12,          // "DS"; "LMD" in QUIR_A
    QOB_EVENT_WILL_PRINT = 13,        // "WP"; "LMD" in QUIR_A and QUIR_M
    QOB_EVENT_DID_PRINT = 14,         // "DP"; "LMD" in QUIR_A and QUIR_M
    QOB_EVENT_FIELD_WILL_CHANGE = 15,  // "FWC"; "LMD" in QUIR_A and QUIR_M
    QOB_EVENT_FIELD_DID_CHANGE = 16,   // "FDC"; "LMD" in QUIR_A and QUIR_M
};

// Kinds of action (QOBActionKind::GetKind). Goto is written in every
// subset; GotoR, Launch, URI, Sound and Movie not in QUIR_A; Submit, Reset
// and RunScript only in QUIR_Full (RunScript from version 1.2).
enum QOBActionKindCode : int32_t {
    QOB_ACTION_GOTO = 1,
    QOB_ACTION_GOTO_R = 2,
    QOB_ACTION_LAUNCH = 3,
    QOB_ACTION_URI = 4,
    QOB_ACTION_SOUND = 5,
    QOB_ACTION_MOVIE = 6,
    QOB_ACTION_SUBMIT = 7,
    QOB_ACTION_RESET = 8,
    QOB_ACTION_RUN_SCRIPT = 9,
};

// Destination types of SetDestType.
enum QOBDestType : int32_t {
    QOB_DEST_XYZ = 1,   // Top, Left, Zoom
    QOB_DEST_FIT = 2,
    QOB_DEST_FIT_H = 3,  // Top
    QOB_DEST_FIT_V = 4,  // Left
    QOB_DEST_FIT_R = 5,  // Left, Right, Top, Bottom
};

// Highlight modes of IQOBActionList::SetHighlightMode.
enum QOBHighlightMode : int32_t {
    QOB_HIGHLIGHT_NONE = 0,
    QOB_HIGHLIGHT_INVERT_CONTENT = 1,
    QOB_HIGHLIGHT_INVERT_BORDER = 2,
};

// The first two operations of every action kind.
class QOBActionKind
{
public:
    virtual ~QOBActionKind() = default;
    virtual int32_t GetKind() = 0;
};

class IQOBActionGoto : public QOBActionKind
{
public:
    virtual void SetDestType(int32_t type) = 0;
    // From 1; written when no page ID is set.
    virtual void SetDestPageNum(int32_t page) = 0;
    // The page's ID (0 for null); version 1.2 only.
    virtual void SetPageID(IQOBPage* page) = 0;
    // Each coordinate is written only once set.
    virtual void SetDestLeft(double left) = 0;
    virtual void SetDestRight(double right) = 0;
    virtual void SetDestTop(double top) = 0;
    virtual void SetDestBottom(double bottom) = 0;
    virtual void SetDestZoom(double zoom) = 0;
    virtual void SetAnchorName(const char16_t* name) = 0;
};

class IQOBActionGotoR : public QOBActionKind
{
public:
    // True by default.
    virtual void SetNewWindow(bool newWindow) = 0;
    // Required.
    virtual void SetFile(const char16_t* file) = 0;
    virtual void SetDestType(int32_t type) = 0;
    virtual void SetDestPageNum(int32_t page) = 0;
    virtual void SetDestLeft(double left) = 0;
    virtual void SetDestRight(double right) = 0;
    virtual void SetDestTop(double top) = 0;
    virtual void SetDestBottom(double bottom) = 0;
    virtual void SetDestZoom(double zoom) = 0;
    virtual void SetAnchorName(const char16_t* name) = 0;
};

class IQOBActionLaunch : public QOBActionKind
{
public:
    // 0 none, 1 Mac, 2 Unix.
    virtual void SetOSType(int32_t type) = 0;
    // Required.
    virtual void SetFile(const char16_t* file) = 0;
    virtual void SetParameters(const char16_t* parameters) = 0;
};

class IQOBActionURI : public QOBActionKind
{
public:
    // Required.
    virtual void SetURI(const char16_t* uri) = 0;
    virtual void SetBase(const char16_t* base) = 0;
};

class IQOBActionSound : public QOBActionKind
{
public:
    // 0 to 100; 100 by default.
    virtual void SetVolume(int32_t volume) = 0;
    virtual void SetSynchronous(bool synchronous) = 0;
    // Wins over Synchronous when both are set.
    virtual void SetRepeat(bool repeat) = 0;
    // An audio resource (kind 15): its ID, 0 for null. Required.
    virtual void SetSound(IQOBObject* audio) = 0;
};

class IQOBActionMovie : public QOBActionKind
{
public:
    // A video resource (kind 16): its ID, 0 for null. Required.
    virtual void SetMovie(IQOBObject* video) = 0;
    // 0 none, 1 Stop, 2 Pause, 3 Resume.
    virtual void SetOperator(int32_t op) = 0;
};

class IQOBActionSubmit : public QOBActionKind
{
public:
    // 1 Http, 2 Mail, 3 WebService.
    virtual void SetType(int32_t type) = 0;
    // Required.
    virtual void SetURI(const char16_t* uri) = 0;
    // Null or empty is ignored.
    virtual void AddField(const char16_t* field) = 0;
};

class IQOBActionReset : public QOBActionKind
{
public:
    // Null or empty is ignored.
    virtual void AddField(const char16_t* field) = 0;
};

class IQOBActionRunScript : public QOBActionKind
{
public:
    virtual void SetRefresh(bool refresh) = 0;
    // The script's ID, 0 for null. Required.
    virtual void SetScript(IQOBScript* script) = 0;
};

class IQOBAction
{
public:
    virtual void SetEvent(int32_t event) = 0;
    // A new area of the action's active region; null when it cannot be made.
    virtual IQOBAreaPath* AddArea() = 0;
    // Each appends a new kind object to the action and returns it; null
    // when it cannot be made.
    virtual IQOBActionGoto* AddGotoAction() = 0;
    virtual IQOBActionGotoR* AddGotoRAction() = 0;
    virtual IQOBActionLaunch* AddLaunchAction() = 0;
    virtual IQOBActionURI* AddURIAction() = 0;
    virtual IQOBActionSound* AddSoundAction() = 0;
    virtual IQOBActionMovie* AddMovieAction() = 0;
    virtual IQOBActionSubmit* AddSubmitAction() = 0;
    virtual IQOBActionReset* AddResetAction() = 0;
    virtual IQOBActionRunScript* AddRunScriptAction() = 0;
    virtual ~IQOBAction() = default;
};

class IQOBActionList
{
public:
    virtual void SetHighlightMode(int32_t mode) = 0;
    // A new action appended; null when it cannot be made. A list written
    // without action fails the save.
    virtual IQOBAction* AddAction() = 0;
    virtual ~IQOBActionList() = default;
};
