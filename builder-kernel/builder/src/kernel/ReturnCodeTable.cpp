// The builder kernel's own result codes and texts, and its list of groups
// (the general, package and stream groups are shared with the document
// kernel). The texts are kept as the stored message tables hold them:
// ASCII, or GBK (code page 936) bytes that the lookup reads with the
// process's ANSI code page; each GBK row carries its text as a comment.
#include "kernel/ReturnCodeTable.h"

namespace {

// Builder validation and save codes; not sorted.
const ReturnCodeRow kBuilderRows[] = {
    {4998, "\xCC\xED\xBC\xD3\xD2\xBB\xB8\xF6" "DOM\xCA\xF7\xBD\xDA\xB5\xE3\xCA\xA7\xB0\xDC"},  // 添加一个DOM树节点失败
    {4997, "\xB4\xB4\xBD\xA8\xD2\xBB\xB8\xF6XML\xCE\xC4\xB5\xB5\xCA\xA7\xB0\xDC\xA3\xA8\xB4\xB4\xBD\xA8" "DOM\xCA\xF7\xBB\xF2\xC1\xD9\xCA\xB1\xC1\xF7\xA3\xAC\xB2\xBB\xC9\xE6\xBC\xB0\xB4\xF2\xB0\xFC\xB2\xD9\xD7\xF7\xA3\xA9"},  // 创建一个XML文档失败（创建DOM树或临时流，不涉及打包操作）
    {4996, "\xB4\xB4\xBD\xA8\xB0\xFC\xC8\xDD\xC6\xF7\xCA\xA7\xB0\xDC\xA3\xA8\xBC\xB4\xCE\xDE\xB7\xA8\xC9\xFA\xB3\xC9\xB2\xA2\xD0\xB4\xC8\xEB\xC4\xBF\xB1\xEAQUIR\xCE\xC4\xBC\xFE\xA3\xA9"},  // 创建包容器失败（即无法生成并写入目标QUIR文件）
    {4995, "\xB1\xA3\xB4\xE6\xCE\xC4\xBC\xFE\xB9\xFD\xB3\xCC\xD6\xD0\xB5\xC4\xCA\xA7\xB0\xDC"},  // 保存文件过程中的失败
    {4001, "IQOBAction::SetEvent"},
    {4002, "IQOBAction::AddXXXAction, \xD3\xA6\xD6\xC1\xC9\xD9\xCC\xED\xBC\xD3\xD2\xBB\xB8\xF6"},  // IQOBAction::AddXXXAction, 应至少添加一个
    {4003, "IQOBActionLaunch::SetOSType"},
    {4004, "IQOBActionSubmit::SetType"},
    {4005, "IQOBActionSubmit::SetURI"},
    {4006, "IQOBActionSubmit::AddField,\xB2\xBB\xD4\xCA\xD0\xED\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE"},  // IQOBActionSubmit::AddField,不允许空字符串
    {4007, "IQOBActionSound::SetVolume,0-100\xD6\xAE\xBC\xE4\xBA\xCF\xB7\xA8"},  // IQOBActionSound::SetVolume,0-100之间合法
    {4008, "IQOBActionSound::SetSound"},
    {4009, "IQOBActionGoto[R]::SetDestZoom,\xB7\xC7\xB8\xBA"},  // IQOBActionGoto[R]::SetDestZoom,非负
    {4010, "IQOBActionGoto[R]::SetDestPageNum,\xB4\xD3" "1\xBF\xAA\xCA\xBC"},  // IQOBActionGoto[R]::SetDestPageNum,从1开始
    {4011, "IQOBActionGoto[R]::::SetDestType,\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3"},  // IQOBActionGoto[R]::::SetDestType,必须设置
    {4012, "IQOBActionGotoR::SetFile,\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xB7\xC7\xBF\xD5\xD3\xD0\xD0\xA7"},  // IQOBActionGotoR::SetFile,必须设置且非空有效
    {4013, "IQOBActionLaunch::SetFile,\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xB7\xC7\xBF\xD5\xD3\xD0\xD0\xA7"},  // IQOBActionLaunch::SetFile,必须设置且非空有效
    {4014, "IQOBActionRunScript::SetScript,\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xB7\xC7\xBF\xD5\xD3\xD0\xD0\xA7"},  // IQOBActionRunScript::SetScript,必须设置且非空有效
    {4015, "IQOBActionMovie::SetMovie,\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3"},  // IQOBActionMovie::SetMovie,必须设置
    {4016, "IQOBActionMovie::SetOperator"},
    {4017, "IQOBActionURI::SetURI, \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xB7\xC7\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE"},  // IQOBActionURI::SetURI, 必须设置非空字符串
    {4018, "IQOBActionReset::AddField, \xB2\xBB\xD4\xCA\xD0\xED\xCC\xED\xBC\xD3\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE"},  // IQOBActionReset::AddField, 不允许添加空字符串
    {4019, "IQOBActionGoto/IQOBActionGotoR::SetPageID, \xB0\xE6\xB1\xBE\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBActionGoto/IQOBActionGotoR::SetPageID, 版本不合法
    {4020, "IQOBGraphicUnit::AddCustomObject, \xB0\xE6\xB1\xBE\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBGraphicUnit::AddCustomObject, 版本不合法
    {4021, "IQOBParagraph::SetStyle, \xB0\xE6\xB1\xBE\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBParagraph::SetStyle, 版本不合法
    {4022, "IQOBResource::AddObject, \xCC\xED\xBC\xD3\xC1\xCB\xB2\xBB\xB7\xFB\xBA\xCF\xB0\xE6\xB1\xBE\xD2\xAA\xC7\xF3\xB5\xC4\xD7\xCA\xD4\xB4"},  // IQOBResource::AddObject, 添加了不符合版本要求的资源
    {4050, "IQOBAudio::SetAudioFile\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xD7\xA2\xD2\xE2\xB8\xF1\xCA\xBD"},  // IQOBAudio::SetAudioFile， 必须设置且注意格式
    {4051, "IQOBAudio::SetIconType\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3"},  // IQOBAudio::SetIconType， 必须设置
    {4052, "IQOBAudio::SetUnitWidth/SetUnitHeight\xA3\xAC \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBAudio::SetUnitWidth/SetUnitHeight， 正值有效
    {4053, "IQOBAudio::SetType"},
    {4061, "IQOBVideo::SetBorderBS\xA3\xAC \xCF\xDF\xBF\xED\xB0\xEB\xBE\xB6\xB5\xC8\xD2\xAA\xC7\xF3\xB7\xC7\xB8\xBA\xCA\xFD"},  // IQOBVideo::SetBorderBS， 线宽半径等要求非负数
    {4062, "IQOBVideo::SetFile\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xD7\xA2\xD2\xE2\xB8\xF1\xCA\xBD"},  // IQOBVideo::SetFile， 必须设置且注意格式
    {4063, "IQOBVideo::SetRotate\xA3\xAC \xB1\xD8\xD0\xEB\xCE\xAA" "90\xB5\xC4\xD5\xFB\xCA\xFD\xB1\xB6"},  // IQOBVideo::SetRotate， 必须为90的整数倍
    {4064, "IQOBVideo::SetPoster"},
    {4065, "IQOBVideo::SetWidth/SetHeight\xA3\xAC \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7\xA3\xAC\xB2\xBB\xC9\xE8\xD6\xC3\xD4\xF2\xB4\xD3\xCA\xB5\xBC\xCA\xB6\xD4\xCF\xF3\xBB\xF1\xC8\xA1"},  // IQOBVideo::SetWidth/SetHeight， 正值有效，不设置则从实际对象获取
    {4066, "IQOBVideo::SetUnitWidth/SetUnitHeight\xA3\xAC \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBVideo::SetUnitWidth/SetUnitHeight， 正值有效
    {4067, "IQOBVideo::SetType"},
    {4100, "IQOBShading::SetColorSpace\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3"},  // IQOBShading::SetColorSpace， 必须设置
    {4101, "\xD4\xDD\xCA\xB1\xCE\xB4\xCA\xB9\xD3\xC3"},  // 暂时未使用
    {4102, "IQOBRadialShd::SetEccentricity\xA3\xAC 0-1\xD6\xAE\xBC\xE4"},  // IQOBRadialShd::SetEccentricity， 0-1之间
    {4103, "IQOBTriShd::SetPointInfo\xA3\xAC \xC8\xFD\xB8\xF6\xB5\xE3\xBE\xF9\xD0\xE8\xB7\xD6\xB1\xF0\xC9\xE8\xD6\xC3"},  // IQOBTriShd::SetPointInfo， 三个点均需分别设置
    {4104, "IQOBAxialShd::SetExtend\xA3\xAC 0-3\xD6\xAE\xBC\xE4"},  // IQOBAxialShd::SetExtend， 0-3之间
    {4105, "IQOBAxialShd::SetMapUnit\xA3\xAC \xBF\xC9\xD1\xA1\xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBAxialShd::SetMapUnit， 可选正值有效
    {4106, "IQOBRadialShd::SetMapUnit\xA3\xAC \xBF\xC9\xD1\xA1\xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBRadialShd::SetMapUnit， 可选正值有效
    {4110, "IQOBPattern::SetCellWidth/SetCellHeight\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBPattern::SetCellWidth/SetCellHeight， 必须设置且正值有效
    {4111, "IQOBPattern::SetWidth/SetHeight, \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBPattern::SetWidth/SetHeight, 必须设置且正值有效
    {4112, "IQOBPattern::SetReflectMethod"},
    {4113, "IQOBPattern::::SetXStep/SetYStep, \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBPattern::::SetXStep/SetYStep, 正值有效
    {4120, "IQOBPath\xA3\xAC \xC2\xB7\xBE\xB6\xBD\xF4\xCB\xF5\xC3\xE8\xCA\xF6\xCA\xFD\xBE\xDD\xB4\xED\xCE\xF3"},  // IQOBPath， 路径紧缩描述数据错误
    {4121, "IQOBPath\xA3\xAC \xC2\xB7\xBE\xB6\xBD\xF4\xCB\xF5\xC3\xE8\xCA\xF6\xCA\xFD\xBE\xDD\xCE\xAA\xBF\xD5"},  // IQOBPath， 路径紧缩描述数据为空
    {4122, "IQOBPath::SetRule"},
    {4123, "IQOBPath::\xCC\xED\xBC\xD3\xC2\xB7\xBE\xB6(\xC2\xB7\xBE\xB6\xB2\xCE\xCA\xFD\xD6\xB5\xB2\xBB\xBA\xCF\xB7\xA8)"},  // IQOBPath::添加路径(路径参数值不合法)
    {4130, "IQOBClip::AddGraphicUnit\xA3\xAC combinemode\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBClip::AddGraphicUnit， combinemode不合法
    {4131, "IQOBClip::AddGraphicUnit\xA3\xAC ID\xC8\xB1\xCA\xA7\xBB\xF2\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBClip::AddGraphicUnit， ID缺失或不合法
    {4132, "IQOBClip::AddGraphicUnit\xA3\xACMatrix\xB0\xE6\xB1\xBE\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBClip::AddGraphicUnit，Matrix版本不合法
    {4150, "IQOBImage::SetUnitWidth/SetUnitHeight \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7\xC8\xB1\xCA\xA1\xD6\xB5\xCE\xAA" "1"},  // IQOBImage::SetUnitWidth/SetUnitHeight 正值有效缺省值为1
    {4151, "IQOBImage::SetWidth/SetHeight \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7\xBF\xC9\xD1\xA1"},  // IQOBImage::SetWidth/SetHeight 正值有效可选
    {4152, "IQOBImage::SetImageData, \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6"},  // IQOBImage::SetImageData, 必须设置一个
    {4153, "IQOBImage::SetImageData, \xB4\xAB\xC8\xEB\xB2\xCE\xCA\xFD\xB6\xD4\xD3\xA6\xCA\xFD\xBE\xDD\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBImage::SetImageData, 传入参数对应数据不合法
    {4154, "IQOBImagePackage, \xCD\xBC\xCF\xF1\xCA\xFD\xBE\xDD\xB8\xF1\xCA\xBD\xB2\xBB\xC2\xFA\xD7\xE3\xCD\xBC\xCF\xF1\xCA\xFD\xBE\xDD\xB0\xFC\xD2\xAA\xC7\xF3"},  // IQOBImagePackage, 图像数据格式不满足图像数据包要求
    {4160, "IQOBCGU\xA3\xAC \xB8\xB4\xBA\xCF\xB6\xD4\xCF\xF3\xB2\xBB\xB0\xFC\xBA\xAC\xC4\xDA\xC8\xDD\xC1\xF7"},  // IQOBCGU， 复合对象不包含内容流
    {4161, "IQOBCGU::SetWidth/SetHeight\xA3\xAC\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBCGU::SetWidth/SetHeight，必须设置且正值有效
    {4162, "IQOBCGU::SetAlphaArray \xBF\xED\xB8\xDF\xD2\xAA\xC7\xF3\xD5\xFD\xCA\xFD\xA3\xAC" "BPC\xD6\xBB\xC4\xDC\xCE\xAA" "1-32\xD6\xAE\xBC\xE4\xB5\xC4" "2\xB5\xC4\xC3\xDD"},  // IQOBCGU::SetAlphaArray 宽高要求正数，BPC只能为1-32之间的2的幂
    {4170, "IQOBTable::SetWidth/SetHeight, \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBTable::SetWidth/SetHeight, 必须设置正值有效
    {4171, "IQOBTable::AddTableRow, SetGridV, SetGridH\xA3\xAC \xD4\xBC\xCA\xF8\xB9\xD8\xCF\xB5\xB2\xBB\xB7\xFB\xBA\xCF\xD2\xAA\xC7\xF3"},  // IQOBTable::AddTableRow, SetGridV, SetGridH， 约束关系不符合要求
    {4172, "IQOBTable::AddTableRow\xA3\xAC \xB2\xBB\xD4\xCA\xD0\xED\xC8\xB1\xCA\xA7"},  // IQOBTable::AddTableRow， 不允许缺失
    {4173, "IQOBTableRow::AddTableCell\xA3\xAC \xB2\xBB\xD4\xCA\xD0\xED\xC8\xB1\xCA\xA7"},  // IQOBTableRow::AddTableCell， 不允许缺失
    {4174, "IQOBTable::SetTableInfo, \xBF\xED\xB8\xDF\xCE\xAA\xD5\xFD\xD6\xB5\xCE\xBB\xD6\xC3\xB7\xC7\xB8\xBA"},  // IQOBTable::SetTableInfo, 宽高为正值位置非负
    {4180, "IQOBAnimationOp::SetTo/SetBy, \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6"},  // IQOBAnimationOp::SetTo/SetBy, 必须设置一个
    {4181, "IQOBAnimation::SetTrigger\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3"},  // IQOBAnimation::SetTrigger， 必须设置
    {4182, "IQOBAnimation::Add[XXX]AnimationOp"},
    {4183, "IQOBMotionAnimationOp::SetMotionRotateType"},
    {4184, "IQOBTimeLine::AddAnimation \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6"},  // IQOBTimeLine::AddAnimation 必须设置一个
    {4185, "IQOBAnimation::Add[XXX]AnimationOp\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6"},  // IQOBAnimation::Add[XXX]AnimationOp必须设置一个
    {4201, "IQOBFont::SetFontName\xA3\xAC\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xB7\xC7\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE\xD3\xD0\xD0\xA7"},  // IQOBFont::SetFontName，必须设置非空字符串有效
    {4202, "IQOBFont::AddFontFile\xA3\xAC QUIR/A\xB1\xD8\xD0\xEB\xB0\xFC\xBA\xAC\xC4\xDA\xC7\xB6\xD7\xD6\xCC\xE5\xCE\xC4\xBC\xFE"},  // IQOBFont::AddFontFile， QUIR/A必须包含内嵌字体文件
    {4203, "IQOBFontPackage\xA3\xAC \xB2\xBB\xD4\xCA\xD0\xED\xCE\xAA\xBF\xD5"},  // IQOBFontPackage， 不允许为空
    {4204, "IQOBFont, \xCE\xDE\xB7\xA8\xB4\xD3\xC4\xDA\xC7\xB6\xD7\xD6\xCC\xE5\xCE\xC4\xBC\xFE\xBB\xF2\xD7\xD6\xCC\xE5\xB0\xFC\xD6\xD0\xB1\xA3\xB4\xE6\xD7\xD6\xCC\xE5\xD0\xC5\xCF\xA2"},  // IQOBFont, 无法从内嵌字体文件或字体包中保存字体信息
    {4205, "IQOBFont::SetEncoding"},
    {4206, "IQOBFont::SetFontWidthsInfo"},
    {4207, "IQOBFont::SetFontDescriptor"},
    {4210, "IQOBText::SetFont"},
    {4211, "IQOBText::AddTextCode\xA3\xAC\xD6\xC1\xC9\xD9\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6\xC7\xD2\xB2\xBB\xCE\xAA\xBF\xD5\xA3\xAC\xD2\xAA\xC7\xF3\xD3\xD0\xCE\xC4\xD7\xD6\xC4\xDA\xC8\xDD"},  // IQOBText::AddTextCode，至少设置一个且不为空，要求有文字内容
    {4212, "IQOBText::AddTextCode\xA3\xAC\xD6\xC1\xC9\xD9\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6\xC7\xD2\xB2\xBB\xCE\xAA\xBF\xD5\xA3\xAC\xD2\xAA\xC7\xF3\xD3\xD0\xCE\xC4\xD7\xD6\xC4\xDA\xC8\xDD"},  // IQOBText::AddTextCode，至少设置一个且不为空，要求有文字内容
    {4213, "IQOBText::SetReadDirection/SetCharDirection"},
    {4214, "IQOBText::SetHScale\xA3\xAC \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7\xC4\xAC\xC8\xCF\xD6\xB5\xCE\xAA" "1"},  // IQOBText::SetHScale， 正值有效默认值为1
    {4215, "IQOBText::SetFontSize\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBText::SetFontSize， 必须设置正值有效
    {4216, "IQOBText::AddTextCode\xA3\xAC \xD2\xAA\xC7\xF3\xD3\xD0\xCE\xC4\xD7\xD6\xC4\xDA\xC8\xDD"},  // IQOBText::AddTextCode， 要求有文字内容
    {4217, "IQOBText::Kerning"},
    {4250, "IQOBStory::SetName\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xB7\xC7\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE"},  // IQOBStory::SetName， 必须设置非空字符串
    {4255, "IQOBSection::SetName\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xB7\xC7\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE"},  // IQOBSection::SetName， 必须设置非空字符串
    {4256, "IQOBSection::SetType"},
    {4257, "IQOBSection::AddParagraph/AddSubSection\xA3\xAC \xC0\xE0\xD0\xCD\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBSection::AddParagraph/AddSubSection， 类型不合法
    {4261, "IQOBFragment::SetPage\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xB7\xC7\xBF\xD5"},  // IQOBFragment::SetPage， 必须设置非空
    {4262, "IQOBFragment::AddPiece/AddMarker\xA3\xAC \xC0\xE0\xD0\xCD\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBFragment::AddPiece/AddMarker， 类型不合法
    {4264, "IQOBPiece::\xC9\xE8\xD6\xC3\xB6\xD4\xCF\xF3\xD3\xEB\xC4\xBF\xB1\xEA\xB0\xE6\xB1\xBE\xB2\xBB\xD2\xBB\xD6\xC2"},  // IQOBPiece::设置对象与目标版本不一致
    {4265, "IQOBPiece::AddPageBlock\xA3\xAC \xD6\xC1\xC9\xD9\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6"},  // IQOBPiece::AddPageBlock， 至少设置一个
    {4266, "IQOBPiece::SetWrapping"},
    {4267, "IQOBPiece::SetAdvAttr"},
    {4268, "IQOBPiece::SetType"},
    {4269, "IQOBPiece::SetAlign"},
    {4270, "IQOBPieceStyle::SetType"},
    {4271, "IQOBPieceStyle::SetAlign\xA3\xAC \xCE\xC4\xB1\xBE\xB6\xD4\xC6\xEB\xC9\xE8\xD6\xC3\xB7\xC7\xB7\xA8"},  // IQOBPieceStyle::SetAlign， 文本对齐设置非法
    {4272, "IQOBPieceStyle::SetMargin\xA3\xAC \xB7\xC7\xB8\xBA\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBPieceStyle::SetMargin， 非负值有效
    {4273, "IQOBPieceStyle::AddFont\xA3\xAC \xD7\xD6\xCC\xE5\xCA\xFD\xBE\xDD\xBB\xF2\xC3\xFB\xB3\xC6\xB2\xBB\xBA\xCF\xB7\xA8"},  // IQOBPieceStyle::AddFont， 字体数据或名称不合法
    {4274, "IQOBStyleTable::AddPieceStyle\xA3\xAC \xD6\xC1\xC9\xD9\xCC\xED\xBC\xD3\xD2\xBB\xB8\xF6"},  // IQOBStyleTable::AddPieceStyle， 至少添加一个
    {4275, "IQOBMarker::SetType"},
    {4276, "IQOBMarker::SetValue\xA3\xAC \xB7\xC7\xB8\xBA\xCA\xFD"},  // IQOBMarker::SetValue， 非负数
    {4277, "IQOBRubyGroup::SetAlign"},
    {4278, "IQOBRubyGroup::SetPosition"},
    {4279, "IQOBRubyGroup::AddRuby"},
    {4300, "QUIR\xD7\xD3\xBC\xAF\xC9\xE8\xD6\xC3\xB4\xED\xCE\xF3"},  // QUIR子集设置错误
    {4301, "QUIR\xB0\xE6\xB1\xBE\xC9\xE8\xD6\xC3\xB4\xED\xCE\xF3"},  // QUIR版本设置错误
    {4305, "\xCE\xB4\xB0\xFC\xBA\xAC\xC8\xCE\xBA\xCE" "Document"},  // 未包含任何Document
    {4306, "Document\xD6\xB8\xD5\xEB\xCE\xAA\xBF\xD5"},  // Document指针为空
    {4307, "IQOBDoc::GetDocInfo\xA3\xAC \xCE\xB4\xB0\xFC\xBA\xAC"},  // IQOBDoc::GetDocInfo， 未包含
    {4310, "IQOBDocInfo::SetCreator, \xCF\xE0\xB9\xD8\xC1\xED\xCD\xE2\xC1\xBD\xCF\xEE\xB1\xD8\xD0\xEB\xCD\xAC\xCA\xB1\xC9\xE8\xD6\xC3"},  // IQOBDocInfo::SetCreator, 相关另外两项必须同时设置
    {4311, "IQOBDoc::SetDefaultUnit, \xD5\xFD\xD6\xB5\xD3\xD0\xD0\xA7"},  // IQOBDoc::SetDefaultUnit, 正值有效
    {4312, "IQOBDoc::SetDefaultReadingMode, AddReadingMode"},
    {4313, "IQOBDoc::SetDocType"},
    {4314, "IQOBDoc::CreatePageSections"},
    {4315, "IQOBPage::SetPageBox, Physical\xA1\xA2" "Application\xA1\xA2" "Content(1.2\xBF\xC9\xD1\xA1)BOX\xC8\xAB\xC9\xE8\xD6\xC3\xBB\xF2\xC8\xAB\xB2\xBB\xC9\xE8\xD6\xC3\xA1\xA3"},  // IQOBPage::SetPageBox, Physical、Application、Content(1.2可选)BOX全设置或全不设置。
    {4316, "IQOBPage::AddTemplate"},
    {4317, "IQOBPage::CreateTimeLine"},
    {4318, "IQOBDocInfo::SetModifier"},
    {4319, "IQOBDocInfo::AddCustomInfo"},
    {4320, "IQOBPageBlock::SetLayerOut"},
    {4321, "IQOBPageBlock::SetFlag"},
    {4322, "IQOBPageBlock::SetAnchorName"},
    {4325, "IQOBPageSections::AddPageSection, \xD6\xC1\xC9\xD9\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6"},  // IQOBPageSections::AddPageSection, 至少设置一个
    {4326, "IQOBPageSections::AddPageSection, \xB2\xCE\xCA\xFD\xB2\xBB\xB7\xFB\xBA\xCF\xD2\xAA\xC7\xF3\xA3\xA8Title\xB7\xC7\xBF\xD5\xA3\xAC\xD2\xB3\xC2\xEB\xCF\xE0\xB9\xD8\xB5\xC4\xCE\xAA\xD5\xFD\xD6\xB5\xA3\xA9"},  // IQOBPageSections::AddPageSection, 参数不符合要求（Title非空，页码相关的为正值）
    {4327, "IQOBPageSections::AddPageSection, \xB2\xCE\xCA\xFD\xB2\xBB\xB7\xFB\xBA\xCF\xD2\xAA\xC7\xF3\xA3\xA8type\xA3\xA9"},  // IQOBPageSections::AddPageSection, 参数不符合要求（type）
    {4330, "IQOBLayer::SetType"},
    {4331, "IQOBLayer::SetLayOut"},
    {4335, "IQOBOutline::AddOutlineItem\xA3\xAC \xD6\xC1\xC9\xD9\xC9\xE8\xD6\xC3\xD2\xBB\xB8\xF6"},  // IQOBOutline::AddOutlineItem， 至少设置一个
    {4336, "IQOBOutline::SetTitle\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xC7\xD2\xB7\xC7\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE\xD3\xD0\xD0\xA7"},  // IQOBOutline::SetTitle， 必须设置且非空字符串有效
    {4340, "IQOBTemplatePage::SetName"},
    {4341, "IQOBTemplatePage::CreatePage"},
    {4342, "IQOBTemplatePage::SetZOrderType"},
    {4400, "IQOBColorSpace::SetType"},
    {4401, "IQOBColorSpace::SetBitsPerComponent\xA3\xAC \xB5\xB1Type\xCE\xAAGRAY\xA1\xA2RGB\xA1\xA2" "ARGB\xCA\xB1\xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3"},  // IQOBColorSpace::SetBitsPerComponent， 当Type为GRAY、RGB、ARGB时必须设置
    {4405, "IQOBCustomObject::SetAppName\xA3\xAC \xB1\xD8\xD0\xEB\xC9\xE8\xD6\xC3\xB7\xC7\xBF\xD5\xD7\xD6\xB7\xFB\xB4\xAE"},  // IQOBCustomObject::SetAppName， 必须设置非空字符串
    {4406, "CQOBCustomObject::AddProperty\xA3\xAC \xCA\xF4\xD0\xD4\xC3\xFB\xCE\xAA\xBF\xD5"},  // CQOBCustomObject::AddProperty， 属性名为空
    {4410, "IQOBDrawParam::SetLineWidth/SetLineJoin"},
    {4411, "IQOBGraphicRef::SetGraphicUnit"},
    {4412, "IQOBGraphicRef::SetBoundary"},
    {4415, "QOBPermission::AddConstraint"},
    {4416, "QOBPermission::AddConstraint"},
    {4417, "QOBPermission::AddPermission"},
    {4420, "QUIR/A\xB2\xBB\xD3\xA6\xB8\xC3\xB0\xFC\xBA\xAC\xB5\xC4\xB0\xB2\xC8\xAB\xCA\xF4\xD0\xD4"},  // QUIR/A不应该包含的安全属性
    {4421, "IQOBScript::SetLanguageType"},
    {4422, "IQOBScript::AddInclude"},
    {4425, "IQOBAnnotation::SetType"},
    {4426, "IQOBAnnotation::SetCreator"},
    {4427, "IQOBAnnotation::SetModifyDate"},
    {-1, nullptr},
};

}  // namespace

// Joins the builder's rows with the shared groups. Two end marks must stay: nullptr closes this
// list, and a row of -1 and nullptr closes kBuilderRows. A new group goes before the nullptr, a
// new row before the -1 row. In the row texts, a literal is split wherever a hex escape is
// followed by a character that is itself a hex digit: "\xB8\xF6" "DOM" needs the break because the
// D would be read as part of the escape, while "\xB8\xF6XML" does not, as X is no hex digit.
const ReturnCodeRow* const kReturnCodeGroups[] = {kGeneralReturnCodes, kBuilderRows, kPackageReturnCodes,
                                                 kStreamReturnCodes, nullptr};
