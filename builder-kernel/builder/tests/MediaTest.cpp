/*
 * Checks the XML, result codes and stored clips of video and audio objects. The table tests write
 * a single element with no clip set, so even a row with nothing wrong ends in an error code, and
 * the attribute shows what was written before it. The MediaBook tests put an object in the page's
 * resources, save a whole book and read back the resource XML or the stored items. Several of them
 * change the object and save the same book again, so each check reads the result of the latest
 * save.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "GraphicsTestSupport.h"
#include "objects/ImageObject.h"
#include "objects/MediaObjects.h"

namespace {

std::string WriteVideo(CQOBVideo& video, int32_t version, int32_t* code)
{
    return WriteInElement(
        u"Video", [&](IXmlWriter* w) { return video.WriteVideoElement(w, QOB_SUBSET_FULL, version); }, code);
}

std::string WriteAudio(CQOBAudio& audio, int32_t version, int32_t* code)
{
    return WriteInElement(
        u"Audio", [&](IXmlWriter* w) { return WriteAudioElement(w, &audio, QOB_SUBSET_FULL, version); }, code);
}

struct VideoCase {
    const char* what;
    std::function<void(CQOBVideo&)> set;
    int32_t version;
    int32_t code;
    const char* attribute;
    const char* value;  // "<none>" when absent
};

// The checks that come before the clip is stored: a video without file
// fails with 4062 when everything before it passes.
TEST(Video, AttributeRules)
{
    // Type is required in 1.2 and refused in 1.1, with 4067 both ways. A turn of -90 is written,
    // 45 is not. A unit size other than 1 needs 1.1: 2 gives 4066 in 1.0 and is written in 1.1,
    // while -1 fails there too. 1.00005 counts as 1, so it passes in 1.0 and nothing is written.
    const VideoCase cases[] = {
        {"no type in 1.0", [](CQOBVideo&) {}, QOB_VERSION_10, 4062, "Type", "<none>"},
        {"no type in 1.2", [](CQOBVideo&) {}, QOB_VERSION_12, 4067, "Type", "<none>"},
        {"type in 1.1", [](CQOBVideo& v) { v.SetType(u"mp4"); }, QOB_VERSION_11, 4067, "Type", "<none>"},
        {"type in 1.2", [](CQOBVideo& v) { v.SetType(u"mp4"); }, QOB_VERSION_12, 4062, "Type", "mp4"},
        {"rotate -90", [](CQOBVideo& v) { v.SetRotate(-90); }, QOB_VERSION_11, 4062, "Rotate", "-90"},
        {"rotate 45", [](CQOBVideo& v) { v.SetRotate(45); }, QOB_VERSION_11, 4063, "Rotate", "<none>"},
        {"negative width", [](CQOBVideo& v) { v.SetWidth(-1); }, QOB_VERSION_11, 4065, "Width", "<none>"},
        {"negative height", [](CQOBVideo& v) { v.SetHeight(-1); }, QOB_VERSION_11, 4065, "Height", "<none>"},
        {"width 320", [](CQOBVideo& v) { v.SetWidth(320); }, QOB_VERSION_11, 4062, "Width", "320"},
        {"unit width 2 in 1.0", [](CQOBVideo& v) { v.SetUnitWidth(2); }, QOB_VERSION_10, 4066, "UnitWidth", "<none>"},
        {"unit width 2 in 1.1", [](CQOBVideo& v) { v.SetUnitWidth(2); }, QOB_VERSION_11, 4062, "UnitWidth", "2"},
        {"unit height -1 in 1.1", [](CQOBVideo& v) { v.SetUnitHeight(-1); }, QOB_VERSION_11, 4066, "UnitHeight",
         "<none>"},
        {"unit near 1", [](CQOBVideo& v) { v.SetUnitHeight(1.00005); }, QOB_VERSION_10, 4062, "UnitHeight", "<none>"},
        {"title", [](CQOBVideo& v) { v.SetTitle(u"Clip"); }, QOB_VERSION_10, 4062, "Title", "Clip"},
    };
    for (const VideoCase& c : cases) {
        CQOBVideo video;
        video.SetID(7);
        c.set(video);
        int32_t code = -1;
        std::string xml = WriteVideo(video, c.version, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(AttributeOf(xml, "Video", c.attribute), c.value) << c.what << ": " << xml;
    }
}

struct AudioCase {
    const char* what;
    std::function<void(CQOBAudio&)> set;
    int32_t version;
    int32_t code;
    const char* attribute;
    const char* value;
};

TEST(Audio, AttributeRules)
{
    // 4050 plays the part that 4062 has for video: everything before the missing clip passed. Type
    // follows the same version rule, with 4053 for a missing one in 1.2 and for a given one in
    // 1.0. A unit width of 2 in 1.0 returns plain 1 here, and a height of -1 in 1.1 returns 4052.
    const AudioCase cases[] = {
        {"icon type 0", [](CQOBAudio& a) { a.SetIconType(0); }, QOB_VERSION_11, 4051, "IconType", "<none>"},
        {"icon type 2", [](CQOBAudio&) {}, QOB_VERSION_11, 4050, "IconType", "Song"},
        {"no type in 1.2", [](CQOBAudio& a) { a.SetType(nullptr); }, QOB_VERSION_12, 4053, "Type", "<none>"},
        {"type in 1.0", [](CQOBAudio& a) { a.SetType(u"mp3"); }, QOB_VERSION_10, 4053, "Type", "<none>"},
        {"unit width 2 in 1.0", [](CQOBAudio& a) { a.SetUnitWidth(2); }, QOB_VERSION_10, 1, "UnitWidth", "<none>"},
        {"unit width 2 in 1.1", [](CQOBAudio& a) { a.SetUnitWidth(2); }, QOB_VERSION_11, 4050, "UnitWidth", "2"},
        {"unit height -1 in 1.1", [](CQOBAudio& a) { a.SetUnitHeight(-1); }, QOB_VERSION_11, 4052, "UnitHeight",
         "<none>"},
        {"title", [](CQOBAudio& a) { a.SetTitle(u"Song"); }, QOB_VERSION_11, 4050, "Title", "Song"},
    };
    for (const AudioCase& c : cases) {
        CQOBAudio audio;
        audio.SetID(8);
        // A valid icon comes first so that rows about other attributes get past the icon check;
        // the row for icon type 0 then overwrites it.
        audio.SetIconType(QOB_ICON_SONG);
        c.set(audio);
        int32_t code = -1;
        std::string xml = WriteAudio(audio, c.version, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(AttributeOf(xml, "Audio", c.attribute), c.value) << c.what << ": " << xml;
    }
}

TEST(Media, ElementNames)
{
    CQOBVideo video;
    CQOBAudio audio;
    // The same two strings serve both calls, so the second has to replace their text, not add to
    // it.
    CWideString group, element;
    video.GetElementNames(group, element);
    EXPECT_TRUE(group.IsEqualTo(u"Media") && element.IsEqualTo(u"Video"));
    audio.GetElementNames(group, element);
    EXPECT_TRUE(group.IsEqualTo(u"Media") && element.IsEqualTo(u"Audio"));
    EXPECT_EQ(video.GetKind(), QOB_KIND_VIDEO);
    EXPECT_EQ(audio.GetKind(), QOB_KIND_AUDIO);
}

// Media saved in a book: the clips become items.
class MediaBook : public BookTest
{
protected:
    // Makes a video that can be saved in 1.2: without the type the write would end in 4067,
    // without the clip in 4062.
    IQOBVideo* AddVideo()
    {
        auto* video = Make<IQOBVideo>(QOB_KIND_VIDEO);
        EXPECT_NE(video, nullptr);
        video->SetType(u"mp4");
        video->SetFile(&m_clip);
        m_res->AddObject(video);
        return video;
    }

    // Zero bytes at the front mean the clip must be handled by its length of 6, not as a C string.
    uint8_t m_bytes[6] = {0, 0, 0, 0x18, 'f', 't'};
    // The name mp4 becomes the extension of the stored item, so a video with ID 7 is stored as
    // Video_7_File.mp4.
    QOBNamedBuffer m_clip{u"mp4", sizeof(m_bytes), m_bytes};
};

TEST_F(MediaBook, TheDescribedVideo)
{
    IQOBVideo* video = AddVideo();
    video->SetWidth(320);
    video->SetHeight(240);
    video->SetPoster(QOB_POSTER_LOCAL, nullptr);
    double dash[] = {3, 2};
    video->SetBorderBS(1, 0, 0, dash, 2);
    video->SetBorderBC(255, 0, 0);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string id = std::to_string(video->GetID());
    std::string res = Collapsed(PageRes());
    EXPECT_NE(res.find("<Media><Video ID=\"" + id + "\" Type=\"mp4\" Width=\"320\" Height=\"240\"><File>Video_" + id +
                       "_File.mp4</File><Poster><Local>true</Local></Poster><Border><BS>[1.000 0.000 0.000 [3.000 "
                       "2.000]]</BS><BC Value=\"[R 255 0 0]\"/></Border></Video></Media>"),
              std::string::npos)
        << res;
    EXPECT_EQ(ResItem("Video_" + id + "_File.mp4"), std::string(reinterpret_cast<char*>(m_bytes), sizeof(m_bytes)));
}

TEST_F(MediaBook, BorderStyleNeedsDashValues)
{
    IQOBVideo* video = AddVideo();
    // Without a dash pointer the whole Border element is left out, and the save still succeeds.
    video->SetBorderBS(2, 0, 0, nullptr, 0);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(PageRes().find("<Border"), std::string::npos);
    double one = 3;
    // One dash value is enough for the border to be written, but the value itself is not listed,
    // so the pattern ends in [].
    video->SetBorderBS(2, 0, 0, &one, 1);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_NE(PageRes().find("<Border><BS>[2.000 0.000 0.000 []]</BS></Border>"), std::string::npos) << PageRes();
    // A negative second number fails the save with 4061; a first number of 0 passes and leaves an
    // empty Border element.
    video->SetBorderBS(2, -1, 0, &one, 1);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 4061);
    video->SetBorderBS(0, 0, 0, &one, 1);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_NE(Collapsed(PageRes()).find("<Border/>"), std::string::npos) << PageRes();
}

TEST_F(MediaBook, Posters)
{
    IQOBVideo* video = AddVideo();
    // An image poster without an image is skipped without an error, whereas poster kind 3 further
    // down gives 4064.
    video->SetPoster(QOB_POSTER_IMAGE, nullptr);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(PageRes().find("<Poster"), std::string::npos);
    auto* image = Make<IQOBImage>(QOB_KIND_IMAGE);
    video->SetPoster(QOB_POSTER_IMAGE, image);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_NE(PageRes().find("<Poster><Image>" + std::to_string(image->GetID()) + "</Image></Poster>"),
              std::string::npos);
    video->SetPoster(3, nullptr);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 4064);
}

TEST_F(MediaBook, AudioClipAndCustomFace)
{
    auto* audio = Make<IQOBAudio>(QOB_KIND_AUDIO);
    audio->SetIconType(QOB_ICON_SPEAKER);
    uint8_t sound[] = {'I', 'D', '3'};
    uint8_t face[] = {0x89, 'P'};
    QOBNamedBuffer file{u"mp3", sizeof(sound), sound};
    QOBNamedBuffer picture{u"png", sizeof(face), face};
    audio->SetAudioFile(&file);
    audio->SetCustomFace(&picture);
    m_res->AddObject(audio);
    ASSERT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_11), 0);
    std::string id = std::to_string(audio->GetID());
    EXPECT_NE(Collapsed(PageRes()).find("<Media><Audio ID=\"" + id + "\" IconType=\"Speaker\" CustomFace=\"Audio_" + id +
                             "_CustomFace.png\"><File>Audio_" + id + "_File.mp3</File></Audio></Media>"),
              std::string::npos)
        << PageRes();
    EXPECT_EQ(ResItem("Audio_" + id + "_File.mp3"), "ID3");
    // The hex escape stops at P, which is not a hex digit, so this literal holds the same two
    // bytes as face.
    EXPECT_EQ(ResItem("Audio_" + id + "_CustomFace.png"), "\x89P");
}

TEST_F(MediaBook, LeftOutOfSubsetAAndClipExtensionMustStayInTheFolder)
{
    IQOBVideo* video = AddVideo();
    // Version 1.1 refuses a type with 4067, so it is cleared to let the last save reach the check
    // of the clip's extension.
    video->SetType(nullptr);
    ASSERT_EQ(SaveBook(QOB_SUBSET_A, QOB_VERSION_11), 0);
    EXPECT_EQ(PageRes().find("<Media"), std::string::npos);
    // The extension goes into the item name, so one holding dots and a backslash is refused and
    // the save returns 5.
    QOBNamedBuffer bad{u"..\\x", sizeof(m_bytes), m_bytes};
    video->SetFile(&bad);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_11), 5);
}

}  // namespace
