// The media writers: audio and video read, written and read again for every
// version and subset that holds them, the written part judged by xmllint and
// the binary XML coder; the gated and computed attributes and the failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "serializers/MediaWriters.h"
#include "serializers/RoundTrip.h"

namespace {

using roundtrip::WriteXml;

// Writes audio and video elements, some from markup read by the round-trip helper and some from
// models built by hand. The hand-built ones go through MediaXml, which calls WriteMedia inside
// WriteXml and hands back both the text and the result code. Versions carry the major number in
// the high byte and the minor one in the low byte, so 0x102 is 1.2.
constexpr int32_t k11 = 0x101, k12 = 0x102;
constexpr int32_t kFull = 16;

// Resource type 16 is taken as audio and whatever else as video by a plain static_cast, so a
// caller must pass nothing but these two. The end element is written only after the content
// succeeded, which keeps the content's failure code as the answer.
int32_t WriteMedia(IXmlWriter* w, const CQuirResourceObject& member, int32_t subset, int32_t version)
{
    const bool audio = member.GetResourceType() == 16;
    const char16_t* name = audio ? u"Audio" : u"Video";
    int32_t result = w->StartElement(name);
    if (result == 0)
        result = audio ? WriteAudioElement(w, static_cast<const CQuirAudio&>(member), nullptr, subset, version)
                       : WriteVideoElement(w, static_cast<const CQuirVideo&>(member), nullptr, subset, version);
    return result == 0 ? w->EndElement(name) : result;
}

TEST(MediaWritersTest, MediaReadBackAsTheyWereRead)
{
    const std::string audio = R"(<Audio ID="3" Name="tune" IconType="Song" Title="A &amp; B" CustomFace="face.png">)"
                              R"(<File>Media_3.mp3</File></Audio>)";
    const std::string audio12 = R"(<Audio ID="4" Type="audio/mpeg" IconType="Speaker" UnitWidth="2" UnitHeight="3">)"
                                R"(<File>sub/Media_4.mp3</File></Audio>)";
    const std::string video = R"(<Video ID="5" Title="clip" Width="320" Height="240" Rotate="270"><File>Media_5.avi</File>)"
                              R"(<Poster><Local>false</Local></Poster><Border><BS>[1 2 3]</BS><BCS>7</BCS>)"
                              R"(<BC Value="[R 1 2 3]"/></Border></Video>)";
    const std::string video12 = R"(<Video ID="6" Type="video/mp4" UnitWidth="0.5"><File>Media_6.mp4</File>)"
                                R"(<Poster><Image>2</Image></Poster></Video>)";
    const auto name = [](const CQuirResourceObject& member) {
        return member.GetResourceType() == 16 ? u"Audio" : u"Video";
    };
    const roundtrip::MemberWriter body = [](IXmlWriter* w, const CQuirResourceObject& member, int32_t subset,
                                            int32_t version) {
        return member.GetResourceType() == 16
                   ? WriteAudioElement(w, static_cast<const CQuirAudio&>(member), nullptr, subset, version)
                   : WriteVideoElement(w, static_cast<const CQuirVideo&>(member), nullptr, subset, version);
    };
    // Two of the texts carry a Type and two do not, since Type belongs to 1.2 output and is absent
    // from 1.1. The bound is low because fewer targets hold media, but it still fails if none
    // reads a text.
    for (const std::string& media : {audio, audio12, video, video12, audio + video})
        EXPECT_GE(roundtrip::CheckResourceGroup("Media", media, name, body), 2)
            << "the versions and subsets holding media read these";
}

// Fixes the subset to kFull, so the tests below vary just the model and the version.
std::string MediaXml(const CQuirResourceObject& member, int32_t version, int32_t* code)
{
    return WriteXml([&](IXmlWriter* w) { return WriteMedia(w, member, kFull, version); }, code);
}

TEST(MediaWritersTest, TypeRotateAndBorderStyleFollowTheirRules)
{
    CQuirVideo video;
    video.ID = 12;
    video.File = CWideString(u"Media_12.avi");
    // A turn of 45 is dropped without an error, while 270 below is written.
    video.Rotate = 45;
    int32_t code = -1;
    std::string xml = MediaXml(video, k12, &code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(xml.find(R"(Type="application/octet-stream")"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Rotate"), std::string::npos) << xml;
    video.Rotate = 270;
    // The same model written for 1.1 loses the Type that 1.2 fills in as application/octet-stream
    // when the video has none.
    xml = MediaXml(video, k11, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(xml.find("Type="), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(Rotate="270")"), std::string::npos) << xml;

    // Dash lengths are written in pairs: no values give no inner bracket, two give [2.000 3.000],
    // and a single one without a partner leaves an empty [].
    const struct {
        std::vector<double> dash;
        const char* style;
    } borders[] = {{{}, "<BS>[1.000 0.000 0.000 ]</BS>"},
                   {{2, 3}, "<BS>[1.000 0.000 0.000 [2.000 3.000]]</BS>"},
                   {{2}, "<BS>[1.000 0.000 0.000 []]</BS>"}};
    for (const auto& border : borders) {
        video.Border = std::make_unique<CQuirVideoBorder>();
        video.Border->Numbers[0] = 1;
        // A negative number is written as 0.000, so the -2 here shows up as the second 0.000 in
        // each expected style.
        video.Border->Numbers[1] = -2;
        video.Border->Dash = border.dash;
        xml = MediaXml(video, k12, &code);
        ASSERT_EQ(code, 0);
        EXPECT_NE(xml.find(border.style), std::string::npos) << xml;
    }
    video.Poster = std::make_unique<CQuirPoster>();
    // Local is kept as a number in the model and written as the word true.
    video.Poster->Local = 1;
    xml = MediaXml(video, k12, &code);
    EXPECT_NE(xml.find("<Poster><Local>true</Local></Poster>"), std::string::npos) << xml;
}

TEST(MediaWritersTest, BadIconsAndMissingFilesFail)
{
    CQuirAudio audio;
    audio.ID = 3;
    // The file name is present here, so the unknown icon type alone causes the failure.
    audio.IconType = 7;
    audio.File = CWideString(u"Media_3.mp3");
    int32_t code = -1;
    MediaXml(audio, k12, &code);
    EXPECT_EQ(code, 1);
    // With a valid icon the missing file is what remains. Audio and video report it with different
    // codes, 1241 and 1104.
    audio.IconType = 1;
    audio.File = CWideString();
    MediaXml(audio, k12, &code);
    EXPECT_EQ(code, 1241);
    CQuirVideo video;
    video.ID = 4;
    MediaXml(video, k12, &code);
    EXPECT_EQ(code, 1104);
    // Both models still lack their file at this point, so these codes also show that a null writer
    // is reported ahead of the missing file. The two writers answer it differently.
    EXPECT_EQ(WriteAudioElement(nullptr, audio, nullptr, kFull, k12), 5);
    EXPECT_EQ(WriteVideoElement(nullptr, video, nullptr, kFull, k12), 8);
}

}  // namespace
