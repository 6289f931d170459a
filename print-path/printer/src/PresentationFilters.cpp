// The presentation filters: PowerPoint presentations through PowerPoint,
// WPS presentations through the WPS presentation program.
#include <cstdio>

#include "FileFilter.h"
#include "JobSettingsLibrary.h"
#include "platform/CodePage.h"
#include "printquir/PrintCoordination.h"
#include "printquir/PrintQUIR.h"

namespace printquir {

namespace {

// Prints a range of slides by driving a presentation program through late-bound automation calls.
// Both filters share a base that holds the application object, the range arithmetic and the step
// declaration. Print starts the host, opens the presentation, sets the printer, announces the page
// count, prints, waits for the job's end and closes. An AutomationError on the way ends in the
// catch block, which sets errorCode and returns 0.
constexpr int32_t kPresentations = 2001;
constexpr int32_t kPptOpen = 2004;
constexpr int32_t kWppOpen = 2005;
constexpr int32_t kPrintOptions = 2033;
constexpr int32_t kSlides = 2011;
constexpr int32_t kPrintOptionsPrinter = 2015;
constexpr int32_t kPrintInBackground = 2010;
constexpr int32_t kSlidePageSetup = 2012;
// An id counts only for its own object: 2005 is Open on the WPS presentations and SlideWidth on
// the page setup, so ids are not interchangeable.
constexpr int32_t kSlideWidth = 2005;
constexpr int32_t kSlideHeight = 2004;
constexpr int32_t kSlideCount = 11;
constexpr int32_t kSlidePrintOut = 2034;
constexpr int32_t kPresentationClose = 2039;
constexpr int32_t kPresentationQuit = 2021;
// 25.4 mm per inch over 72 points per inch; a slide 720 points wide comes to about 254 mm.
constexpr float kMillimetresPerPoint = 0.35277778f;

// Six decimals, such as 254.000000; the buffer holds even the largest float written this way.
std::u16string Millimetres(float points)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(points * kMillimetresPerPoint));
    return platform::Utf8ToUtf16(text).value_or(u"");
}

class PresentationFilter : public IFileFilter {
protected:
    void DropHost() override { m_application = DispatchLite(); }
    bool NoPresentationLeft() const
    {
        return m_application.GetObject(kPresentations, "Presentations").Get(kSlideCount, "Count").AsInt32("Count") == 0;
    }
    void Quit() const { m_application.Call(kPresentationQuit, "Quit"); }
    // The slides printed of n: first..end, end the last slide when last is -1 or beyond.
    static int32_t EndSlide(int32_t n, int32_t last) { return last != -1 && last < n ? last : n; }
    // The first slide weighs 3 and the others otherWeight: 4 slides at 2.0 declare 3, 2, 2, 2. The
    // check on count also keeps weights[0] within the vector.
    void Declare(int32_t count, float otherWeight)
    {
        if (count >= 1) {
            std::vector<float> weights(static_cast<size_t>(count), otherWeight);
            weights[0] = 3.0f;
            DeclareSteps(weights, true);
        } else {
            DeclareSteps({}, false);
        }
    }
    DispatchLite m_application;
};

class CPPTFilter final : public PresentationFilter {
public:
    int32_t Print(const std::u16string& output, int32_t first, int32_t last) override;
};

// Returns 1 once the job was handed over and waited for, 0 on failure. An empty output returns
// before any host is started and leaves errorCode as it was.
int32_t CPPTFilter::Print(const std::u16string& output, int32_t first, int32_t last)
{
    if (output.empty())
        return 0;
    m_application = StartHostObject(u"PowerPoint.Application", 5, 500);
    if (m_application.IsNull()) {
        errorCode = kPrintPowerPointNotStarted;
        return 0;
    }
    try {
        const DispatchLite presentations = m_application.GetObject(kPresentations, "Presentations");
        // In the order of PowerPoint's Open: file name, read-only, untitled, with window. The
        // source is thus opened read-only and without a window.
        std::vector<AutoArg> open = Args({source, int32_t(1), int32_t(0), int32_t(0)});
        const DispatchLite presentation = presentations.Wrap(presentations.Call(kPptOpen, "Open", open), "Open");
        if (presentation.IsNull())
            throw AutomationError(kPrintFailed, "Open", "no presentation");
        const DispatchLite printOptions = presentation.GetObject(kPrintOptions, "PrintOptions");
        const DispatchLite slides = presentation.GetObject(kSlides, "Slides");
        printOptions.Put(kPrintOptionsPrinter, "ActivePrinter", AutoVariant(PrinterName()));
        // Any other flag value leaves the presentation's own background setting alone.
        if (BackgroundFlag() == 0)
            printOptions.Put(kPrintInBackground, "PrintInBackground", int32_t(0));
        const DispatchLite setup = presentation.GetObject(kSlidePageSetup, "PageSetup");
        const float width = static_cast<float>(setup.Get(kSlideWidth, "SlideWidth").AsDouble("SlideWidth"));
        const float height = static_cast<float>(setup.Get(kSlideHeight, "SlideHeight").AsDouble("SlideHeight"));
        JobSettingsLibrary jobSettings;
        JobSettingStrings settings;
        // The strings and job id just read go back unchanged with the slide size added. When the
        // read fails nothing is written, and the empty notify title means that jobs 30000 to 39999
        // get no page announcement.
        if (jobSettings.Read(settings))
            jobSettings.WritePresentation(settings, settings.jobId, Millimetres(width), Millimetres(height));
        const int32_t n = slides.Get(kSlideCount, "Count").AsInt32("Count");
        const int32_t end = EndSlide(n, last);
        // With 10 slides, first 3 and last -1, end is 10 and count 8. A first beyond the end gives
        // a count below 1, which skips both announcements and PrintOut.
        const int32_t count = end - first + 1;
        Declare(count, 3.0f);
        if (count >= 1)
            NotifyPrintJobPages(count, ReadPrintJobId(), settings.NotifyTitle());
        if (end >= first) {
            std::vector<AutoArg> print = Args({first, end, AutoVariant(std::u16string()), int32_t(1), int32_t(0)});
            presentation.Call(kSlidePrintOut, "PrintOut", print);
        }
        // The presentation must stay open until this returns. The result is not used here; a job
        // silent for too long is recorded in the flag that PrintTimedOut reads.
        WaitForPrintDone();
        if (count >= 1)
            NotifyPrintJobPages(0, ReadPrintJobId(), settings.NotifyTitle());
        presentation.Call(kPresentationClose, "Close");
        // Asked after Close, so the presentation just printed no longer counts; a host with others
        // open keeps running.
        if (NoPresentationLeft())
            Quit();
        return 1;
    } catch (const AutomationError&) {
        // A more specific code set earlier is kept.
        if (errorCode == 0)
            errorCode = kPrintFailed;
        // The host may be what failed, so a second error is swallowed and the caller still gets 0.
        try {
            if (NoPresentationLeft())
                Quit();
        } catch (const AutomationError&) {
        }
        return 0;
    }
}

class CWPPFilter final : public PresentationFilter {
public:
    int32_t Print(const std::u16string& output, int32_t first, int32_t last) override;
};

int32_t CWPPFilter::Print(const std::u16string& output, int32_t first, int32_t last)
{
    if (output.empty())
        return 0;
    m_application = StartHostObject(u"WPP.Application", 1, 0);
    if (m_application.IsNull()) {
        errorCode = kPrintWpsShowNotStarted;
        return 0;
    }
    // Named after the output, so a.quir gives a.quir.dps. Declared outside the try block because
    // the catch block removes it too.
    const std::u16string copy = output + u".dps";
    try {
        if (!CopyFileOver(source, copy))
            throw AutomationError(kPrintFailed, "Open", "the presentation could not be copied");
        const DispatchLite presentations = m_application.GetObject(kPresentations, "Presentations");
        std::vector<AutoArg> open = Args({copy, Missing(), int32_t(1), int32_t(0), int32_t(0)});
        const DispatchLite presentation = presentations.Wrap(presentations.Call(kWppOpen, "Open", open), "Open");
        if (presentation.IsNull())
            throw AutomationError(kPrintFailed, "Open", "no presentation");
        const DispatchLite printOptions = presentation.GetObject(kPrintOptions, "PrintOptions");
        const DispatchLite slides = presentation.GetObject(kSlides, "Slides");
        printOptions.Put(kPrintOptionsPrinter, "ActivePrinter", AutoVariant(PrinterName()));
        if (BackgroundFlag() == 0)
            printOptions.Put(kPrintInBackground, "PrintInBackground", int32_t(0));
        JobSettingsLibrary jobSettings;
        JobSettingStrings settings;
        // Only the notify title is needed here, so a failed read just leaves it empty.
        jobSettings.Read(settings);
        const int32_t n = slides.Get(kSlideCount, "Count").AsInt32("Count");
        const int32_t end = EndSlide(n, last);
        const int32_t count = end - first + 1;
        Declare(count, 2.0f);
        if (count >= 1)
            NotifyPrintJobPages(count, ReadPrintJobId(), settings.NotifyTitle());
        if (end >= first) {
            std::vector<AutoArg> print = Args({first, end, AutoVariant(std::u16string()), int32_t(1), int32_t(0),
                                               int32_t(0), int32_t(0), int32_t(0)});
            presentation.Call(kSlidePrintOut, "PrintOut", print);
        }
        WaitForPrintDone();
        if (count >= 1)
            NotifyPrintJobPages(0, ReadPrintJobId(), settings.NotifyTitle());
        RemoveFile(copy);
        presentation.Call(kPresentationClose, "Close");
        if (NoPresentationLeft())
            Quit();
        return 1;
    } catch (const AutomationError&) {
        if (errorCode == 0)
            errorCode = kPrintFailed;
        // The copy is the filter's own: it never stays behind.
        RemoveFile(copy);
        try {
            Quit();
        } catch (const AutomationError&) {
        }
        return 0;
    }
}

}  // namespace

std::unique_ptr<IFileFilter> MakePowerPointFilter()
{
    return std::make_unique<CPPTFilter>();
}

std::unique_ptr<IFileFilter> MakeWpsShowFilter()
{
    return std::make_unique<CWPPFilter>();
}

}  // namespace printquir
