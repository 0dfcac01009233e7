// What the camera tests share: a temporary folder, a defaults file with the camera section,
// and a module main thread over a loop of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panel/modules/camera/camera_defaults.h"

namespace camera_test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_camera_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct DefaultsFile {
  bool withSection = true;
  bool allowPlainHttp = false;
  bool verifyCertificates = true;
  std::string caFile;
  // The section "LocatingService", written when withService.
  bool withService = false;
  std::string serviceKey;
  std::string serviceHost;
  bool serviceAllowPlainHttp = false;
  std::string serviceCaFile;
};

inline DefaultsFile WithoutSection() {
  DefaultsFile d;
  d.withSection = false;
  return d;
}
inline DefaultsFile TrustingAuthority(const std::string& caFile) {
  DefaultsFile d;
  d.caFile = caFile;
  return d;
}
inline DefaultsFile PlainHttpAllowed() {
  DefaultsFile d;
  d.allowPlainHttp = true;
  return d;
}
inline DefaultsFile CertificatesUnchecked() {
  DefaultsFile d;
  d.verifyCertificates = false;
  return d;
}

// Writes "PanelDefaults.ini" into the folder with the codes the simulated camera accepts
// (its CameraSimOptions defaults) and makes it the camera defaults.
inline void UseDefaults(const std::string& folder, const DefaultsFile& d = {}) {
  const std::string name = folder + "/PanelDefaults.ini";
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << "[PanelDefaults]\r\nInstallerCode=1\r\n";
    if (d.withSection) {
      out << "[CameraDefaults]\r\nDeveloperKey=dev-key\r\nUserCode=1234\r\nServerPassword=server-password\r\n"
          << "ReceiverPassword=rcv-secret\r\nWLan0PassPhrase=wifi-secret\r\n"
          << "AllowPlainHTTP=" << (d.allowPlainHttp ? 1 : 0) << "\r\n"
          << "VerifyCertificates=" << (d.verifyCertificates ? 1 : 0) << "\r\n"
          << "CAFile=" << d.caFile << "\r\n";
    }
    if (d.withService) {
      out << "[LocatingService]\r\nApiKey=" << d.serviceKey << "\r\nHost=" << d.serviceHost << "\r\n"
          << "AllowPlainHTTP=" << (d.serviceAllowPlainHttp ? 1 : 0) << "\r\nCAFile=" << d.serviceCaFile << "\r\n";
    }
  }
  panel::InitCameraDefaults(name);
}

}  // namespace camera_test
