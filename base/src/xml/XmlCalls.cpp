/*
 * Turns one recorded entry back into a call on an XML writer, taking its values in the order and
 * at the widths in which they were put.
 */
#include "XmlCalls.h"

namespace xmlutf {

int32_t PlayCall(IXmlWriter& to, CallReader& in, Call call) {
  int32_t length = 0;
  // Stays 1 for a tag that matches no case; only the two bytes of the tag are then passed over.
  int32_t code = 1;
  switch (call) {
  case kStartElement: code = to.StartElement(in.Wide(length)); break;
  case kEndElement: code = to.EndElement(in.Wide(length)); break;
  case kBeginAttribute: code = to.BeginAttribute(in.Wide(length)); break;
  case kEndAttribute: code = to.EndAttribute(); break;
  case kColorARGB: {
    // Read into locals first, because C++ does not fix the order in which arguments are evaluated
    // and each read moves the position. Only the last value may be read inside the call.
    const auto alpha = in.Value<int32_t>();
    const auto red = in.Value<int32_t>();
    const auto green = in.Value<int32_t>();
    code = to.WriteColorARGB(alpha, red, green, in.Value<int32_t>());
    break;
  }
  case kColorRGB: {
    const auto red = in.Value<int32_t>();
    const auto green = in.Value<int32_t>();
    code = to.WriteColorRGB(red, green, in.Value<int32_t>());
    break;
  }
  case kColorPacked: code = to.WriteColorRGB(in.Value<uint32_t>()); break;
  case kRect: {
    const auto left = in.Value<double>();
    const auto top = in.Value<double>();
    const auto right = in.Value<double>();
    code = to.WriteRect(CGeoRect(left, top, right, in.Value<double>()));
    break;
  }
  // The temporary array lives until the call has returned, so the pointer holds for that long.
  case kMatrix: code = to.WriteMatrix(in.Value<std::array<float, 6>>().data()); break;
  case kPoint: {
    const auto x = in.Value<double>();
    code = to.WritePoint(x, in.Value<double>());
    break;
  }
  case kLong: code = to.WriteLong(in.Value<int32_t>()); break;
  case kDouble: code = to.WriteDouble(in.Value<double>()); break;
  case kInt: code = to.WriteInt(in.Value<int32_t>()); break;
  case kBool: code = to.WriteBool(in.Value<uint16_t>() != 0); break;
  case kText: {
    const auto mode = in.Value<int32_t>();
    const char16_t* text = in.Wide(length);
    code = to.WriteText(text, length, mode);
    break;
  }
  case kNullText: code = to.WriteText(nullptr, 0, 0); break;
  case kAnsiText: {
    const char* text = in.Narrow(length);
    code = to.WriteAnsiText(text, length);
    break;
  }
  case kNullAnsiText: code = to.WriteAnsiText(nullptr, 0); break;
  }
  // Needed whatever code the writer gave: narrow text of two characters ends after 2 + 4 + 2 + 1 =
  // 9 bytes, and the next tag lies at 10.
  in.EndCall();
  return code;
}

}  // namespace xmlutf
