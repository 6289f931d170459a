// Actions, their entries and the bodies of the nine operation kinds.
#include "serializers/ActionWriters.h"

#include <cmath>
#include <limits>

#include "base/TextFormat.h"
#include "model/QuirActions.h"
#include "model/QuirGraphics.h"
#include "parts/PathGeometry.h"
#include "serializers/SerializationFrame.h"
#include "serializers/XmlOut.h"
#include "storage/ValueText.h"

namespace {

constexpr int32_t kSubsetA = 1;
constexpr int32_t kSubsetM = 8;
constexpr int32_t kSubsetFull = 16;
// Subsets are only tested for equality, but versions are also ordered: a test for kVersion12 or
// above holds for later versions too, so their numbers must keep growing.
constexpr int32_t kVersion10 = 0x100;
constexpr int32_t kVersion12 = 0x102;

// Tells in advance whether WriteActionEntry would find an operation to write, so that callers can
// skip an entry before its element is opened. Null operations are passed over.
bool EntryHasWritableKind(const CQuirAction& entry, int32_t subset, int32_t version)
{
    for (const auto& item : entry.Operations)
        if (item && IsActionKindWritable(item->GetActionType(), subset, version))
            return true;
    return false;
}

// A coordinate of a destination is written when its magnitude reaches 0.0001.
void DestCoordinate(CQuirXmlOut& out, const char16_t* name, double value)
{
    // The sign does not matter: -0.5 is written and 0.00005 is not. A NaN fails the comparison and
    // is left out as well.
    if (std::fabs(value) >= 0.0001)
        out.Double(name, value);
}

// The attributes of an open Dest element. `pageId` and `pageNumber` are the
// destination's page resolved both ways through the document's page table;
// a number that resolves to no ID is written as the number.
int32_t WriteDest(CQuirXmlOut& out, const CQuirDest& dest, int32_t pageId, int32_t pageNumber, int32_t subset,
                  int32_t version, bool allowPageId)
{
    // At most one of the two page attributes is written. With ID 57 and number 3, version 0x102
    // gives PageID 57 where the caller allows it, and version 0x100 gives PageNum 3. With both at
    // 0 neither appears.
    if (allowPageId && version >= kVersion12 && pageId > 0)
        out.Int(u"PageID", pageId);
    else if (pageNumber != 0)
        out.Int(u"PageNum", pageNumber);
    if (subset != kSubsetA && !dest.AnchorName.IsEmpty())
        out.Text(u"AnchorName", dest.AnchorName);
    static const char16_t* const kTypes[] = {u"XYZ", u"Fit", u"FitH", u"FitV", u"FitR"};
    // The range test must come before the table lookup, since types count from 1 and the table
    // from 0: type 5 reads entry 4, FitR. The failure code keeps the caller from closing Dest.
    if (dest.Type < 1 || dest.Type > 5)
        return out.Stop(ZEM_E_FAIL);
    out.Word(u"Type", kTypes[dest.Type - 1]);
    // The schema's order: Left, Right, Top, Bottom, Zoom.
    const bool left = dest.Type == 1 || dest.Type == 4 || dest.Type == 5;
    const bool top = dest.Type == 1 || dest.Type == 3 || dest.Type == 5;
    // XYZ takes Left, Top and Zoom, FitH only Top, FitV only Left, FitR all four sides, and Fit
    // none. Values the type does not use are dropped even when set.
    if (left)
        DestCoordinate(out, u"Left", dest.Left);
    if (dest.Type == 5)
        DestCoordinate(out, u"Right", dest.Right);
    if (top)
        DestCoordinate(out, u"Top", dest.Top);
    if (dest.Type == 5)
        DestCoordinate(out, u"Bottom", dest.Bottom);
    // A negative zoom would pass the magnitude test in DestCoordinate, so it is kept out here.
    if (dest.Type == 1 && dest.Zoom > 0)
        DestCoordinate(out, u"Zoom", dest.Zoom);
    return out.code;
}

void WriteFields(CQuirXmlOut& out, const std::vector<CWideString>& fields)
{
    // Empty names are skipped, so a list holding nothing else writes no element and is still no
    // failure.
    for (const CWideString& field : fields)
        if (!field.IsEmpty())
            out.TextElement(u"Fields", field);
}

int32_t WriteGotoBody(CQuirXmlOut& out, const CQuirGotoAction& go, int32_t subset, int32_t version)
{
    out.Start(u"Dest");
    // WriteDest adds attributes, so it has to run directly after Start, while the start tag can
    // still take them. End is written on success only; otherwise the code goes up to the caller.
    if (out.Ok() && WriteDest(out, go.Dest, go.GetPageID(), go.GetPageNum(), subset, version, true) == 0)
        out.End(u"Dest");
    return out.code;
}

int32_t WriteGotoRBody(CQuirXmlOut& out, const CQuirGotoRAction& remote, int32_t subset, int32_t version)
{
    // Only 0 is written out; other values leave the attribute away. It has to come before File,
    // because attributes cannot follow child elements.
    if (remote.NewWindow == 0)
        out.Word(u"NewWindow", u"false");
    // Ok is asked first so that an earlier failure keeps its own code and is not replaced by 1092.
    if (out.Ok() && remote.File.IsEmpty())
        return out.Stop(1092);
    out.TextElement(u"File", remote.File);
    out.Start(u"Dest");
    // The ID is passed as 0 and not allowed, so a destination in another file is written by page
    // number whatever the version.
    if (out.Ok() && WriteDest(out, remote.Dest, 0, remote.GetPageNum(), subset, version, false) == 0)
        out.End(u"Dest");
    return out.code;
}

// The file of a Launch is written as the text it holds: the writer never
// opens, embeds or runs what it names.
int32_t WriteLaunchBody(CQuirXmlOut& out, const CQuirLaunchAction& launch)
{
    // System 0 writes no attribute, while a value other than 0, 1 or 2 stops the writer.
    if (launch.OSType == 1)
        out.Word(u"OSType", u"Mac");
    else if (launch.OSType == 2)
        out.Word(u"OSType", u"Unix");
    else if (launch.OSType != 0)
        return out.Stop(ZEM_E_FAIL);
    if (out.Ok() && launch.File.Name().IsEmpty())
        return out.Stop(1092);
    out.TextElement(u"File", launch.File.Name());
    if (!launch.Parameters.IsEmpty())
        out.TextElement(u"Parameters", launch.Parameters);
    return out.code;
}

int32_t WriteUriBody(CQuirXmlOut& out, const CQuirURIAction& uri)
{
    // The address is required and is tested before the first attribute, so a refused action adds
    // nothing to its element.
    if (uri.URI.IsEmpty())
        return out.Stop(1093);
    out.Text(u"URI", uri.URI);
    if (!uri.Base.IsEmpty())
        out.Text(u"Base", uri.Base);
    return out.code;
}

int32_t WriteSoundBody(CQuirXmlOut& out, const CQuirSoundAction& sound, const CQuirFileContext* context)
{
    // A volume of 100 or more is left out and a negative one becomes 0: 40 gives 40, -5 gives 0,
    // 150 gives no attribute.
    if (sound.Volume < 100)
        out.Int(u"Volume", sound.Volume < 0 ? 0 : sound.Volume);
    // The two flags exclude each other in the output. When both are set, Repeat wins and
    // Synchronous is dropped.
    if (sound.Repeat)
        out.Word(u"Repeat", u"true");
    else if (sound.Synchronous)
        out.Word(u"Synchronous", u"true");
    if (out.Ok() && sound.Sound == 0)
        return out.Stop(ZEM_E_FAIL);
    out.IntElement(u"Sound", FinalObjectId(sound.Sound, context));
    return out.code;
}

int32_t WriteMovieBody(CQuirXmlOut& out, const CQuirMovieAction& movie, const CQuirFileContext* context)
{
    if (movie.Movie == 0)
        return out.Stop(ZEM_E_FAIL);
    out.IntElement(u"Movie", FinalObjectId(movie.Movie, context));
    static const char16_t* const kOperators[] = {u"Stop", u"Pause", u"Resume"};
    // An operator outside 1 to 3 only leaves the element out; unlike the submit type below, it
    // does not fail the action.
    if (movie.Operator >= 1 && movie.Operator <= 3)
        out.WordElement(u"Operator", kOperators[movie.Operator - 1]);
    return out.code;
}

int32_t WriteSubmitBody(CQuirXmlOut& out, const CQuirSubmitAction& submit)
{
    static const char16_t* const kTypes[] = {u"Http", u"Mail", u"WebService"};
    // The type has no fallback: outside 1 to 3 the body fails, which also keeps the table index
    // within its three entries.
    if (submit.Type < 1 || submit.Type > 3)
        return out.Stop(ZEM_E_FAIL);
    out.Word(u"Type", kTypes[submit.Type - 1]);
    if (out.Ok() && submit.URI.IsEmpty())
        return out.Stop(ZEM_E_FAIL);
    out.TextElement(u"URI", submit.URI);
    WriteFields(out, submit.Fields);
    return out.code;
}

int32_t WriteRunScriptBody(CQuirXmlOut& out, const CQuirRunScriptAction& run, const CQuirFileContext* context)
{
    if (run.Refresh)
        out.Word(u"Refresh", u"true");
    // A resolved script takes precedence over the stored number, so its present ID is written even
    // if the two differ. The number serves only when nothing was resolved.
    const int32_t script = run.ResolvedScript ? run.ResolvedScript->ID : run.Script;
    if (out.Ok() && script == 0)
        return out.Stop(1094);
    out.IntElement(u"Script", FinalObjectId(script, context));
    return out.code;
}

// A compiled area (a hit test folds its segments into commands): the same
// elements from the commands.
int32_t WriteCompiledRegionArea(CQuirXmlOut& out, const CQuirPath& area, bool arcs)
{
    out.Start(u"Area");
    // Start is an attribute and must precede the segment elements, so a walk of its own looks for
    // the first start command before the second walk writes the drawing commands.
    for (CQuirPathIterator walk(area); !walk.AtEnd(); walk.Next()) {
        const double* v = nullptr;
        if (walk.Current(&v, nullptr) == QUIR_PATH_START) {
            out.Text(u"Start", FormatPoint(CGeoPoint(v[0], v[1])));
            break;
        }
    }
    for (CQuirPathIterator walk(area); !walk.AtEnd() && out.Ok(); walk.Next()) {
        const double* v = nullptr;
        switch (walk.Current(&v, nullptr)) {
        case QUIR_PATH_LINE: out.TextElement(u"Line", FormatPoint(CGeoPoint(v[0], v[1]))); break;
        case QUIR_PATH_QUADRATIC:
            out.Start(u"QuadraticBezier");
            out.Text(u"Point1", FormatPoint(CGeoPoint(v[0], v[1])));
            out.Text(u"Point2", FormatPoint(CGeoPoint(v[2], v[3])));
            out.End(u"QuadraticBezier");
            break;
        case QUIR_PATH_CUBIC:
            out.Start(u"CubicBezier");
            out.Text(u"Point1", FormatPoint(CGeoPoint(v[0], v[1])));
            out.Text(u"Point2", FormatPoint(CGeoPoint(v[2], v[3])));
            out.Text(u"Point3", FormatPoint(CGeoPoint(v[4], v[5])));
            out.End(u"CubicBezier");
            break;
        // The arc's values are read in this order: end point in v[0] and v[1], the two ellipse
        // sizes in v[2] and v[3], the angle in v[4], then the large-arc and sweep flags, where
        // nonzero means true.
        case QUIR_PATH_ARC:
            if (arcs) {
                CWideString size;
                FormatRealArray(size, 2, v + 2);
                out.Start(u"Arc");
                out.Text(u"EndPoint", FormatPoint(CGeoPoint(v[0], v[1])));
                out.Text(u"EllipseSize", size);
                out.Double(u"RotationAngle", v[4]);
                out.Word(u"LargeArc", v[5] != 0 ? u"true" : u"false");
                out.Word(u"SweepDirection", v[6] != 0 ? u"true" : u"false");
                out.End(u"Arc");
            }
            break;
        default: break;
        }
    }
    out.End(u"Area");
    return out.code;
}

// One area of a region: the first start point as Start, then the drawing
// segments in order; arcs where the target holds them, and nothing for
// moves, closes, rectangles and ellipses.
int32_t WriteRegionArea(CQuirXmlOut& out, const CQuirPath& area, int32_t subset, int32_t version)
{
    // Subset 16 takes arcs in every version and subset 1 in none. The others take them unless the
    // version is exactly 0x100, so subset 8 has arcs at 0x102 but not at 0x100.
    const bool arcs = subset != kSubsetA && (subset == kSubsetFull || version != kVersion10);
    // Without segment objects the shape can only be in the compiled commands, so the choice
    // depends on Operations being empty, not on Commands being filled.
    if (area.Operations.empty())
        return WriteCompiledRegionArea(out, area, arcs);
    out.Start(u"Area");
    // A null segment is harmless in both loops, since dynamic_cast of a null pointer gives null
    // and no branch matches.
    for (const auto& segment : area.Operations)
        if (const auto* start = dynamic_cast<const CQuirStartSegment*>(segment.get())) {
            out.Text(u"Start", FormatPoint(start->Point));
            break;
        }
    for (const auto& segment : area.Operations) {
        if (!out.Ok())
            break;
        const CQuirPathSegment* item = segment.get();
        if (const auto* line = dynamic_cast<const CQuirLineSegment*>(item)) {
            out.TextElement(u"Line", FormatPoint(line->Point));
        } else if (const auto* quadratic = dynamic_cast<const CQuirQuadraticBezierSegment*>(item)) {
            out.Start(u"QuadraticBezier");
            out.Text(u"Point1", FormatPoint(quadratic->Point1));
            out.Text(u"Point2", FormatPoint(quadratic->Point2));
            out.End(u"QuadraticBezier");
        } else if (const auto* cubic = dynamic_cast<const CQuirCubicBezierSegment*>(item)) {
            out.Start(u"CubicBezier");
            // The first two control points are optional and are left out when null; the end point,
            // Point3, is always present.
            if (cubic->Point1)
                out.Text(u"Point1", FormatPoint(*cubic->Point1));
            if (cubic->Point2)
                out.Text(u"Point2", FormatPoint(*cubic->Point2));
            out.Text(u"Point3", FormatPoint(cubic->Point3));
            // Where the target takes no arcs, the segment matches no branch and is dropped without
            // an error or a replacement.
            out.End(u"CubicBezier");
        } else if (const auto* arc = dynamic_cast<const CQuirArcSegment*>(item); arc && arcs) {
            out.Start(u"Arc");
            out.Text(u"EndPoint", FormatPoint(arc->EndPoint));
            const char16_t* size = arc->EllipseSize.GetText();
            // A null size text becomes an empty one, so the EllipseSize attribute is still
            // written.
            out.Text(u"EllipseSize", CWideString(size ? size : u""));
            out.Double(u"RotationAngle", arc->RotationAngle);
            out.Word(u"LargeArc", arc->LargeArc ? u"true" : u"false");
            out.Word(u"SweepDirection", arc->SweepDirection ? u"true" : u"false");
            out.End(u"Arc");
        }
    }
    out.End(u"Area");
    return out.code;
}

// Either form of path data counts, matching the choice WriteRegionArea makes between segments and
// compiled commands.
bool HoldsPathData(const CQuirPath* area)
{
    return area && (!area->Operations.empty() || !area->Commands.empty());
}

// The page number of a Goto's destination as the page table resolves it.
int32_t GotoPageNumber(CQuirActionItem& item)
{
    // The cast is unchecked, so callers must have tested for QUIR_ACTION_GOTO first. The number
    // returned is the resolved one and can differ from Dest.PageNum.
    return static_cast<const CQuirGotoAction&>(item).GetPageNum();
}

}  // namespace

// The one rule for which operations a target takes; entry filtering and the writing loop both ask
// it, so they agree. For subset 8 at version 0x102, URI is writable, but Submit and RunScript are
// not. Unknown kinds are refused, which keeps them away from the name table and the casts.
bool IsActionKindWritable(int32_t kind, int32_t subset, int32_t version)
{
    switch (kind) {
    case QUIR_ACTION_GOTO: return true;
    case QUIR_ACTION_GOTO_R:
    case QUIR_ACTION_LAUNCH:
    case QUIR_ACTION_URI:
    case QUIR_ACTION_SOUND:
    case QUIR_ACTION_MOVIE: return subset != kSubsetA;
    case QUIR_ACTION_SUBMIT:
    case QUIR_ACTION_RESET: return subset != kSubsetA && subset != kSubsetM;
    case QUIR_ACTION_RUN_SCRIPT: return version >= kVersion12 && subset != kSubsetA && subset != kSubsetM;
    default: return false;
    }
}

const char16_t* ActionEventCode(int32_t event, int32_t subset)
{
    static const char16_t* const kCodes[] = {u"ME", u"MX", u"LMD", u"LMU", u"RMD", u"RMU", u"FO", u"FL",
                                             u"DO", u"WC", u"WS",  u"DS",  u"WP",  u"DP",  u"FWC", u"FDC"};
    // Events count from 1. For 0 or 17 the result is null, and WriteActionEntry then fails before
    // it writes anything.
    if (event < 1 || event > 16)
        return nullptr;
    // An event the subset lacks is replaced by LMD and not refused. Event 10 is WC in subset 8 but
    // LMD in subset 1, and event 13 is LMD in both.
    if ((event >= 9 && subset == kSubsetA) || (event >= 13 && subset == kSubsetM))
        return u"LMD";
    return kCodes[event - 1];
}

const char16_t* ActionKindElement(int32_t kind)
{
    // The order must follow the numbers of the action kinds, because WriteActionKind chooses the
    // body by the same number and a swapped name would head the wrong body.
    static const char16_t* const kNames[] = {u"Goto",  u"GotoR",  u"Launch", u"URI",      u"Sound",
                                             u"Movie", u"Submit", u"Reset",  u"RunScript"};
    return kind >= 1 && kind <= 9 ? kNames[kind - 1] : nullptr;
}

bool HasWritableActions(const CQuirActions* actions, int32_t subset, int32_t version)
{
    if (!actions)
        return false;
    for (const auto& entry : actions->Action)
        if (entry && EntryHasWritableKind(*entry, subset, version))
            return true;
    return false;
}

int32_t WriteActionKind(const CQuirActionItem& item, IXmlWriter* writer, int32_t subset, int32_t version,
                        const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // Each level puts its own CQuirXmlOut over the same writer, so a failure travels upwards as
    // the returned code.
    CQuirXmlOut out{writer};
    // Writes only the inside of the element, which WriteActionEntry opens under the kind's name.
    // The casts rely on GetActionType telling the true class of the item.
    switch (item.GetActionType()) {
    case QUIR_ACTION_GOTO: return WriteGotoBody(out, static_cast<const CQuirGotoAction&>(item), subset, version);
    case QUIR_ACTION_GOTO_R: return WriteGotoRBody(out, static_cast<const CQuirGotoRAction&>(item), subset, version);
    case QUIR_ACTION_LAUNCH: return WriteLaunchBody(out, static_cast<const CQuirLaunchAction&>(item));
    case QUIR_ACTION_URI: return WriteUriBody(out, static_cast<const CQuirURIAction&>(item));
    case QUIR_ACTION_SOUND: return WriteSoundBody(out, static_cast<const CQuirSoundAction&>(item), context);
    case QUIR_ACTION_MOVIE: return WriteMovieBody(out, static_cast<const CQuirMovieAction&>(item), context);
    case QUIR_ACTION_SUBMIT: return WriteSubmitBody(out, static_cast<const CQuirSubmitAction&>(item));
    case QUIR_ACTION_RESET: WriteFields(out, static_cast<const CQuirResetAction&>(item).Fields); return out.code;
    case QUIR_ACTION_RUN_SCRIPT: return WriteRunScriptBody(out, static_cast<const CQuirRunScriptAction&>(item), context);
    default: return ZEM_E_FAIL;
    }
}

int32_t WriteActionEntry(const CQuirAction& entry, IXmlWriter* writer, int32_t subset, int32_t version,
                         const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    const char16_t* event = ActionEventCode(entry.Event, subset);
    if (!event)
        return ZEM_E_FAIL;
    out.Word(u"Event", event);
    if (entry.Region && !entry.Region->Area.empty()) {
        out.Start(u"Region");
        // Areas without path data are passed over. The result of WriteRegionArea can be ignored
        // because it works on the same out, whose state the next test reads.
        for (const auto& area : entry.Region->Area)
            if (out.Ok() && HoldsPathData(area.get()))
                WriteRegionArea(out, *area, subset, version);
        out.End(u"Region");
    }
    bool written = false;
    for (const auto& item : entry.Operations) {
        if (!out.Ok())
            break;
        // Operations the target does not take are skipped silently, so an entry with a Goto and a
        // RunScript keeps just the Goto in subset 1.
        if (!item || !IsActionKindWritable(item->GetActionType(), subset, version))
            continue;
        const char16_t* name = ActionKindElement(item->GetActionType());
        written = out.Element(name, [&] { return WriteActionKind(*item, writer, subset, version, context); });
    }
    // An entry without a written operation is a failure. WriteActions filters such entries out
    // beforehand, so this matters to direct callers.
    if (out.Ok() && !written)
        return ZEM_E_FAIL;
    return out.code;
}

int32_t WriteActions(const CQuirActions& actions, IXmlWriter* writer, int32_t subset, int32_t version,
                     const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    // Mode 0 writes no element. A value other than 0, 1 or 2 fails before anything is written.
    if (actions.HighlightMode == 1)
        out.WordElement(u"HighlightMode", u"InvertContent");
    else if (actions.HighlightMode == 2)
        out.WordElement(u"HighlightMode", u"InvertBorder");
    else if (actions.HighlightMode != 0)
        return ZEM_E_FAIL;
    if (out.Ok() && actions.Action.empty())
        return ZEM_E_FAIL;
    for (const auto& entry : actions.Action) {
        if (!out.Ok())
            break;
        // The test comes before Element opens the tag, as WriteActionEntry would fail on such an
        // entry and end the whole list.
        if (!entry || !EntryHasWritableKind(*entry, subset, version))
            continue;
        out.Element(u"Action", [&] { return WriteActionEntry(*entry, writer, subset, version, context); });
    }
    return out.code;
}

int32_t WriteActionsElement(const CQuirActions* actions, IXmlWriter* writer, int32_t subset, int32_t version,
                            const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // Having nothing to write is a success and leaves no empty Actions element. The test also
    // covers a null list, which makes the dereference below valid.
    if (!HasWritableActions(actions, subset, version))
        return ZEM_OK;
    CQuirXmlOut out{writer};
    out.Element(u"Actions", [&] { return WriteActions(*actions, writer, subset, version, context); });
    return out.code;
}

// Moves more than it copies: each new entry takes over the source's areas and operations, and the
// source entries stay behind with their event but without these. New entries go after those
// already in the list. source must not be the same object as actions, since appending would
// invalidate the loop over it.
int32_t CopyActionsFrom(CQuirActions& actions, CQuirActions* source)
{
    if (!source)
        return ZEM_E_INVALID_ARG;
    for (auto& from : source->Action) {
        if (!from)
            continue;
        auto* copy = new (std::nothrow) CQuirAction();
        if (!copy)
            return ZEM_E_NO_MEMORY;
        std::unique_ptr<CQuirAction> entry(copy);
        copy->Event = from->Event;
        if (from->Region && !from->Region->Area.empty()) {
            copy->Region.reset(new (std::nothrow) CQuirRegion());
            if (!copy->Region)
                return ZEM_E_NO_MEMORY;
            for (auto& area : from->Region->Area) {
                // The new parent is set before the move, because the source pointer is null
                // afterwards. The operations below follow the same order.
                if (area)
                    area->Attach(copy);
                copy->Region->Area.push_back(std::move(area));
            }
            // Moving left null pointers in the source vector; clearing removes them.
            from->Region->Area.clear();
        }
        for (auto& item : from->Operations) {
            if (item)
                item->Attach(copy);
            copy->Operations.push_back(std::move(item));
        }
        from->Operations.clear();
        copy->Attach(&actions);
        actions.Action.push_back(std::move(entry));
    }
    NotifyNodeModified(actions);
    return ZEM_OK;
}

// Drops the Gotos whose resolved page lies from first up to but not including end, and also those
// resolving to 0. With 3 and 5, pages 0, 3 and 4 go and page 5 stays. An entry emptied this way
// remains in the list.
void RemoveGotosInto(CQuirActions& actions, int32_t first, int32_t end)
{
    bool changed = false;
    for (auto& entry : actions.Action) {
        if (!entry)
            continue;
        auto& items = entry->Operations;
        // Runs backwards so that erasing an item does not shift those still to be visited; an
        // empty list ends the loop at once.
        for (size_t i = items.size(); i-- > 0;) {
            if (!items[i] || items[i]->GetActionType() != QUIR_ACTION_GOTO)
                continue;
            // As an unsigned number a negative page becomes very large, -1 turning into
            // 4294967295, and so falls outside ordinary page ranges.
            const auto page = static_cast<uint32_t>(GotoPageNumber(*items[i]));
            if (page == 0 || (page >= static_cast<uint32_t>(first) && page < static_cast<uint32_t>(end))) {
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
        if (changed)
            NotifyNodeModified(*entry);
    }
}

// Applies the same page test as RemoveGotosInto without changing anything; the two conditions must
// stay alike for the answer to match what would be removed.
bool GotosInto(CQuirActions& actions, int32_t first, int32_t end)
{
    for (auto& entry : actions.Action)
        if (entry)
            for (auto& item : entry->Operations)
                if (item && item->GetActionType() == QUIR_ACTION_GOTO) {
                    const auto page = static_cast<uint32_t>(GotoPageNumber(*item));
                    if (page == 0 || (page >= static_cast<uint32_t>(first) && page < static_cast<uint32_t>(end)))
                        return true;
                }
    return false;
}

// There is no upper end here, and page 0 does not count as it does in GotosInto: with first at 4,
// pages 4 and 9 match and 0 does not.
bool GotosFrom(CQuirActions& actions, int32_t first)
{
    for (auto& entry : actions.Action)
        if (entry)
            for (auto& item : entry->Operations)
                if (item && item->GetActionType() == QUIR_ACTION_GOTO &&
                    static_cast<uint32_t>(GotoPageNumber(*item)) >= static_cast<uint32_t>(first))
                    return true;
    return false;
}

bool GotoShiftFits(CQuirActions& actions, int32_t first, int32_t delta)
{
    for (auto& entry : actions.Action) {
        if (!entry)
            continue;
        for (auto& item : entry->Operations) {
            if (!item || item->GetActionType() != QUIR_ACTION_GOTO)
                continue;
            const CQuirDest& dest = static_cast<CQuirGotoAction&>(*item).Dest;
            // The sum is made in 64 bits, so 2147483647 plus 1 is seen as too large and does not
            // overflow.
            const int64_t moved = int64_t(dest.PageNum) + delta;
            // The resolved number decides whether a Goto is affected, but the stored one is what
            // must stay in range. With first 3 and delta -3, a stored and resolved page 3 would
            // become 0 and is refused. A stored 0 is never shifted and always passes.
            if (dest.PageNum != 0 && static_cast<uint32_t>(GotoPageNumber(*item)) >= static_cast<uint32_t>(first) &&
                (moved < 1 || moved > std::numeric_limits<int32_t>::max()))
                return false;
        }
    }
    return true;
}

int32_t ShiftGotoDestinations(CQuirActions& actions, int32_t first, int32_t delta, double scale)
{
    // Checked first, so that a refused shift changes nothing.
    if (!GotoShiftFits(actions, first, delta))
        return ZEM_E_INVALID_ARG;
    for (auto& entry : actions.Action) {
        if (!entry)
            continue;
        for (auto& item : entry->Operations) {
            if (!item || item->GetActionType() != QUIR_ACTION_GOTO)
                continue;
            auto& go = static_cast<CQuirGotoAction&>(*item);
            // The selection must match the one in GotoShiftFits, or a number could be shifted that
            // was never checked.
            if (static_cast<uint32_t>(go.GetPageNum()) < static_cast<uint32_t>(first))
                continue;
            CQuirDest& dest = go.Dest;
            // A stored 0 stays 0 and does not turn into a page number through the shift; the
            // coordinates are still scaled.
            if (dest.PageNum != 0)
                dest.PageNum += delta;
            // All four sides are scaled whatever the destination type, so Left 100 at scale 0.5
            // becomes 50. Zoom is left as it is.
            dest.Left *= scale;
            dest.Top *= scale;
            dest.Right *= scale;
            dest.Bottom *= scale;
            if (!go.GetWriterAdapter())
                return ZEM_E_NO_MEMORY;
            NotifyNodeModified(go);
        }
    }
    return ZEM_OK;
}
