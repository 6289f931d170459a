/*
 * Holds what a caller sets on actions until a save reads it back through the const getters. A list
 * owns its actions, and an action owns its kinds and areas, so the pointers the Add methods return
 * are borrowed and die with their owner. The setters report nothing: a bad or absent value shows
 * up only as a code from the writer. Linked pages, sounds, movies and scripts are kept as IDs, not
 * pointers, and an ID of 0 means none. Several defaults are chosen so that an untouched value
 * needs no attribute in the output.
 */
#pragma once
// The action family: the list, the action and its nine kinds. Kinds keep
// their values as set; WriteActionList and WriteAction check them for the
// subset and version of the save and write the "Actions" content.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "qob/objects/Action.h"

class IXmlWriter;

// A destination of Goto and GotoR. The bits tell which coordinates were set.
struct ActionDestination {
    // One bit per side, so the flags can be joined in setBits: left and bottom together give 9.
    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kRight = 2;
    static constexpr int32_t kTop = 4;
    static constexpr int32_t kBottom = 8;

    int32_t type = 0;
    // Written only when above 0.
    int32_t pageNumber = 0;
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    // Used by the XYZ type alone; a value within the tolerance of 0 is left out of the output.
    double zoom = 0.0;
    // Zero means that no side was given; the destination type still decides which of the set sides
    // are written.
    int32_t setBits = 0;
    CWideString anchorName;
};

// Jump within the document. The target page can be given by ID or by number; when both are set,
// the ID wins.
class CQOBActionGoto final : public IQOBActionGoto
{
public:
    int32_t GetKind() override { return QOB_ACTION_GOTO; }
    void SetDestType(int32_t type) override { m_dest.type = type; }
    void SetDestPageNum(int32_t page) override { m_dest.pageNumber = page; }
    void SetPageID(IQOBPage* page) override;
    void SetDestLeft(double left) override;
    void SetDestRight(double right) override;
    void SetDestTop(double top) override;
    void SetDestBottom(double bottom) override;
    void SetDestZoom(double zoom) override { m_dest.zoom = zoom; }
    void SetAnchorName(const char16_t* name) override;

    const ActionDestination& GetDestination() const { return m_dest; }
    int32_t GetPageId() const { return m_pageId; }

private:
    ActionDestination m_dest;
    // A value other than 0 can be saved only as version 12.
    int32_t m_pageId = 0;
};

// Jump into another file. It has no page ID, only a page number, and the save needs a file name.
class CQOBActionGotoR final : public IQOBActionGotoR
{
public:
    int32_t GetKind() override { return QOB_ACTION_GOTO_R; }
    void SetNewWindow(bool newWindow) override { m_newWindow = newWindow; }
    void SetFile(const char16_t* file) override;
    void SetDestType(int32_t type) override { m_dest.type = type; }
    void SetDestPageNum(int32_t page) override { m_dest.pageNumber = page; }
    void SetDestLeft(double left) override;
    void SetDestRight(double right) override;
    void SetDestTop(double top) override;
    void SetDestBottom(double bottom) override;
    void SetDestZoom(double zoom) override { m_dest.zoom = zoom; }
    void SetAnchorName(const char16_t* name) override;

    bool GetNewWindow() const { return m_newWindow; }
    const CWideString& GetFile() const { return m_file; }
    const ActionDestination& GetDestination() const { return m_dest; }

private:
    // True is the default of the output too: the writer puts down the attribute only for false.
    bool m_newWindow = true;
    CWideString m_file;
    ActionDestination m_dest;
};

class CQOBActionLaunch final : public IQOBActionLaunch
{
public:
    int32_t GetKind() override { return QOB_ACTION_LAUNCH; }
    void SetOSType(int32_t type) override { m_osType = type; }
    void SetFile(const char16_t* file) override;
    void SetParameters(const char16_t* parameters) override;

    int32_t GetOSType() const { return m_osType; }
    const CWideString& GetFile() const { return m_file; }
    const CWideString& GetParameters() const { return m_parameters; }

private:
    // 0 writes no system name, 1 is Mac and 2 is Unix; other values are refused at the save.
    int32_t m_osType = 0;
    CWideString m_file;
    CWideString m_parameters;
};

class CQOBActionURI final : public IQOBActionURI
{
public:
    int32_t GetKind() override { return QOB_ACTION_URI; }
    void SetURI(const char16_t* uri) override;
    void SetBase(const char16_t* base) override;

    const CWideString& GetURI() const { return m_uri; }
    const CWideString& GetBase() const { return m_base; }

private:
    CWideString m_uri;
    // Optional, unlike the URI itself.
    CWideString m_base;
};

class CQOBActionSound final : public IQOBActionSound
{
public:
    int32_t GetKind() override { return QOB_ACTION_SOUND; }
    void SetVolume(int32_t volume) override { m_volume = volume; }
    void SetSynchronous(bool synchronous) override { m_synchronous = synchronous; }
    void SetRepeat(bool repeat) override { m_repeat = repeat; }
    void SetSound(IQOBObject* audio) override;

    int32_t GetVolume() const { return m_volume; }
    bool GetSynchronous() const { return m_synchronous; }
    bool GetRepeat() const { return m_repeat; }
    int32_t GetSoundId() const { return m_soundId; }

private:
    // Percentage-like range of 0 to 100; 100 is left out of the output, while 0 is written.
    int32_t m_volume = 100;
    bool m_synchronous = false;
    // Takes precedence over m_synchronous: when both are true, only the repeat is written.
    bool m_repeat = false;
    int32_t m_soundId = 0;
};

class CQOBActionMovie final : public IQOBActionMovie
{
public:
    int32_t GetKind() override { return QOB_ACTION_MOVIE; }
    void SetMovie(IQOBObject* video) override;
    void SetOperator(int32_t op) override { m_operator = op; }

    int32_t GetMovieId() const { return m_movieId; }
    int32_t GetOperator() const { return m_operator; }

private:
    int32_t m_movieId = 0;
    // 0 leaves the operator out; 1, 2 and 3 are Stop, Pause and Resume.
    int32_t m_operator = 0;
};

class CQOBActionSubmit final : public IQOBActionSubmit
{
public:
    int32_t GetKind() override { return QOB_ACTION_SUBMIT; }
    void SetType(int32_t type) override { m_type = type; }
    void SetURI(const char16_t* uri) override;
    void AddField(const char16_t* field) override;

    int32_t GetType() const { return m_type; }
    const CWideString& GetURI() const { return m_uri; }
    const std::vector<CWideString>& GetFields() const { return m_fields; }

private:
    // 0 is no valid type, so SetType must be called with 1 (Http), 2 (Mail) or 3 (WebService)
    // before a save.
    int32_t m_type = 0;
    CWideString m_uri;
    std::vector<CWideString> m_fields;
};

// The field list may stay empty: the writer then makes an element without fields and reports no
// error.
class CQOBActionReset final : public IQOBActionReset
{
public:
    int32_t GetKind() override { return QOB_ACTION_RESET; }
    void AddField(const char16_t* field) override;

    const std::vector<CWideString>& GetFields() const { return m_fields; }

private:
    std::vector<CWideString> m_fields;
};

// Holds a script by ID; the save accepts it only for version 12 and the full subset.
class CQOBActionRunScript final : public IQOBActionRunScript
{
public:
    int32_t GetKind() override { return QOB_ACTION_RUN_SCRIPT; }
    void SetRefresh(bool refresh) override { m_refresh = refresh; }
    void SetScript(IQOBScript* script) override;

    bool GetRefresh() const { return m_refresh; }
    int32_t GetScriptId() const { return m_scriptId; }

private:
    bool m_refresh = false;
    int32_t m_scriptId = 0;
};

// One event with the kinds it sets off and the areas it applies to. Copying is ruled out, as the
// kinds and areas have this object as their single owner.
class CQOBAction final : public IQOBAction
{
public:
    CQOBAction() = default;
    ~CQOBAction() override;
    CQOBAction(const CQOBAction&) = delete;
    CQOBAction& operator=(const CQOBAction&) = delete;

    void SetEvent(int32_t event) override { m_event = event; }
    IQOBAreaPath* AddArea() override;
    IQOBActionGoto* AddGotoAction() override;
    IQOBActionGotoR* AddGotoRAction() override;
    IQOBActionLaunch* AddLaunchAction() override;
    IQOBActionURI* AddURIAction() override;
    IQOBActionSound* AddSoundAction() override;
    IQOBActionMovie* AddMovieAction() override;
    IQOBActionSubmit* AddSubmitAction() override;
    IQOBActionReset* AddResetAction() override;
    IQOBActionRunScript* AddRunScriptAction() override;

    int32_t GetEvent() const { return m_event; }
    const std::vector<std::unique_ptr<QOBActionKind>>& GetKinds() const { return m_kinds; }
    const std::vector<std::unique_ptr<IQOBAreaPath>>& GetAreas() const { return m_areas; }

private:
    // Defined in Action.cpp, which is enough because only the Add methods there use it.
    template <class T>
    T* AddKind();

    // 0 is outside the valid range of 1 to 16, so an action whose event was never set fails with
    // 4001.
    int32_t m_event = 0;
    // The writer casts each entry down by its GetKind value, so a new kind class needs a number of
    // its own there.
    std::vector<std::unique_ptr<QOBActionKind>> m_kinds;
    // May stay empty; the writer then leaves out the whole "Region" element.
    std::vector<std::unique_ptr<IQOBAreaPath>> m_areas;
};

class CQOBActionList final : public IQOBActionList
{
public:
    void SetHighlightMode(int32_t mode) override { m_highlightMode = mode; }
    IQOBAction* AddAction() override;

    int32_t GetHighlightMode() const { return m_highlightMode; }
    const std::vector<std::unique_ptr<CQOBAction>>& GetActions() const { return m_actions; }

private:
    int32_t m_highlightMode = QOB_HIGHLIGHT_NONE;
    // Must hold at least one action when the list is saved.
    std::vector<std::unique_ptr<CQOBAction>> m_actions;
};

// Fills an open "Action" element; 0 or the first code.
int32_t WriteAction(IXmlWriter* writer, CQOBAction* action, int32_t subset, int32_t version);
