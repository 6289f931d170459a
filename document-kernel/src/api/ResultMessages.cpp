// The message texts of the result codes, one table per range, searched in
// order; the first row with the code wins. Texts are UTF-8.
#include "api/ResultMessages.h"

#include "platform/CodePage.h"

namespace zem {
namespace {

struct MessageRow {
    int32_t code;
    const char* text;
};

constexpr MessageRow kGeneralMessages[] = {
    {0, "OK."},
    {1, "Generic failure."},
    {2, "Unexpected error."},
    {3, "The function is not implemented."},
    {4, "Uninitialized data."},
    {5, "Invalid input parameter."},
    {6, "Invalid output parameter."},
    {7, "Unsupported operation."},
    {8, "Memory allocation fail."},
    {9, "This Kernel version does not support font downloading."},
    {10, "Kernel uninitialized."},
    {11, "Operation is cancelled."},
    {20, "Unrecognized QUIR version number."},
    {21, "Unrecognized QUIR subset tag."},
    {22, "The operation is unsupported in this QUIR version."},
    {23, "The operation is unsupported in this QUIR subset."},
    {50, "Authentication fail."},
    {51, "Current user has no permission for this operation."},
    {53, "Cannot save QUIR v1.0 file with local security. Should be saved as QUIR v1.1 or higher."},
    {-1, nullptr},
};

constexpr MessageRow kXmlModelMessages[] = {
    {1001, "Generic XML parsing error."},
    {1002, "XML attribute is unexpected."},
    {1003, "XML element is unexpected."},
    {1004, "XML text node is unexpected."},
    {1005, "XML attribute is deprecated."},
    {1006, "XML element is deprecated."},
    {1007, "Duplicated XML attribute."},
    {1008, "Duplicated XML element."},
    {1009, "Missing required XML attribute."},
    {1010, "Missing required XML element."},
    {1011, "Missing required XML text."},
    {1012, "XML file is not well-formed."},
    {1021, "Invalid XML root element."},
    {1022, "Error when parsing XML attribute."},
    {1023, "Error when parsing XML element."},
    {1024, "Error when parsing XML text node."},
    {1030, "Text object has specified invalid Font. Default font is used."},
    {1031, "Text object contains error in CGTransform."},
    {1032, "Text object has invalid Size."},
    {1040, "ColorSpace object has an empty Palette."},
    {1041, "ColorSpace object has unmatched color count in palette."},
    {1050, "Embedded Font Cluster has invalid filename."},
    {1051, "Error when parsing font in Embedded Font Cluster."},
    {1052, "Font object has specified invalid Embedded Font Cluster."},
    {1053, "Font object has specified invalid Size."},
    {1054, "Font object has no name."},
    {1060, "Path object contains no data."},
    {1061, "Path object has no Start point."},
    {1062, "Path object has invalid AbbreviatedData."},
    {1063, "Path object has invalid Width/Height in Rect operation."},
    {1064, "Path object has invalid Radius in Ellipse operation."},
    {1065, "Path object has invalid Eccentricity in Ellipse operation."},
    {1070, "Shading object has specified invalid ColorSpace."},
    {1071, "Shading object has insufficient data."},
    {1072, "Shading object has redundant data."},
    {1073, "Radial Shading object has invalid Eccentricity."},
    {1080, "Pattern object has invalid Size."},
    {1081, "Pattern object has invalid Cell data."},
    {1082, "Pattern object has invalid Step."},
    {1090, "Action object has no Action Type."},
    {1091, "Action object has no Area in Region."},
    {1092, "Action object has no FileLoc."},
    {1093, "Action object has no URL."},
    {1094, "Action object has no Script."},
    {1100, "Video object has invalid Border style."},
    {1101, "Video object has invalid Poster data."},
    {1102, "Video object has invalid UnitSize data."},
    {1103, "Video object has invalid Size data."},
    {1104, "Video object has invalid FileLoc data."},
    {1110, "Composite Graphic Unit has invalid Size."},
    {1111, "Composite Graphic Unit has invalid Mask."},
    {1120, "Image File Cluster has invalid filename."},
    {1121, "Error when parsing Image File Cluster."},
    {1122, "Image object has invalid Data."},
    {1123, "Image object has invalid Size."},
    {1124, "Image object has invalid UnitSize."},
    {1130, "GraphicRef is referring invalid GraphicUnit."},
    {1131, "GraphicRef is referring invalid DrawParam."},
    {1132, "Clip is referring invalid GraphicUnit."},
    {1133, "Clip is referring invalid DrawParam."},
    {1134, "Script object is referring invalid Script."},
    {1135, "GraphicRef has invalid Boundary."},
    {1140, "Forms contains no Form."},
    {1141, "Form has no Name."},
    {1142, "Form has no FormData."},
    {1143, "Form has no DefaultFormData."},
    {1144, "Form has invalid FormData."},
    {1145, "Form has invalid DefaultFormData."},
    {1146, "Form has duplicated Name with another one."},
    {1147, "Form has invalid characters in Name."},
    {1150, "ControlStyle has no Name."},
    {1151, "ControlStyle is invalid."},
    {1152, "ControlStyle has duplicated Name with another one."},
    {1160, "Control references invalid TextObj in Caption."},
    {1161, "RadioGroup has no Radio element."},
    {1162, "DropdownList has no Item."},
    {1163, "ListBox has no Item."},
    {1164, "Control missing Binding."},
    {1165, "Size of control is invalid"},
    {1166, "DropdownList has invalid ItemHeight."},
    {1167, "ListBox has invalid ItemHeight."},
    {1170, "Invalid Resource file."},
    {1171, "Resource contains duplicate Unit ID."},
    {1180, "Failed to parse Document root."},
    {1181, "Invalid Structure Root."},
    {1182, "Missing DocRoot Loc."},
    {1190, "Piece has no Reference Block List or Reference Obj List."},
    {1191, "StyleTable missing Loc."},
    {1192, "Marker Value error."},
    {1193, "Piece has invalid LineCount in CombineLines."},
    {1200, "Table has error Size."},
    {1201, "Table has error Grid Size."},
    {1202, "Table has error Row data."},
    {1210, "ColorSpace has error BPC."},
    {1211, "ColorSpace has invalid BPC. Using default BPC."},
    {1220, "Animation missing To or By."},
    {1221, "Animation has no Attribute Name."},
    {1222, "Animation has no corresponding GraphicREF."},
    {1223, "Animation has invalid Animation OP."},
    {1240, "Audio has error Size."},
    {1241, "Audio has no File Loc."},
    {1250, "Outline has no Title."},
    {1260, "Annotation has no Modify Date."},
    {1261, "Annotation has no Creator."},
    {-1, nullptr},
};

constexpr MessageRow kPartMessages[] = {
    {3998, "Failed to create XML Document."},
    {3997, "Failed to create XML Node."},
    {3001, "Invalid QUIR subset."},
    {3002, "Invalid QUIR version."},
    {3003, "ExtensionPart does not exist."},
    {3005, "GraphicREF does not exist."},
    {3020, "Missing DigestMethod in Security."},
    {3021, "Missing EncryptMethod in Security."},
    {3022, "Missing Permission in RightsObject."},
    {3023, "Missing PwdMethod in LocalSecurity."},
    {3024, "Missing UserPassword in LocalSecurity."},
    {3025, "Missing RightsObject in LocalSecurity."},
    {3026, "Missing CKEncryptMethod in LocalSecurity."},
    {3030, "Missing ID in Signature."},
    {3031, "Missing RevisionNumber in Signature."},
    {3032, "Missing TimeStamp in Signature."},
    {3033, "Missing DigestMethod in Signature."},
    {3034, "Missing DigestValue in Signature."},
    {3035, "Missing SignatureMethod in Signature."},
    {3036, "Missing SignatureValue in Signature."},
    {3037, "Missing CertificationData in Signature."},
    {3038, "Missing SignatureFile Loc in Signature."},
    {3039, "Missing Signature Object."},
    {3040, "Missing Type in Signature."},
    {3050, "Missing SegmentMethod."},
    {3051, "Missing Segment in SegmentTable."},
    {3052, "Missing SegID in Segment."},
    {3053, "Missing PageRange in Segment."},
    {3070, "Missing Row Cell in Table."},
    {-1, nullptr},
};

constexpr MessageRow kPackageMessages[] = {
    {5000, "XDA:包头标识无效"},
    {5001, "XDA:不可识别的包版本"},
    {5002, "XDA:包头字段非法"},
    {5003, "XDA:读包头失败"},
    {5004, "XDA:保存包头失败"},
    {5005, "XDA:修改包头失败"},
    {5010, "XDA:未正确初始化"},
    {5020, "XDA:写入Entry相关操作失败"},
    {5021, "XDA:读取基本信息失败"},
    {5022, "XDA:检查校验值失败"},
    {5023, "XDA:读取Name Table失败"},
    {5024, "XDA:读取Item List失败"},
    {5025, "XDA:读取BitStream失败"},
    {5026, "XDA:读取Next位置不合法或不存在"},
    {5030, "XDA:写入Entry相关操作失败"},
    {5031, "XDA:写入基本信息失败"},
    {5032, "XDA:回写基本信息失败"},
    {5033, "XDA:写入Name Table失败"},
    {5034, "XDA:写入Item List失败"},
    {5035, "XDA:写入BitStream失败"},
    {5036, "XDA:修改下一个Entry偏移失败"},
    {5037, "XDA:修改BS偏移失败"},
    {5050, "XDA:非法的路径名"},
    {5051, "XDA:添加路径节点失败"},
    {5052, "XDA:删除路径节点失败"},
    {5053, "XDA:计算NamedValue失败"},
    {5054, "XDA:包内路径对应的节点数据不存在"},
    {5060, "XDA:创建Container失败"},
    {5061, "XDA:提取线性化数据失败"},
    {5062, "XDA:添加Schema失败"},
    {5063, "XDA:源文件无法打开"},
    {5064, "XDA:当前存储的数据有问题"},
    {5065, "XDA:保存时临时文件有问题"},
    {5066, "XDA:无法打开或写入目标文件"},
    {5067, "XDA:文件数据读写拷贝失败"},
    {5068, "XDA:Schema文件不存在"},
    {5069, "XDA:不支持合并版本"},
    {5070, "XDA:添加或删除文件时输入参数错误"},
    {5071, "XDA:添加文件时无法打开或读取源数据"},
    {5072, "XDA:无权修改或保存文件(只读)"},
    {-1, nullptr},
};

constexpr MessageRow kStreamMessages[] = {
    {6000, "IO:流打开失败"},
    {6001, "IO:流未打开"},
    {6002, "IO:流不允许读取"},
    {6003, "IO:流不允许写入"},
    {6004, "IO:流拷贝出现错误"},
    {6005, "IO:流创建失败"},
    {6006, "IO:文件打开失败"},
    {6007, "IO:数据压缩/加密失败"},
    {6008, "IO:数据解压缩/解密失败"},
    {6009, "IO:打开模式非法"},
    {-1, nullptr},
};
constexpr const MessageRow* kMessageTables[] = {
    kGeneralMessages, kXmlModelMessages, kPartMessages, kPackageMessages, kStreamMessages, nullptr,
};

}  // namespace

const char* ReturnCodeText(int32_t code)
{
    for (const MessageRow* const* table = kMessageTables; *table; ++table) {
        for (const MessageRow* row = *table; row->code != -1; ++row) {
            if (row->code == code)
                return row->text;
        }
    }
    return nullptr;
}

int32_t ReturnCodeMessage(int32_t code, char16_t* buffer, uint32_t length)
{
    const char* text = ReturnCodeText(code);
    if (!text)
        return ZEM_E_FAIL;
    std::optional<std::u16string> wide = platform::Utf8ToUtf16(text);
    // A buffer too short for the text and its terminator is left as it was.
    if (!wide || wide->size() + 1 > length)
        return ZEM_E_FAIL;
    std::char_traits<char16_t>::copy(buffer, wide->c_str(), wide->size() + 1);
    return ZEM_OK;
}

}  // namespace zem
