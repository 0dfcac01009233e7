#include "panel/families/solvanta/record_access.h"

#include "foundation/helpers.h"

namespace panel {

namespace {

std::string TrimmedText(const TDynArray& DA) {
  std::string text = TDataStreamManager::DynArrayToString(DA);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 32) text.pop_back();
  return text;
}

}  // namespace

std::string ReportCodeText(uint8_t Code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[Code >> 4], kDigits[Code & 0x0F]};
}

uint8_t ReportCodeByte(const std::string& Text) { return foundation::HexToByte(foundation::AnsiString(Text), 0); }

std::string TLabelCodec::Decode(const TDynArray& DA) { return TrimmedText(DA); }

void TLabelCodec::Encode(const std::string& V, TDynArray& DA) {
  TDataStreamManager::StringToDynArray(V, DA, static_cast<int32_t>(DA.size()));
}

std::string TZeroPaddedTextCodec::Decode(const TDynArray& DA) { return TDataStreamManager::DynArrayToString(DA); }

void TZeroPaddedTextCodec::Encode(const std::string& V, TDynArray& DA) {
  for (size_t i = 0; i < DA.size(); ++i) DA[i] = i < V.size() ? static_cast<uint8_t>(V[i]) : 0;
}

}  // namespace panel
