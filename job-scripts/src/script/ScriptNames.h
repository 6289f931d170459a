/*
 * Holds the UTF-16 strings under which script elements are created and looked up, plus the mapping
 * from a job type to its root element. Readers and writers share these constants, so editing a
 * string changes both sides together, while scripts already saved with the old spelling no longer
 * match. Lookups go level by level: a group element is found under the root, then a value element
 * inside that group.
 */
#pragma once
// Element and attribute names of job scripts.

namespace jobdeck::names {

// The three root elements that RootName chooses between; the other names sit below one of them.
inline constexpr char16_t kConvert[] = u"Convert";
inline constexpr char16_t kMerge[] = u"Merge";
inline constexpr char16_t kUnbind[] = u"Unbind";

// GetDestFileName takes the first ZIDItem under the root and reads the first ZIDFile inside it, so
// the order of these groups in a script matters to that query.
inline constexpr char16_t kZidItem[] = u"ZIDItem";
inline constexpr char16_t kZidFile[] = u"ZIDFile";
inline constexpr char16_t kType[] = u"Type";
inline constexpr char16_t kCoverFile[] = u"CoverFile";
inline constexpr char16_t kPsFile[] = u"PSFile";
inline constexpr char16_t kPageNumberStart[] = u"PageNumberStart";
inline constexpr char16_t kPageNumberEnd[] = u"PageNumberEnd";
inline constexpr char16_t kIsCover[] = u"IsCover";

// Group searched for JobParameter by both GetDestFileName and GetParameterName; here too the first
// group decides.
inline constexpr char16_t kPsItem[] = u"PSItem";
inline constexpr char16_t kJobParameter[] = u"JobParameter";
// Not interchangeable with kRotation below: the two strings differ, so swapping the constants
// would look for another element.
inline constexpr char16_t kRotate[] = u"Rotate";
inline constexpr char16_t kPictureFile[] = u"PictureFile";
inline constexpr char16_t kAddAllCover[] = u"AddAllCover";

inline constexpr char16_t kPageMerge[] = u"PageMerge";
inline constexpr char16_t kMergeZidFile[] = u"MergeZIDFile";
inline constexpr char16_t kMergeZidPage[] = u"MergeZIDPage";
inline constexpr char16_t kMergePsFile[] = u"MergePSFile";
inline constexpr char16_t kMergePsPage[] = u"MergePSPage";

inline constexpr char16_t kSecuritySet[] = u"SecuritySet";
inline constexpr char16_t kUserPwd[] = u"UserPWD";
inline constexpr char16_t kAdminPwd[] = u"AdminPWD";
inline constexpr char16_t kAllowPageEdit[] = u"AllowPageEdit";
inline constexpr char16_t kAllowContentEdit[] = u"AllowContentEdit";
inline constexpr char16_t kAllowPrint[] = u"AllowPrint";
inline constexpr char16_t kAllowCopy[] = u"AllowCopy";

inline constexpr char16_t kWaterMarkSet[] = u"WaterMarkSet";
inline constexpr char16_t kOnPaper[] = u"OnPaper";
inline constexpr char16_t kOnScreen[] = u"OnScreen";
inline constexpr char16_t kBoxCx[] = u"BoxCx";
inline constexpr char16_t kBoxCy[] = u"BoxCy";
inline constexpr char16_t kHOffset[] = u"HOffset";
inline constexpr char16_t kVOffset[] = u"VOffset";
inline constexpr char16_t kFontSize[] = u"FontSize";
inline constexpr char16_t kHAlign[] = u"HAlign";
inline constexpr char16_t kOpacity[] = u"Opacity";
inline constexpr char16_t kPageRangeFrom[] = u"PageRangeFrom";
inline constexpr char16_t kPageRangeTo[] = u"PageRangeTo";
inline constexpr char16_t kPageRangeType[] = u"PageRangeType";
inline constexpr char16_t kRotation[] = u"Rotation";
inline constexpr char16_t kSourceType[] = u"SourceType";
inline constexpr char16_t kVAlign[] = u"VAlign";
inline constexpr char16_t kTxtColor[] = u"TxtColor";
inline constexpr char16_t kFontName[] = u"FontName";
inline constexpr char16_t kImagePath[] = u"ImagePath";
inline constexpr char16_t kSourceText[] = u"SourceText";

inline constexpr char16_t kAttachmentFiles[] = u"AttachmentFiles";
inline constexpr char16_t kAttachFile[] = u"AttachFile";

inline constexpr char16_t kWorkDir[] = u"WorkDir";
inline constexpr char16_t kAppDir[] = u"AppDir";
// JobID and Server are direct children of the root, where AppendJobParam replaces the first one
// found or appends a new one.
inline constexpr char16_t kJobId[] = u"JobID";
inline constexpr char16_t kWndName[] = u"WndName";
inline constexpr char16_t kServer[] = u"Server";
inline constexpr char16_t kPrinterName[] = u"PrinterName";
inline constexpr char16_t kEncryKey[] = u"EncryKey";
// Names the private key file that carries the key in place of EncryKey.
inline constexpr char16_t kEncryKeyFile[] = u"EncryKeyFile";
inline constexpr char16_t kKeyType[] = u"KeyType";

// Root element of a job type: 2 Merge, 3 Unbind, anything else Convert.
inline const char16_t* RootName(int type)
{
    // Types 0, 1 and negative values all fall through to Convert, so the result is never null. It
    // points to static storage and must not be freed.
    return type == 2 ? kMerge : type == 3 ? kUnbind : kConvert;
}

}  // namespace jobdeck::names
