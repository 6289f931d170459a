// Writing action lists: the content of an "Actions" element, checked for
// the subset and version of the save.
#include <cmath>
#include <initializer_list>

#include "base/XmlWriter.h"
#include "objects/ActionObjects.h"
#include "objects/Attachments.h"
#include "objects/ObjectXml.h"
#include "qob/objects/Path.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Codes for values that a save cannot write. A failure of the XML writer comes back as QOB_E_FAIL
// instead, whatever code the writer gave.
constexpr int32_t kBadEvent = 4001;
constexpr int32_t kNoKind = 4002;
constexpr int32_t kBadOsType = 4003;
constexpr int32_t kBadSubmitType = 4004;
constexpr int32_t kNoSubmitUri = 4005;
constexpr int32_t kEmptySubmitField = 4006;
constexpr int32_t kBadVolume = 4007;
constexpr int32_t kNoSound = 4008;
constexpr int32_t kNegativeZoom = 4009;
constexpr int32_t kBadDestType = 4011;
constexpr int32_t kNoGotoRFile = 4012;
constexpr int32_t kNoLaunchFile = 4013;
constexpr int32_t kNoScript = 4014;
constexpr int32_t kNoMovie = 4015;
constexpr int32_t kBadOperator = 4016;
constexpr int32_t kNoUri = 4017;
constexpr int32_t kEmptyResetField = 4018;
constexpr int32_t kPageIdVersion = 4019;

// 0 when every step succeeded, else 1.
int32_t Fail(int32_t writerCode)
{
    return writerCode != 0 ? QOB_E_FAIL : QOB_OK;
}

// Gives the short name of the event, or null when the number is outside 1 to 16. Event 4, for
// example, reads kCodes[3], "LMU". The table order must therefore follow the event numbers.
const char16_t* EventCode(int32_t event, int32_t subset)
{
    static const char16_t* const kCodes[] = {u"ME",  u"MX", u"LMD", u"LMU", u"RMD", u"RMU", u"FO",  u"FL",
                                             u"DO",  u"WC", u"WS",  u"DS",  u"WP",  u"DP",  u"FWC", u"FDC"};
    if (event < 1 || event > 16)
        return nullptr;
    // Events that the smaller subsets do not take are turned into "LMD" rather than refused, so
    // the action is still saved but answers to another event. The range check comes first, so 17
    // is an error in these subsets too.
    if (subset == QOB_SUBSET_A && event >= QOB_EVENT_DOCUMENT_OPEN)
        return u"LMD";
    if (subset == QOB_SUBSET_M && event >= QOB_EVENT_WILL_PRINT)
        return u"LMD";
    return kCodes[event - 1];
}

// The names stand in the order of the QOB_ACTION numbers, from 1. Null for an unknown kind makes
// WriteAction skip it.
const char16_t* KindElement(int32_t kind)
{
    static const char16_t* const kNames[] = {u"Goto",  u"GotoR",  u"Launch", u"URI",      u"Sound",
                                             u"Movie", u"Submit", u"Reset",  u"RunScript"};
    return kind >= 1 && kind <= 9 ? kNames[kind - 1] : nullptr;
}

// Relies on the order of the kind numbers: the range test covers GotoR through Movie. A kind
// inserted between them would be let into each subset but A.
bool KindAllowed(int32_t kind, int32_t subset)
{
    if (kind == QOB_ACTION_GOTO)
        return true;
    if (kind >= QOB_ACTION_GOTO_R && kind <= QOB_ACTION_MOVIE)
        return subset != QOB_SUBSET_A;
    // What remains, such as Submit, Reset and RunScript, needs the full subset.
    return subset == QOB_SUBSET_FULL;
}

// Writes one side if it was set, and counts an unset side as success. Pass a single flag: a mask
// of two would reach the default branch and go out as "Bottom".
int32_t WriteCoordinate(IXmlWriter* writer, const ActionDestination& dest, int32_t bit)
{
    if ((dest.setBits & bit) == 0)
        return QOB_OK;
    switch (bit) {
    case ActionDestination::kLeft: return Fail(WriteAttrDouble(writer, u"Left", dest.left));
    case ActionDestination::kRight: return Fail(WriteAttrDouble(writer, u"Right", dest.right));
    case ActionDestination::kTop: return Fail(WriteAttrDouble(writer, u"Top", dest.top));
    default: return Fail(WriteAttrDouble(writer, u"Bottom", dest.bottom));
    }
}

// Writes the sides in the order of the list and stops at the first failure.
int32_t WriteCoordinates(IXmlWriter* writer, const ActionDestination& dest, std::initializer_list<int32_t> bits)
{
    for (int32_t bit : bits) {
        int32_t code = WriteCoordinate(writer, dest, bit);
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

// The destination's type and coordinates on the open "Dest" element.
int32_t WriteDestination(IXmlWriter* writer, const ActionDestination& dest)
{
    using D = ActionDestination;
    // Each type takes only the sides that have a meaning for it. With left and top set (bits 5),
    // FitH writes "Top" alone, FitV "Left" alone, and XYZ "Top" and then "Left".
    switch (dest.type) {
    case QOB_DEST_XYZ: {
        // Checked before anything is written. Tiny negative values from rounding pass this test
        // and are then left out below, as a zoom of 0 is.
        if (dest.zoom <= -kTolerance)
            return kNegativeZoom;
        int32_t code = Fail(WriteAttrWord(writer, u"Type", u"XYZ"));
        if (code == QOB_OK)
            code = WriteCoordinates(writer, dest, {D::kTop, D::kLeft});
        if (code == QOB_OK && dest.zoom >= kTolerance)
            code = Fail(WriteAttrDouble(writer, u"Zoom", dest.zoom));
        return code;
    }
    case QOB_DEST_FIT:
        return Fail(WriteAttrWord(writer, u"Type", u"Fit"));
    case QOB_DEST_FIT_H: {
        int32_t code = Fail(WriteAttrWord(writer, u"Type", u"FitH"));
        return code == QOB_OK ? WriteCoordinates(writer, dest, {D::kTop}) : code;
    }
    case QOB_DEST_FIT_V: {
        int32_t code = Fail(WriteAttrWord(writer, u"Type", u"FitV"));
        return code == QOB_OK ? WriteCoordinates(writer, dest, {D::kLeft}) : code;
    }
    case QOB_DEST_FIT_R: {
        int32_t code = Fail(WriteAttrWord(writer, u"Type", u"FitR"));
        return code == QOB_OK ? WriteCoordinates(writer, dest, {D::kLeft, D::kRight, D::kTop, D::kBottom}) : code;
    }
    default:
        return kBadDestType;
    }
}

// Writes the "Dest" child of a Goto. Page and anchor are attributes of that element, so they have
// to be written between its start and its end.
int32_t WriteGoto(IXmlWriter* writer, const CQOBActionGoto& action, int32_t subset, int32_t version)
{
    const ActionDestination& dest = action.GetDestination();
    if (writer->StartElement(u"Dest") != 0)
        return QOB_E_FAIL;
    // An ID takes the place of the page number. In a version other than 12 this is an error even
    // if a number was set as well; there is no falling back to it.
    if (action.GetPageId() != 0) {
        if (version != QOB_VERSION_12)
            return kPageIdVersion;
        if (WriteAttrLong(writer, u"PageID", action.GetPageId()) != 0)
            return QOB_E_FAIL;
    } else if (dest.pageNumber > 0 && WriteAttributeInt(writer, u"PageNum", dest.pageNumber) != 0) {
        return QOB_E_FAIL;
    }
    // Subset A leaves the anchor name out without an error.
    if (!dest.anchorName.IsEmpty() && subset != QOB_SUBSET_A &&
        WriteAttributeString(writer, u"AnchorName", dest.anchorName) != 0)
        return QOB_E_FAIL;
    int32_t code = WriteDestination(writer, dest);
    if (code != QOB_OK)
        return code;
    return Fail(writer->EndElement(u"Dest"));
}

// Unlike WriteGoto, this needs neither subset nor version: KindAllowed has already kept it out of
// subset A, and there is no page ID to check.
int32_t WriteGotoR(IXmlWriter* writer, const CQOBActionGotoR& action)
{
    const ActionDestination& dest = action.GetDestination();
    // An attribute of the outer element, so it must come before the "File" child is started.
    if (!action.GetNewWindow() && WriteAttrWord(writer, u"NewWindow", u"false") != 0)
        return QOB_E_FAIL;
    if (action.GetFile().IsEmpty())
        return kNoGotoRFile;
    if (WriteTextElement(writer, u"File", action.GetFile()) != 0 || writer->StartElement(u"Dest") != 0)
        return QOB_E_FAIL;
    if (dest.pageNumber > 0 && WriteAttributeInt(writer, u"PageNum", dest.pageNumber) != 0)
        return QOB_E_FAIL;
    if (!dest.anchorName.IsEmpty() && WriteAttributeString(writer, u"AnchorName", dest.anchorName) != 0)
        return QOB_E_FAIL;
    int32_t code = WriteDestination(writer, dest);
    if (code != QOB_OK)
        return code;
    return Fail(writer->EndElement(u"Dest"));
}

// The system name is an attribute and goes first; the file and the optional parameters follow as
// child elements.
int32_t WriteLaunch(IXmlWriter* writer, const CQOBActionLaunch& action)
{
    switch (action.GetOSType()) {
    case 0: break;
    case 1:
        if (WriteAttrWord(writer, u"OSType", u"Mac") != 0)
            return QOB_E_FAIL;
        break;
    case 2:
        if (WriteAttrWord(writer, u"OSType", u"Unix") != 0)
            return QOB_E_FAIL;
        break;
    default: return kBadOsType;
    }
    // This check comes after the attribute, so a missing file leaves a partly written element
    // behind.
    if (action.GetFile().IsEmpty())
        return kNoLaunchFile;
    if (WriteTextElement(writer, u"File", action.GetFile()) != 0)
        return QOB_E_FAIL;
    if (!action.GetParameters().IsEmpty() && WriteTextElement(writer, u"Parameters", action.GetParameters()) != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

// The address is required, the base is optional, and both are attributes.
int32_t WriteUri(IXmlWriter* writer, const CQOBActionURI& action)
{
    if (action.GetURI().IsEmpty())
        return kNoUri;
    if (WriteAttributeString(writer, u"URI", action.GetURI()) != 0)
        return QOB_E_FAIL;
    if (!action.GetBase().IsEmpty() && WriteAttributeString(writer, u"Base", action.GetBase()) != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

int32_t WriteSound(IXmlWriter* writer, const CQOBActionSound& action)
{
    int32_t volume = action.GetVolume();
    // 100 is the default and is left out. A volume of 0 is valid and written; 101 and -1 give
    // kBadVolume.
    if (volume != 100) {
        if (volume < 0 || volume > 100)
            return kBadVolume;
        if (WriteAttributeInt(writer, u"Volume", volume) != 0)
            return QOB_E_FAIL;
    }
    // Repeat and synchronous are never written together; repeat wins when both are set.
    if (action.GetRepeat()) {
        if (WriteAttrWord(writer, u"Repeat", u"true") != 0)
            return QOB_E_FAIL;
    } else if (action.GetSynchronous() && WriteAttrWord(writer, u"Synchronous", u"true") != 0) {
        return QOB_E_FAIL;
    }
    if (action.GetSoundId() == 0)
        return kNoSound;
    return Fail(WriteLongElement(writer, u"Sound", action.GetSoundId()));
}

// The movie ID comes first and is required; the operator follows only when it is not 0.
int32_t WriteMovie(IXmlWriter* writer, const CQOBActionMovie& action)
{
    static const char16_t* const kOperators[] = {u"Stop", u"Pause", u"Resume"};
    if (action.GetMovieId() == 0)
        return kNoMovie;
    if (WriteLongElement(writer, u"Movie", action.GetMovieId()) != 0)
        return QOB_E_FAIL;
    int32_t op = action.GetOperator();
    if (op == 0)
        return QOB_OK;
    if (op < 0 || op > 3)
        return kBadOperator;
    // Operators count from 1, so 2 reads kOperators[1], "Pause".
    return Fail(WriteTextElement(writer, u"Operator", kOperators[op - 1]));
}

// Shared by Submit and Reset; emptyCode lets each report an empty name with its own code. Every
// name becomes a "Fields" element of its own, and an empty list succeeds.
int32_t WriteFields(IXmlWriter* writer, const std::vector<CWideString>& fields, int32_t emptyCode)
{
    for (const CWideString& field : fields) {
        if (field.IsEmpty())
            return emptyCode;
        if (WriteTextElement(writer, u"Fields", field) != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

int32_t WriteSubmit(IXmlWriter* writer, const CQOBActionSubmit& action)
{
    static const char16_t* const kTypes[] = {u"Http", u"Mail", u"WebService"};
    // Keeps the table index in range: type 3 reads kTypes[2], while the initial 0 is refused here.
    if (action.GetType() < 1 || action.GetType() > 3)
        return kBadSubmitType;
    if (WriteAttrWord(writer, u"Type", kTypes[action.GetType() - 1]) != 0)
        return QOB_E_FAIL;
    if (action.GetURI().IsEmpty())
        return kNoSubmitUri;
    if (WriteTextElement(writer, u"URI", action.GetURI()) != 0)
        return QOB_E_FAIL;
    return WriteFields(writer, action.GetFields(), kEmptySubmitField);
}

// The version is tested first, so a script in another version gives the general code even when its
// ID is absent too.
int32_t WriteRunScript(IXmlWriter* writer, const CQOBActionRunScript& action, int32_t version)
{
    if (version != QOB_VERSION_12)
        return QOB_E_FAIL;
    if (action.GetRefresh() && WriteAttrWord(writer, u"Refresh", u"true") != 0)
        return QOB_E_FAIL;
    if (action.GetScriptId() == 0)
        return kNoScript;
    return Fail(WriteLongElement(writer, u"Script", action.GetScriptId()));
}

// Picks the writer by GetKind, and each cast is right only if that number matches the real class.
// WriteAction passes on only kinds that KindElement knows, so the default branch is reached by
// RunScript alone.
int32_t WriteKind(IXmlWriter* writer, QOBActionKind* kind, int32_t subset, int32_t version)
{
    switch (kind->GetKind()) {
    case QOB_ACTION_GOTO: return WriteGoto(writer, *static_cast<CQOBActionGoto*>(kind), subset, version);
    case QOB_ACTION_GOTO_R: return WriteGotoR(writer, *static_cast<CQOBActionGotoR*>(kind));
    case QOB_ACTION_LAUNCH: return WriteLaunch(writer, *static_cast<CQOBActionLaunch*>(kind));
    case QOB_ACTION_URI: return WriteUri(writer, *static_cast<CQOBActionURI*>(kind));
    case QOB_ACTION_SOUND: return WriteSound(writer, *static_cast<CQOBActionSound*>(kind));
    case QOB_ACTION_MOVIE: return WriteMovie(writer, *static_cast<CQOBActionMovie*>(kind));
    case QOB_ACTION_SUBMIT: return WriteSubmit(writer, *static_cast<CQOBActionSubmit*>(kind));
    case QOB_ACTION_RESET:
        return WriteFields(writer, static_cast<CQOBActionReset*>(kind)->GetFields(), kEmptyResetField);
    default: return WriteRunScript(writer, *static_cast<CQOBActionRunScript*>(kind), version);
    }
}

// Wraps each area in an "Area" element inside one "Region". Without areas nothing is written, not
// even an empty "Region".
int32_t WriteRegion(IXmlWriter* writer, CQOBAction* action, int32_t subset)
{
    if (action->GetAreas().empty())
        return QOB_OK;
    if (writer->StartElement(u"Region") != 0)
        return QOB_E_FAIL;
    for (const auto& area : action->GetAreas()) {
        if (writer->StartElement(u"Area") != 0)
            return QOB_E_FAIL;
        // The area's own code is passed on as it is, not turned into QOB_E_FAIL.
        int32_t code = area->WriteAreaPath(writer, subset);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Area") != 0)
            return QOB_E_FAIL;
    }
    return Fail(writer->EndElement(u"Region"));
}

}  // namespace

// The caller must have started the element already and must end it. On an error the elements
// opened here stay open, so the output cannot be carried on from there.
int32_t WriteAction(IXmlWriter* writer, CQOBAction* action, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (action == nullptr)
        return QOB_E_FAIL;
    const char16_t* event = EventCode(action->GetEvent(), subset);
    if (event == nullptr)
        return kBadEvent;
    if (WriteAttrWord(writer, u"Event", event) != 0)
        return QOB_E_FAIL;
    // The region stands before the kinds in the output, and after the event, which is an
    // attribute.
    int32_t code = WriteRegion(writer, action, subset);
    if (code != QOB_OK)
        return code;
    bool written = false;
    for (const auto& kind : action->GetKinds()) {
        const char16_t* element = KindElement(kind->GetKind());
        // A kind that the subset does not take is skipped without an error, and its values are not
        // checked.
        if (element == nullptr || !KindAllowed(kind->GetKind(), subset))
            continue;
        if (writer->StartElement(element) != 0)
            return QOB_E_FAIL;
        code = WriteKind(writer, kind.get(), subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(element) != 0)
            return QOB_E_FAIL;
        written = true;
    }
    // An action fails when nothing was written, be it that it has no kinds or that the subset
    // skipped them all: a lone Submit in subset A gives kNoKind.
    return written ? QOB_OK : kNoKind;
}

// Fills an element that the caller has opened: the highlight mode first, then the actions in the
// order they were added. The first failing action ends the writing.
int32_t WriteActionList(IXmlWriter* writer, IQOBActionList* actions, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    // The cast is unchecked, so the list must come from CreateActionList; a null pointer stays
    // null and is caught next.
    auto* list = static_cast<CQOBActionList*>(actions);
    if (list == nullptr)
        return QOB_E_FAIL;
    switch (list->GetHighlightMode()) {
    // The default mode writes no element; an unknown mode is an error.
    case QOB_HIGHLIGHT_NONE: break;
    case QOB_HIGHLIGHT_INVERT_CONTENT:
        if (WriteTextElement(writer, u"HighlightMode", u"InvertContent") != 0)
            return QOB_E_FAIL;
        break;
    case QOB_HIGHLIGHT_INVERT_BORDER:
        if (WriteTextElement(writer, u"HighlightMode", u"InvertBorder") != 0)
            return QOB_E_FAIL;
        break;
    default: return QOB_E_FAIL;
    }
    // An empty list is refused, so callers should leave out the whole element when there are no
    // actions.
    if (list->GetActions().empty())
        return QOB_E_FAIL;
    for (const auto& action : list->GetActions()) {
        if (writer->StartElement(u"Action") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteAction(writer, action.get(), subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Action") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}
