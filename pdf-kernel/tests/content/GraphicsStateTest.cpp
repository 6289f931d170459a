// The graphics state, its save chain and clip list, line nodes and save markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "content/ClipPathList.h"
#include "content/GraphicsState.h"
#include "content/StateMarker.h"
#include "hul/HULKernel.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfHelpers.h"

namespace {

// Exercises the graphics state and its helpers directly, mostly without a document: line nodes,
// the clip list built from them, the state with its save chain, and the marker that replays saves
// and restores on a device. A pushed state shares its parent's clip list, so a save marks a place
// in that list and a restore cuts it back there. Lists handed in as clips are copied, so each test
// frees its own. Reference counts and the state pool's counters show that what was taken is given
// back.
std::vector<double> Ctm(const CSLState& state)
{
    return {state.ctm, state.ctm + 6};
}

// Walks the global chain of pools. A pool may have no name, so that is tested before strcmp.
// Returns null when no name matches.
PdfPool* FindPool(const char* name)
{
    for (PdfPool* pool = PdfPoolList(); pool != nullptr; pool = pool->next)
        if (pool->name != nullptr && std::strcmp(pool->name, name) == 0)
            return pool;
    return nullptr;
}

// A line list of the kinds given, each point set to the node's index.
__HULLINE* Lines(std::initializer_list<int32_t> kinds)
{
    // The caller owns the finished list and frees it with DestroyHULLineList.
    __HULLINE* head = nullptr;
    __HULLINE* tail = nullptr;
    double value = 0;
    for (int32_t kind : kinds) {
        __HULLINE* line = __HULLINE::CreateHULLine(kind);
        // A kind without points has a count of 0, so its null points pointer is not touched.
        for (int32_t i = 0; i < __HULLINE::PointCount(kind); ++i)
            line->points[i] = value;
        // Nodes without points count as well: in Lines({5, 7, 0}) the points of the third node are
        // 2.
        value += 1;
        (tail ? tail->next : head) = line;
        tail = line;
    }
    return head;
}

// Reduces a list to its kinds so that whole lists can be compared at once. A null list gives an
// empty vector.
std::vector<int32_t> Kinds(const __HULLINE* line)
{
    std::vector<int32_t> kinds;
    for (; line; line = line->next)
        kinds.push_back(line->kind);
    return kinds;
}

// Report is handed over as a plain function, so the codes it receives are collected here. A test
// clears the list before it looks at a new call.
std::vector<int> g_reported;
void Report(int code)
{
    g_reported.push_back(code);
}

}  // namespace

TEST(PdfHulLine, NodesCarryThePointsOfTheirKindAndCopiesAreUnlinked)
{
    // A curve, kind 2, carries three points as six doubles. Kinds without points, and the unknown
    // kind -1, still give a node, but with points left null.
    const std::vector<std::pair<int32_t, int32_t>> counts = {{0, 2}, {1, 2}, {2, 6}, {3, 4}, {4, 4}, {5, 4},
                                                             {6, 0}, {7, 0}, {8, 0}, {11, 0}, {-1, 0}};
    for (auto [kind, count] : counts) {
        __HULLINE* line = __HULLINE::CreateHULLine(kind);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(__HULLINE::PointCount(kind), count) << kind;
        EXPECT_EQ(line->points != nullptr, count > 0) << kind;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(line->points[i], 0.0);
        __HULLINE::DestroyHULLine(line);
    }
    __HULLINE* list = Lines({0, 2});
    __HULLINE* copy = __HULLINE::CreateCopyHULLine(list);
    // The copy takes the node without its link, so it can be destroyed without reaching the rest
    // of the list.
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->points[1], 0.0);
    __HULLINE* curve = __HULLINE::CreateCopyHULLine(list->next);
    // Lines gave the second node the value 1 in all six places, so a copy that took fewer doubles
    // would show.
    EXPECT_EQ(std::vector<double>(curve->points, curve->points + 6), std::vector<double>(6, 1.0));
    __HULLINE::DestroyHULLine(copy);
    __HULLINE::DestroyHULLine(curve);
    __HULLINE::DestroyHULLineList(list);
}

// A node's doubles share its block: writing all of them leaves the node's own
// fields and every other node's doubles as they were.
TEST(PdfHulLine, PointsFilledInFullTouchNeitherTheirNodeNorItsNeighbours)
{
    // Mixes blocks with six, four, two and no doubles, so that a write past the end of one has
    // neighbours of other sizes to damage.
    const std::vector<int32_t> kinds = {2, 0, 5, 6, 1, 3, 4, 2, 7, 2};
    std::vector<__HULLINE*> nodes;
    for (int32_t kind : kinds)
        nodes.push_back(__HULLINE::CreateHULLine(kind));
    for (size_t n = 0; n < nodes.size(); ++n) {
        ASSERT_NE(nodes[n], nullptr);
        if (n + 1 < nodes.size())
            nodes[n]->next = nodes[n + 1];
        // The doubles lie behind the node's fields in the same block, so their start has to be
        // aligned for double.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(nodes[n]->points) % alignof(double), 0u) << n;
        // n * 10 + i differs for every double because no node has more than six: node 7 holds 70
        // to 75, node 8 none, node 9 starts at 90.
        for (int32_t i = 0; i < __HULLINE::PointCount(kinds[n]); ++i)
            nodes[n]->points[i] = static_cast<double>(n * 10 + i);
    }
    // A second pass, after all writes are done, also finds damage that a later node did to an
    // earlier one.
    for (size_t n = 0; n < nodes.size(); ++n) {
        EXPECT_EQ(nodes[n]->kind, kinds[n]) << n;
        EXPECT_EQ(nodes[n]->next, n + 1 < nodes.size() ? nodes[n + 1] : nullptr) << n;
        for (int32_t i = 0; i < __HULLINE::PointCount(kinds[n]); ++i)
            EXPECT_EQ(nodes[n]->points[i], static_cast<double>(n * 10 + i)) << n << " " << i;
    }
    __HULLINE* tail = nullptr;
    __HULLINE* copy = __HULLINE::CopyHULLineList(nodes[0], &tail);
    size_t n = 0;
    for (const __HULLINE* line = copy; line != nullptr; line = line->next, ++n) {
        // Checked before nodes[n] is read, in case the copy is longer than the original. The count
        // after the loop catches one that is shorter.
        ASSERT_LT(n, nodes.size());
        if (line->points != nullptr) {
            EXPECT_NE(line->points, nodes[n]->points) << n;
        }
        // For a node without points both vectors are empty; adding 0 to a null pointer is valid in
        // C++.
        EXPECT_EQ(std::vector<double>(line->points, line->points + __HULLINE::PointCount(line->kind)),
                  std::vector<double>(nodes[n]->points, nodes[n]->points + __HULLINE::PointCount(kinds[n])));
    }
    EXPECT_EQ(n, nodes.size());
    // The first loop linked the nodes, so one call frees them all.
    __HULLINE::DestroyHULLineList(nodes[0]);
    __HULLINE::DestroyHULLineList(copy);
}

TEST(PdfClipPathList, SaveAndRestoreDropOnlyWhatFollowedTheSave)
{
    auto* clip = new CSLClipPathList;
    // The list is counted and this is its only reference, which is why the Release at the end
    // returns 0.
    clip->AddRef();
    __HULLINE* first = Lines({5, 7});
    __HULLINE* second = Lines({0, 1, 6, 8});
    clip->Restore();  // nothing saved: nothing happens
    clip->Save();     // at an empty list
    clip->Append(first);
    // Append copies the nodes. The test keeps first and second and destroys them itself.
    EXPECT_NE(clip->Head(), first);
    clip->Save();
    clip->Append(second);
    // Appending null adds nothing, as the six kinds below show.
    clip->Append(nullptr);
    EXPECT_EQ(Kinds(clip->Head()), (std::vector<int32_t>{5, 7, 0, 1, 6, 8}));
    clip->Restore();
    EXPECT_EQ(Kinds(clip->Head()), (std::vector<int32_t>{5, 7}));
    // The tail has to move back with the cut, or the next Append would link to a node that is
    // gone.
    EXPECT_EQ(clip->Tail()->kind, 7);
    clip->Restore();
    // The first save was made on an empty list, so its restore must clear both ends.
    EXPECT_EQ(clip->Head(), nullptr);
    EXPECT_EQ(clip->Tail(), nullptr);
    // The restore dropped only copies, so second can be appended again.
    clip->Append(second);
    EXPECT_EQ(Kinds(clip->Head()), (std::vector<int32_t>{0, 1, 6, 8}));
    EXPECT_EQ(clip->Release(), 0);
    __HULLINE::DestroyHULLineList(first);
    __HULLINE::DestroyHULLineList(second);
}

TEST(PdfState, PageMatricesFollowTheRotation)
{
    struct Case {
        int32_t rotation;
        double box[4];
        std::vector<double> ctm;
        int32_t stored;
    };
    // Each right-angle matrix moves one corner of the box to the origin, with the page at y of 0
    // and below. For box 10 20 612 792 that corner is (10, 792) at 0, (10, 20) at 90, (612, 20) at
    // 180 and (612, 792) at 270. At 90, x becomes y - 20 and y becomes 10 - x. 450 is stored as
    // 90, while 45 is stored as given but gets the matrix of 0.
    const Case cases[] = {
        {0, {10, 20, 612, 792}, {1, 0, 0, 1, -10, -792}, 0},
        {90, {0, 0, 612, 792}, {0, -1, 1, 0, 0, 0}, 90},
        {450, {0, 0, 612, 792}, {0, -1, 1, 0, 0, 0}, 90},
        {90, {10, 20, 612, 792}, {0, -1, 1, 0, -20, 10}, 90},
        {180, {10, 20, 612, 792}, {-1, 0, 0, -1, 612, 20}, 180},
        {270, {10, 20, 612, 792}, {0, 1, -1, 0, 792, -612}, 270},
        {45, {10, 20, 612, 792}, {1, 0, 0, 1, -10, -792}, 45},
    };
    for (const Case& c : cases) {
        CSLState state(c.rotation, c.box);
        EXPECT_EQ(Ctm(state), c.ctm) << c.rotation;
        // The base matrix starts equal to the current one and is what SetCTMFromBaseMatrix goes
        // back to.
        EXPECT_EQ(std::vector<double>(state.GetBaseMatrix(), state.GetBaseMatrix() + 6), c.ctm);
        EXPECT_EQ(state.GetAngle(), c.stored);
        EXPECT_EQ(state.dirty, 1);
    }
    CSLState plain;
    EXPECT_EQ(Ctm(plain), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(plain.fontSize, 1.0);
    EXPECT_EQ(plain.miterLimit, 10.0);
    EXPECT_EQ(plain.changedFlags, 0u);
}

TEST(PdfState, ConcatTransformsAndLengths)
{
    CSLState state;
    state.ConcatCTM(2, 0, 0, 2, 10, 10);
    double x = 0, y = 0;
    state.TransformPoint(1, 1, &x, &y);
    // 1 * 2 + 10 = 12. A vector, below, leaves out the translation and gives 2.
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(state.TransformLength(1), 2);
    state.TransformVector(1, 1, &x, &y);
    EXPECT_EQ(x, 2);
    // The new matrix applies first: a translation is scaled by the old one.
    state.ConcatCTM(1, 0, 0, 1, 5, 0);
    // The shift of 5 is doubled by the old scale and added to the old offset: 5 * 2 + 10 = 20.
    EXPECT_EQ(Ctm(state), (std::vector<double>{2, 0, 0, 2, 20, 10}));
    state.SetCTM(0, 1, -1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(state.TransformLength(1), 1);
    state.SetCTM(1, 0, 1, 1, 0, 0);
    // Under this skew (1, 1) maps to (2, 1), of length sqrt(5). Divided by sqrt(2), the length of
    // (1, 1) itself, that is sqrt(2.5).
    EXPECT_DOUBLE_EQ(state.TransformLength(1), std::sqrt(2.5));
    // This state was made without a box, so its base matrix is the identity.
    state.SetCTMFromBaseMatrix();
    EXPECT_EQ(Ctm(state), (std::vector<double>{1, 0, 0, 1, 0, 0}));
}

TEST(PdfState, SettersRecordTheirChangeBits)
{
    struct Case {
        const char* name;
        void (*set)(CSLState&);
        uint32_t bits;
        bool dirty;
    };
    // Line width, alpha and font size have no change bit, and a dash sets three at once, bits 9 to
    // 11. The font and its size leave dirty alone. The arrays and colour spaces made here pass to
    // the state, so the test does not free them.
    const Case cases[] = {
        {"w", [](CSLState& s) { s.SetLineWidth(5); }, 0, true},
        {"j", [](CSLState& s) { s.SetLineJoin(1); }, 1u << 13, true},
        {"J", [](CSLState& s) { s.SetLineCap(2); }, 1u << 14, true},
        {"M", [](CSLState& s) { s.SetMiterLimit(4); }, 1u << 15, true},
        {"i", [](CSLState& s) { s.SetFlatness(3); }, 1u << 12, true},
        {"d", [](CSLState& s) { s.SetDash(new double[2]{2, 1}, 2, 0); }, 7u << 9, true},
        {"ca", [](CSLState& s) { s.SetFillAlpha(0.5); }, 0, true},
        {"fill colour", [](CSLState& s) { double c[3] = {1, 0, 0}; s.SetFillColor(c, 3); }, 1u << 2, true},
        {"stroke colour", [](CSLState& s) { double c[1] = {1}; s.SetStrokeColor(c, 1); }, 1u << 3, true},
        {"fill space", [](CSLState& s) { s.SetFillColorSpace(new CPdfDeviceRGBColorSpace); }, 1u << 0, true},
        {"stroke space", [](CSLState& s) { s.SetStrokeColorSpace(new CPdfDeviceGrayColorSpace); }, 1u << 1, true},
        {"font", [](CSLState& s) { s.SetFont(nullptr); }, 1u << 18, false},
        {"Tf size", [](CSLState& s) { s.SetFontSize(12); }, 0, false},
    };
    for (const Case& c : cases) {
        CSLState state;
        // A new state starts dirty, so the flag is cleared to see whether the setter raises it.
        state.dirty = 0;
        c.set(state);
        EXPECT_EQ(state.changedFlags, c.bits) << c.name;
        EXPECT_EQ(state.dirty, c.dirty ? 1 : 0) << c.name;
    }
    CSLState state;
    state.SetDash(new double[3]{1, 2, 3}, 3, 1);
    // The second dash replaces the first completely, so the count below is 2 and not 3.
    state.SetDash(new double[2]{2, 1}, 2, 0.5);
    const double* dash = nullptr;
    int32_t count = 0;
    double phase = 0;
    state.GetDash(&dash, &count, &phase);
    EXPECT_EQ(std::vector<double>(dash, dash + count), (std::vector<double>{2, 1}));
    EXPECT_EQ(phase, 0.5);
    // Bit 13 is set and cleared again, and 40 lies outside the 32 flags and is ignored. What
    // remains are the three bits from SetDash.
    state.SetChanged(13, true);
    state.SetChanged(13, false);
    state.SetChanged(40, true);
    EXPECT_EQ(state.changedFlags, 7u << 9);
}

TEST(PdfState, ColoursConvertThroughTheirSpaces)
{
    CSLState state;
    // -1 is no colour value, so a component still at -1 was not written.
    double rgb[3] = {-1, -1, -1};
    state.GetFillColorRGB(rgb);
    EXPECT_EQ(rgb[0], -1);  // no space: untouched
    state.SetFillColorSpace(new CPdfDeviceGrayColorSpace);
    const double gray = 0.25;
    state.SetFillColor(&gray, 1);
    state.GetFillColorRGB(rgb);
    EXPECT_DOUBLE_EQ(rgb[0], 0.25);
    EXPECT_DOUBLE_EQ(rgb[2], 0.25);
    auto* shared = new CPdfDeviceRGBColorSpace;
    // A reference for the test itself, which keeps the space alive until the final Release can
    // show the count.
    shared->AddRef();
    state.SetStrokeColorSpace(shared);
    const double red[3] = {1, 0, 0};
    state.SetStrokeColor(red, 3);
    {
        std::unique_ptr<CSLState> copy(state.Clone());
        copy->GetStrokeColorRGB(rgb);
        EXPECT_EQ(std::vector<double>(rgb, rgb + 3), (std::vector<double>{1, 0, 0}));
        // The state drops its space while the copy still holds one. The copy gives its own back at
        // the end of the block.
        state.SetStrokeColorSpace(nullptr);
    }
    EXPECT_EQ(shared->Release(), 0);  // the state and its copy gave theirs back
}

TEST(PdfState, BlendModesByExactName)
{
    // The callback is global and outlives the states, so it is taken out again further down.
    HUL_SetInformationCallbackFunc(Report);
    // Names must match in case as well: multiply gives 0, like an unknown name. Code 4 is reported
    // for a recognised mode other than Normal.
    const std::vector<std::tuple<const char*, int32_t, bool>> cases = {
        {"Normal", 1, false},    {"Multiply", 2, true},   {"Screen", 3, true},      {"Luminosity", 16, true},
        {"Compatible", 0, false}, {"multiply", 0, false}, {"SoftLight", 10, true},  {"Hue", 13, true},
    };
    for (auto [name, number, reported] : cases) {
        g_reported.clear();
        CSLState state;
        state.SetBlendMode(name);
        EXPECT_EQ(state.blendMode, number) << name;
        EXPECT_EQ(g_reported, reported ? std::vector<int>{4} : std::vector<int>{}) << name;
    }
    CSLState state;
    state.SetBlendMode("Darken");
    state.SetBlendMode(nullptr);
    // A null name leaves the mode alone, so this is still the number of Darken.
    EXPECT_EQ(state.blendMode, 5);
    HUL_SetInformationCallbackFunc(nullptr);
    // Darken was reported while the callback was in place. The list is emptied so that it shows
    // whether Overlay reports anything without one.
    g_reported.clear();
    state.SetBlendMode("Overlay");
    EXPECT_TRUE(g_reported.empty());
}

TEST(PdfState, SaveChainsRestoreTheClipAndFreeTheirStates)
{
    PdfPool* pool = FindPool("CSLState");
    // On the heap, because deleting the top of the chain further down deletes this state too.
    auto* root = new CSLState;
    ASSERT_NE(pool, nullptr);
    // Taken with root already counted, so one less than this means that root is gone as well.
    const int64_t live = pool->allocations - pool->frees;
    __HULLINE* rect = Lines({5, 7});
    __HULLINE* other = Lines({0, 1, 6, 8});
    root->AddClipPath(rect);
    EXPECT_EQ(root->changedFlags, 1u << 16);

    // PushState returns the new current state with the old one as its parent, so the caller must
    // go on with the returned pointer.
    CSLState* current = root->PushState();
    EXPECT_EQ(current->Parent(), root);
    EXPECT_EQ(current->changedFlags, 0u);
    EXPECT_EQ(current->GetClipList(), root->GetClipList());
    current->SetLineWidth(7);
    current->AddClipPath(other);
    // Read through root, though the clip was added to the pushed state: both use the same list
    // until the restore cuts it.
    EXPECT_EQ(Kinds(root->GetClipPath()), (std::vector<int32_t>{5, 7, 0, 1, 6, 8}));
    // The popped state is freed, so current has to take the parent that is returned. Its line
    // width of 7 goes with it.
    current = current->PopState();
    EXPECT_EQ(current, root);
    EXPECT_EQ(root->lineWidth, 1.0);
    EXPECT_EQ(Kinds(root->GetClipPath()), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(root->PopState(), root);  // unbalanced: nothing changes
    EXPECT_EQ(Kinds(root->GetClipPath()), (std::vector<int32_t>{5, 7}));

    // A state without a clip that gets one after the save gives it up at the restore.
    CSLState bare;
    // bare lives on the stack and must outlast inner, whose PopState leads back to it.
    CSLState* inner = bare.PushState();
    inner->AddClipPath(rect);
    EXPECT_EQ(inner->PopState(), &bare);
    EXPECT_EQ(bare.GetClipPath(), nullptr);

    // Destroying a state with two saved parents frees all three.
    CSLState* top = root->PushState()->PushState();
    // Only the two new states come on top of live, which also shows that the states popped above
    // were freed.
    EXPECT_EQ(pool->allocations - pool->frees, live + 2);
    delete top;
    // Two pushed states and root are gone: live + 2 - 3. Root must not be deleted again.
    EXPECT_EQ(pool->allocations - pool->frees, live - 1);
    __HULLINE::DestroyHULLineList(rect);
    __HULLINE::DestroyHULLineList(other);
}

TEST(PdfState, CopiesOwnTheirDashAndShareCountedMembers)
{
    CSLState state;
    state.SetDash(new double[3]{3, 2, 1}, 3, 0.5);
    // The group starts with one use, which the state takes over. Clone raises it to 2 and the end
    // of the copy lowers it to 1.
    auto* group = new CSLSoftMaskGroup;
    state.softMaskGroup = group;
    state.SetFontSize(9);
    state.blendMode = 2;
    std::unique_ptr<CSLState> copy(state.Clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->dashArray, state.dashArray);
    EXPECT_EQ(std::vector<double>(copy->dashArray, copy->dashArray + 3), (std::vector<double>{3, 2, 1}));
    // A clone stands outside the save chain, unlike a pushed state, so destroying it leaves the
    // original alone.
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->fontSize, 9);
    EXPECT_EQ(copy->blendMode, 2);
    EXPECT_EQ(group->uses, 2);
    copy.reset();
    EXPECT_EQ(group->uses, 1);
    // The cast selects the copying constructor that takes a pointer; given null it yields the
    // defaults.
    CSLState empty(static_cast<const CSLState*>(nullptr));
    EXPECT_EQ(empty.dashArray, nullptr);
    EXPECT_EQ(empty.fontSize, 1.0);
}

TEST(PdfStateMarker, RecordsMatchedStepsAndReplaysThemOnEveryDrawing)
{
    CPdfStateMarker marker;
    // Refused and not recorded, so it adds nothing to the four steps counted below.
    EXPECT_FALSE(marker.RecordRestore());  // Q before any q
    marker.RecordSave();
    marker.RecordSave();
    EXPECT_TRUE(marker.RecordRestore());
    // Two saves and one restore leave one save open. Closing adds the missing restore and returns
    // how many it added.
    EXPECT_EQ(marker.CloseSteps(), 1);
    ASSERT_EQ(marker.StepCount(), 4);
    EXPECT_EQ((std::vector<bool>{marker.StepAt(0), marker.StepAt(1), marker.StepAt(2), marker.StepAt(3)}),
              (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(marker.SaveCount(), marker.RestoreCount());

    // Drawn on a device: the clip set between a save and its restore goes.
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    PdfPageBuffer page(*device, 40, 40);
    // Each Draw plays one step, so a round of four ends where it began. The second round shows
    // that the closed marker starts over.
    for (int round = 0; round < 2; ++round) {
        double bounds[4] = {};
        marker.Draw(device.get(), page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        marker.Draw(device.get(), page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        // Set after both saves, so the two restores that follow must bring back the full width of
        // 40.
        const double clip[4] = {0, 0, 10, 10};
        device->ClipRect(page.context, clip, 1, false, nullptr);
        device->GetClipBounds(page.context, bounds, false, nullptr);
        EXPECT_EQ(bounds[2], 10) << round;
        marker.Draw(device.get(), page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        marker.Draw(device.get(), page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        device->GetClipBounds(page.context, bounds, false, nullptr);
        EXPECT_EQ(bounds[2], 40) << round;
    }
}

TEST(PdfStateMarker, OnlyAClosedMarkerStartsAgain)
{
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    PdfPageBuffer page(*device, 8, 8);
    for (bool closed : {false, true}) {
        CPdfStateMarker marker;
        marker.RecordSave();
        EXPECT_TRUE(marker.RecordRestore());
        if (closed) {
            // Nothing is left open, so nothing is added, but the call still marks the marker as
            // closed.
            EXPECT_EQ(marker.CloseSteps(), 0);
        }
        marker.Draw(nullptr, page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        EXPECT_EQ(marker.NextStep(), 0);  // no device: no step
        marker.Draw(device.get(), page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        marker.Draw(device.get(), page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        // Both steps are used up. The closed marker goes back to 0, while the open one stays
        // behind its last step at 2.
        EXPECT_EQ(marker.NextStep(), closed ? 0 : 2) << closed;
        marker.Draw(device.get(), page.context, nullptr, nullptr, nullptr, nullptr, false, false);
        // One more drawing plays the first step again on the closed marker, and does not move the
        // open one.
        EXPECT_EQ(marker.NextStep(), closed ? 1 : 2) << closed;
    }
}
