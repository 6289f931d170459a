/*
 * Moves image options between records and the controls of two pages and reports edits that differ
 * from what was loaded. Resolutions, types and methods are compared with m_loaded, so filling
 * those controls does not count as a change. The QUIR page stores a list position plus a shift
 * that depends on m_nFileType. The older page handles colour, grey and mono as classes 0, 1 and 2
 * through one table and shows a quality group only for one method of each class. There SetData
 * must run before Init, because the shown qualities come from it.
 */
#include "ImagePages.h"

#include <algorithm>
#include <vector>

#include "Strings.h"

namespace dravoui {

namespace {

// Selects a position, or nothing when the list has no such entry.
void SelectEntry(ControlHost& host, int id, int position)
{
    host.ListSelect(id, position >= 0 && position < host.ListCount(id) ? position : -1);
}

// False when the selected entry is the no-compression one; `keep` without a
// selection.
int32_t CompressionOf(ControlHost& host, int id, int32_t keep)
{
    int position = host.ListSelection(id);
    if (position < 0 || position >= host.ListCount(id))
        return keep;
    // The entry is recognised by its text, not its position, because positions in the QUIR type
    // lists move with the file type. The list must therefore hold the same string that Str
    // returns.
    return host.ListText(id, position) == Str(kStrNoCompression) ? 0 : 1;
}

bool ResolutionOutOfRange(ControlHost& host, int id, int maximum)
{
    int value = TextToInt(host.GetText(id));
    return value > maximum || value < kImageMinResolution;
}

}  // namespace

// ---- QUIR page ----

int CDlgQUIRImg::LoadedResolution(int id) const
{
    switch (id) {
    case kIdQColorResolution: return m_loaded.ColorImageResolution;
    case kIdQGrayResolution: return m_loaded.GrayImageResolution;
    default: return m_loaded.MonoImageResolution;
    }
}

// For file type 2 the colour and grey lists lack their three leading entries, so a stored type of
// 4 sits at position 1. The mono list is not shortened and needs no shift.
int CDlgQUIRImg::ShownTypePosition(int id) const
{
    int shift = m_nFileType == 2 ? 3 : 0;
    switch (id) {
    case kIdQColorType: return m_loaded.ColorImageType - shift;
    case kIdQGrayType: return m_loaded.GrayImageType - shift;
    default: return m_loaded.MonoImageType;
    }
}

// The two forms of the list are told apart by length, so a repeated call changes nothing. From
// five entries, file type 2 deletes the first three and keeps two; any other file type puts three
// strings in front of those two again, which moves them to positions 3 and 4. The shift of 3
// between position and stored type comes from this.
void CDlgQUIRImg::FillTypeList(ControlHost& host, int id, int type)
{
    int count = host.ListCount(id);
    if (m_nFileType == 2) {
        // QUIR_A templates offer only the dialog template's own entries.
        if (count > 2)
            for (int i = 0; i < 3 && host.ListCount(id) > 0; ++i)
                host.ListDelete(id, 0);
        SelectEntry(host, id, type - 3);
    } else {
        if (count <= 2) {
            // The entries are saved before the list is cleared, because the three strings must
            // precede them and the list is rebuilt by appending.
            std::vector<std::u16string> own;
            for (int i = 0; i < count; ++i)
                own.push_back(host.ListText(id, i));
            host.ListClear(id);
            for (int s : {kStrImageType3, kStrImageType2, kStrImageType1})
                host.ListAppend(id, Str(s));
            for (const auto& text : own)
                host.ListAppend(id, text);
        }
        SelectEntry(host, id, type);
    }
}

void CDlgQUIRImg::UpdateControls(ControlHost& host)
{
    host.SetText(kIdQColorResolution, IntText(m_loaded.ColorImageResolution));
    host.SetText(kIdQGrayResolution, IntText(m_loaded.GrayImageResolution));
    host.SetText(kIdQMonoResolution, IntText(m_loaded.MonoImageResolution));
    FillTypeList(host, kIdQColorType, m_loaded.ColorImageType);
    FillTypeList(host, kIdQGrayType, m_loaded.GrayImageType);
    SelectEntry(host, kIdQMonoType, m_loaded.MonoImageType);
    host.Enable(kIdQUnchanged, m_nFileType == 2);
    host.SetCheck(kIdQNoRecompress, m_loaded.NoReCompressLossyImage != 0);
    host.SetCheck(kIdQUnchanged, m_loaded.UnchangeImage != 0);
}

// One loop serves the three classes through member pointers. For file type 2 a colour position of
// 0 is stored as type 3, while mono is stored unshifted.
void CDlgQUIRImg::GetData(ControlHost& host, QuirImageOptions* record)
{
    if (!record)
        return;
    struct Class { int edit, list; int32_t QuirImageOptions::*resolution, QuirImageOptions::*type,
                   QuirImageOptions::*compression; int shift; };
    int shift = m_nFileType == 2 ? 3 : 0;
    for (const Class& c : {
             Class{kIdQColorResolution, kIdQColorType, &QuirImageOptions::ColorImageResolution,
                   &QuirImageOptions::ColorImageType, &QuirImageOptions::ColorImageCompression, shift},
             Class{kIdQGrayResolution, kIdQGrayType, &QuirImageOptions::GrayImageResolution,
                   &QuirImageOptions::GrayImageType, &QuirImageOptions::GrayImageCompression, shift},
             Class{kIdQMonoResolution, kIdQMonoType, &QuirImageOptions::MonoImageResolution,
                   &QuirImageOptions::MonoImageType, &QuirImageOptions::MonoImageCompression, 0}}) {
        record->*c.resolution = TextToInt(host.GetText(c.edit));
        // A list without a selection keeps the loaded type.
        int position = host.ListSelection(c.list);
        record->*c.type = position >= 0 ? position + c.shift : m_loaded.*c.type;
        record->*c.compression = CompressionOf(host, c.list, m_loaded.*c.compression);
    }
    record->NoReCompressLossyImage = host.GetCheck(kIdQNoRecompress) ? 1 : 0;
    record->UnchangeImage = host.GetCheck(kIdQUnchanged) ? 1 : 0;
}

void CDlgQUIRImg::TextChanged(ControlHost& host, int id)
{
    if (id == kIdQColorResolution || id == kIdQGrayResolution || id == kIdQMonoResolution)
        if (TextToInt(host.GetText(id)) != LoadedResolution(id))
            Changed();
}

// A resolution is tested when the focus leaves, not at each keystroke, so that half-typed numbers
// raise no warning.
void CDlgQUIRImg::FocusLost(ControlHost& host, int id)
{
    if (id != kIdQColorResolution && id != kIdQGrayResolution && id != kIdQMonoResolution)
        return;
    if (ResolutionOutOfRange(host, id, kQuirMaxResolution)) {
        Warn(host, kStrInvalidInput);
        host.SetText(id, IntText(LoadedResolution(id)));
        host.SetFocus(id);
    }
}

// Compared with the position of the loaded type, so going back to that entry reports nothing.
void CDlgQUIRImg::SelectionChanged(ControlHost& host, int id)
{
    if (id == kIdQColorType || id == kIdQGrayType || id == kIdQMonoType)
        if (host.ListSelection(id) != ShownTypePosition(id))
            Changed();
}

void CDlgQUIRImg::Clicked(ControlHost&, int id)
{
    if (id == kIdQNoRecompress || id == kIdQUnchanged)
        Changed();
}

// ---- Older page ----

struct CDlgImg::ImageClass {
    // Control ids of one class; statics holds two further controls that ShowGroup shows and hides
    // together with the quality edit and its spin.
    int resolution, method, quality, spin;
    std::array<int, 2> statics;
    int djvuMethod;   // the method with a quality
    int plainMethod;  // the method that stores compression false
    int defaultQuality;
    int minQuality, maxQuality;
};

// Index 0 is colour, 1 grey and 2 mono, the order m_quality and m_reset use too. The index is not
// checked.
const CDlgImg::ImageClass& CDlgImg::ClassOf(int index)
{
    static const ImageClass classes[3] = {
        {kIdColorResolution, kIdColorMethod, kIdColorQuality, kIdColorSpin, {11096, 11098}, 8, 9, 10, 1, 24},
        {kIdGrayResolution, kIdGrayMethod, kIdGrayQuality, kIdGraySpin, {11094, 11097}, 8, 9, 10, 1, 24},
        {kIdMonoResolution, kIdMonoMethod, kIdMonoQuality, kIdMonoSpin, {11101, 11103}, 5, 6, 99, 0, 100},
    };
    return classes[index];
}

int CDlgImg::LoadedMethod(int cls) const
{
    switch (cls) {
    case 0: return m_loaded.ColorImageCompressionMathod;
    case 1: return m_loaded.GrayImageCompressionMathod;
    default: return m_loaded.MonoImageCompressionMathod;
    }
}

// Undoes the offsets that GetData adds: a colour parameter of 30 gives quality 10, a mono
// parameter of 1 gives 99. With another method the parameters are ignored and the default is
// taken. Nothing is limited to the valid range here; GetData does that.
void CDlgImg::SetData(const TplImageOptions& record)
{
    m_loaded = record;
    m_quality[0] = record.ColorImageCompressionMathod == 8 ? record.DjVuColorPara1 - 20 : 10;
    m_quality[1] = record.GrayImageCompressionMathod == 8 ? record.DjVuGrayPara1 - 20 : 10;
    m_quality[2] = record.MonoImageCompressionMathod == 5 ? 100 - record.DjVuMonoPara : 99;
}

void CDlgImg::Init(ControlHost& host)
{
    // The image scan row is not offered; the cover scan row takes its place.
    for (int id : {kIdImagePathLabel, kIdImagePath, kIdImageBrowse})
        host.Show(id, false);
    UpdateControls(host);
    m_filling = false;
}

void CDlgImg::ShowGroup(ControlHost& host, int cls, bool shown)
{
    const ImageClass& c = ClassOf(cls);
    for (int id : {c.statics[0], c.quality, c.spin, c.statics[1]})
        host.Show(id, shown);
}

// For methods other than 0 and 1 the box is cleared as well as hidden, since GetData reads it
// whether or not it is visible.
void CDlgImg::ShowIndexImage(ControlHost& host, int method, bool check)
{
    bool offered = method == 0 || method == 1;
    host.Enable(kIdIndexImage, offered);
    host.Show(kIdIndexImage, offered);
    if (offered && check)
        host.SetCheck(kIdIndexImage, true);
    if (!offered)
        host.SetCheck(kIdIndexImage, false);
}

void CDlgImg::UpdateControls(ControlHost& host)
{
    // In TextChanged only the quality edits look at this flag; the other edits are compared with
    // the loaded record.
    m_filling = true;
    for (int cls = 0; cls < 3; ++cls) {
        const ImageClass& c = ClassOf(cls);
        int resolution = cls == 0 ? m_loaded.ColorImageResolution
                       : cls == 1 ? m_loaded.GrayImageResolution : m_loaded.MonoImageResolution;
        host.SetText(c.resolution, IntText(resolution));
        SelectEntry(host, c.method, LoadedMethod(cls));
    }
    host.SetText(kIdCoverPath, std::u16string(FieldText(m_loaded.CoverScanPath)));
    // Filled although Init hides it: GetData copies this edit into the record, so an empty one
    // would erase the stored path.
    host.SetText(kIdImagePath, std::u16string(FieldText(m_loaded.ImageScanPath)));
    host.SetCheck(kIdIndexImage, m_loaded.IndexImage != 0);
    // Unlike ShowIndexImage, this leaves the loaded check as it is when the box is hidden.
    bool offered = m_loaded.ColorImageCompressionMathod == 0 || m_loaded.ColorImageCompressionMathod == 1;
    host.Show(kIdIndexImage, offered);
    host.Enable(kIdIndexImage, offered);
    for (int cls : {1, 0, 2}) {
        const ImageClass& c = ClassOf(cls);
        bool djvu = LoadedMethod(cls) == c.djvuMethod;
        ShowGroup(host, cls, djvu);
        // A hidden quality edit keeps its old text, which does no harm because GetData reads it
        // only for the quality method.
        if (djvu)
            host.SetText(c.quality, IntText(m_quality[static_cast<std::size_t>(cls)]));
    }
    host.SetCheck(kIdNoRecompress, m_loaded.NoReCompressLossyImage != 0);
    m_filling = false;
}

// Choosing the quality method puts the default in the edit while the loaded method is another one
// or m_reset is 0. With colour method 0 loaded and 8 chosen, the group appears, m_reset and the
// edit become 10, and Changed is called. m_quality then takes the value of m_reset, so FocusLost
// restores this default and no longer the loaded quality.
void CDlgImg::MethodChanged(ControlHost& host, int cls)
{
    const ImageClass& c = ClassOf(cls);
    int method = host.ListSelection(c.method);
    if (cls == 0)
        ShowIndexImage(host, method, true);
    auto k = static_cast<std::size_t>(cls);
    if (method == c.djvuMethod) {
        ShowGroup(host, cls, true);
        if (LoadedMethod(cls) != c.djvuMethod || m_reset[k] == 0) {
            m_reset[k] = c.defaultQuality;
            host.SetText(c.quality, IntText(m_reset[k]));
        }
    } else {
        ShowGroup(host, cls, false);
    }
    if (method != LoadedMethod(cls) || m_quality[k] != m_reset[k]) {
        m_quality[k] = m_reset[k];
        Changed();
    }
}

void CDlgImg::TextChanged(ControlHost& host, int id)
{
    for (int cls = 0; cls < 3; ++cls) {
        const ImageClass& c = ClassOf(cls);
        if (id == c.resolution) {
            int loaded = cls == 0 ? m_loaded.ColorImageResolution
                       : cls == 1 ? m_loaded.GrayImageResolution : m_loaded.MonoImageResolution;
            if (TextToInt(host.GetText(id)) != loaded)
                Changed();
            return;
        }
        if (id == c.quality) {
            // m_quality is the loaded or default value, not the last one typed; typing does not
            // update it.
            if (!m_filling && TextToInt(host.GetText(id)) != m_quality[static_cast<std::size_t>(cls)])
                Changed();
            return;
        }
    }
    if (id == kIdCoverPath || id == kIdImagePath) {
        std::u16string loaded(FieldText(id == kIdCoverPath ? m_loaded.CoverScanPath : m_loaded.ImageScanPath));
        std::u16string text = host.GetText(id);
        if (text == loaded)
            return;
        // The list is cut before it is compared, so text that cuts back to the loaded list is not
        // reported. The edit is rewritten only when the cut changed something.
        std::u16string taken = CutPathList(text, kScanPathKeep);
        if (taken != text)
            host.SetText(id, taken);
        if (taken != loaded)
            Changed();
    }
}

// Resolutions return to the loaded value, qualities to m_quality, which may be a default set by
// MethodChanged. Both ends of each range are accepted.
void CDlgImg::FocusLost(ControlHost& host, int id)
{
    for (int cls = 0; cls < 3; ++cls) {
        const ImageClass& c = ClassOf(cls);
        if (id == c.resolution) {
            if (ResolutionOutOfRange(host, id, kTplMaxResolution)) {
                int loaded = cls == 0 ? m_loaded.ColorImageResolution
                           : cls == 1 ? m_loaded.GrayImageResolution : m_loaded.MonoImageResolution;
                Warn(host, kStrInvalidInput);
                host.SetText(id, IntText(loaded));
                host.SetFocus(id);
            }
            return;
        }
        if (id == c.quality) {
            int value = TextToInt(host.GetText(id));
            if (value < c.minQuality || value > c.maxQuality) {
                Warn(host, kStrInvalidInput);
                host.SetText(id, IntText(m_quality[static_cast<std::size_t>(cls)]));
                host.SetFocus(id);
            }
            return;
        }
    }
}

void CDlgImg::SelectionChanged(ControlHost& host, int id)
{
    for (int cls = 0; cls < 3; ++cls)
        if (id == ClassOf(cls).method)
            MethodChanged(host, cls);
}

void CDlgImg::Clicked(ControlHost&, int id)
{
    if (id == kIdIndexImage || id == kIdNoRecompress)
        Changed();
}

// Buttons other than the two browse buttons are ignored. When AddFolderToList gives no list, the
// edit stays as it is and no change is reported.
void CDlgImg::FolderChosen(ControlHost& host, int button, const std::u16string& folder)
{
    int edit = button == kIdCoverBrowse ? kIdCoverPath : button == kIdImageBrowse ? kIdImagePath : 0;
    if (edit == 0)
        return;
    auto list = AddFolderToList(host.GetText(edit), folder, kScanPathBrowse);
    if (!list)
        return;
    host.SetText(edit, *list);
    Changed();
}

// The loop has to store the methods first, because the quality steps and the compression overrides
// after it read the method from the record.
void CDlgImg::GetData(ControlHost& host, TplImageOptions* record)
{
    if (!record)
        return;
    record->ColorImageResolution = TextToInt(host.GetText(kIdColorResolution));
    record->IndexImage = host.GetCheck(kIdIndexImage) ? 1 : 0;
    struct Fields { int32_t TplImageOptions::*resolution, TplImageOptions::*method, TplImageOptions::*compression; };
    const Fields fields[3] = {
        {&TplImageOptions::ColorImageResolution, &TplImageOptions::ColorImageCompressionMathod,
         &TplImageOptions::ColorImageCompression},
        {&TplImageOptions::GrayImageResolution, &TplImageOptions::GrayImageCompressionMathod,
         &TplImageOptions::GrayImageCompression},
        {&TplImageOptions::MonoImageResolution, &TplImageOptions::MonoImageCompressionMathod,
         &TplImageOptions::MonoImageCompression},
    };
    for (int cls = 0; cls < 3; ++cls) {
        const ImageClass& c = ClassOf(cls);
        const Fields& f = fields[cls];
        record->*f.resolution = TextToInt(host.GetText(c.resolution));
        int position = host.ListSelection(c.method);
        record->*f.method = position >= 0 ? position : m_loaded.*f.method;
        record->*f.compression = CompressionOf(host, c.method, m_loaded.*f.compression);
    }
    CopyText(record->ImageScanPath, host.GetText(kIdImagePath));
    CopyText(record->CoverScanPath, host.GetText(kIdCoverPath));
    // Qualities are kept inside their ranges: an edit left out of range is
    // restored only when it loses the focus.
    auto quality = [&](int cls, int32_t method) {
        const ImageClass& c = ClassOf(cls);
        if (method != c.djvuMethod)
            return c.defaultQuality;
        // For colour, a typed 40 becomes 24 and a 0 becomes 1.
        return std::clamp(TextToInt(host.GetText(c.quality)), c.minQuality, c.maxQuality);
    };
    int q = quality(0, record->ColorImageCompressionMathod);
    // Method 9 stores no compression whatever its entry's text says, so this must follow the loop
    // that stored the result of CompressionOf.
    if (record->ColorImageCompressionMathod == 9)
        record->ColorImageCompression = 0;
    // Quality 10 is stored as 25, 30 and 34. SetData reads back only the middle one, so the offset
    // of 20 must be the same in both places.
    record->DjVuColorPara0 = q + 15;
    record->DjVuColorPara1 = q + 20;
    record->DjVuColorPara2 = q + 24;
    q = quality(1, record->GrayImageCompressionMathod);
    if (record->GrayImageCompressionMathod == 9)
        record->GrayImageCompression = 0;
    record->DjVuGrayPara0 = q + 15;
    record->DjVuGrayPara1 = q + 20;
    record->DjVuGrayPara2 = q + 24;
    q = quality(2, record->MonoImageCompressionMathod);
    if (record->MonoImageCompressionMathod == 6)
        record->MonoImageCompression = 0;
    // Stored reversed: quality 99 gives 1 and 100 gives 0.
    record->DjVuMonoPara = 100 - q;
    record->NoReCompressLossyImage = host.GetCheck(kIdNoRecompress) ? 1 : 0;
}

}  // namespace dravoui
