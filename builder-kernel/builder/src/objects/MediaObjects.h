/*
 * Holds what a caller sets on a video or an audio clip until it is written as an XML element. The
 * setters do not report bad values; sizes, units, rotation, icon type and poster kind are checked
 * only by the writers, which return a code. Files are copied when set, so the caller's buffers are
 * not needed afterwards. WriteElement just forwards to WriteVideoElement or WriteAudioElement, and
 * those do the work.
 */
#pragma once
// CQOBVideo (kind 16) and CQOBAudio (kind 15): the media resources. Their
// clips, and the custom icon of an audio clip, are stored as the data items
// "Video_<id>_File.<ext>", "Audio_<id>_File.<ext>" and
// "Audio_<id>_CustomFace.<ext>" in the package writer's current folder.
#include <vector>

#include "base/ValueArray.h"
#include "base/WideString.h"
#include "objects/GraphicResource.h"
#include "objects/NamedCopy.h"
#include "qob/objects/Media.h"

class CQOBVideo final : public TGraphicResource<IQOBVideo>
{
public:
    CQOBVideo();

    void SetType(const char16_t* type) override;
    void SetTitle(const char16_t* title) override;
    void SetWidth(int32_t width) override { m_width = width; }
    void SetHeight(int32_t height) override { m_height = height; }
    void SetUnitWidth(double unitWidth) override { m_unitWidth = unitWidth; }
    void SetUnitHeight(double unitHeight) override { m_unitHeight = unitHeight; }
    void SetRotate(int32_t degrees) override { m_rotate = degrees; }
    // The result points to the record in m_file and stays valid until a different file is set or
    // the video is destroyed; null means there is no copy.
    const QOBNamedBuffer* SetFile(const QOBNamedBuffer* file) override;
    void SetPoster(int32_t kind, IQOBImage* image) override;
    void SetBorderBC(double alpha, double c, double m, double y, double k) override;
    void SetBorderBC(double c, double m, double y, double k) override;
    void SetBorderBC(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
    void SetBorderBC(int32_t red, int32_t green, int32_t blue) override;
    void SetBorderBS(double lineWidth, double radius1, double radius2, const double* dash, int32_t count) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    int32_t WriteVideoElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

private:
    int32_t WriteBorder(IXmlWriter* writer) const;

    CWideString m_type;
    CWideString m_title;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // A unit of 1 is the value the writer leaves out, so an untouched object writes no unit
    // attribute and passes the check for version 1.0.
    double m_unitWidth = 1.0;
    double m_unitHeight = 1.0;
    int32_t m_rotate = 0;
    NamedCopy m_file;
    int32_t m_posterKind = QOB_POSTER_NONE;
    // Not owned: the image must still exist when the element is written, as its id is read then.
    IQOBImage* m_posterImage = nullptr;
    // Needed because m_borderColor starts as black, and its value alone cannot show whether a
    // caller chose it.
    bool m_borderColorSet = false;
    CQuirValueArray m_borderColor;
    bool m_borderStyleSet = false;
    double m_border[3] = {0, 0, 0};
    std::vector<double> m_dash;
};

class CQOBAudio final : public TGraphicResource<IQOBAudio>
{
public:
    CQOBAudio() : TGraphicResource(QOB_KIND_AUDIO) {}

    void SetType(const char16_t* type) override;
    void SetIconType(int32_t type) override { m_iconType = type; }
    void SetTitle(const char16_t* title) override;
    const QOBNamedBuffer* SetCustomFace(const QOBNamedBuffer* picture) override;
    void SetUnitWidth(double unitWidth) override { m_unitWidth = unitWidth; }
    void SetUnitHeight(double unitHeight) override { m_unitHeight = unitHeight; }
    const QOBNamedBuffer* SetAudioFile(const QOBNamedBuffer* file) override;
    void GetElementNames(CWideString& group, CWideString& element) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

private:
    friend int32_t WriteAudioElement(IXmlWriter* writer, CQOBAudio* audio, int32_t subset, int32_t version);

    CWideString m_type;
    CWideString m_title;
    int32_t m_iconType = 0;
    double m_unitWidth = 1.0;
    double m_unitHeight = 1.0;
    NamedCopy m_customFace;
    NamedCopy m_file;
};

int32_t WriteAudioElement(IXmlWriter* writer, CQOBAudio* audio, int32_t subset, int32_t version);
