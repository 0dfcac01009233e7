// A panel description's stored connection parameters and a stored connection profile come
// back from the account store: any bytes must load (wholly or up to a read error) without
// crashing, hanging or leaking, and what loaded must save, load again and save to the same
// bytes. That is checked from the second write on: an empty published text is not written,
// so a text with a default of its own read as empty comes back as its default once.
#include "comm/site_info/site_info.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

using namespace comm;

struct ConnectParams {
  static std::string Save(const TPanelInfo& info) {
    foundation::TMemoryStream out;
    info.SaveConnectParamsToStream(out);
    return out.Bytes();
  }
  static void Load(TPanelInfo& info, foundation::TMemoryStream& in) { info.LoadConnectParamsFromStream(in); }
  using Object = TPanelInfo;
};

struct Profile {
  static std::string Save(const TConnectionProfile& profile) {
    foundation::TMemoryStream out;
    profile.SaveToStream(out);
    return out.Bytes();
  }
  static void Load(TConnectionProfile& profile, foundation::TMemoryStream& in) { profile.LoadFromStream(in); }
  using Object = TConnectionProfile;
};

template <class Form>
std::string SaveReloaded(const std::string& saved) {
  foundation::TMemoryStream in(saved);
  typename Form::Object again;
  try {
    Form::Load(again, in);
  } catch (const std::exception&) {
    std::abort();  // what this program wrote, it must read
  }
  return Form::Save(again);
}

template <class Form>
void RoundTrip(const uint8_t* data, size_t size) {
  foundation::TMemoryStream input(std::string_view(reinterpret_cast<const char*>(data), size));
  typename Form::Object loaded;
  try {
    Form::Load(loaded, input);
  } catch (const std::exception&) {
  }
  const std::string second = SaveReloaded<Form>(Form::Save(loaded));
  if (SaveReloaded<Form>(second) != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSiteInfoClasses();
  RoundTrip<ConnectParams>(data, size);
  RoundTrip<Profile>(data, size);
  return 0;
}
