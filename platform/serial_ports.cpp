/*
 * Turns port numbers into device paths, and recognises terminals from the file's metadata and
 * sysfs alone.
 */
#include "platform/serial_ports.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {

namespace {

// Unix98 pseudo-terminal slaves (/dev/pts/N) have these majors and no entry in sysfs.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

}  // namespace

std::string SerialPortDevice(int Number) {
  if (Number < 1) return {};
  const std::string variable = "HN_SERIAL_PORT_" + std::to_string(Number);
  const char* fromEnvironment = std::getenv(variable.c_str());
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
  // Ports count from 1 and ttyS devices from 0, so port 3 is /dev/ttyS2; a variable that is set
  // but empty also ends here.
  return "/dev/ttyS" + std::to_string(Number - 1);
}

bool IsTerminalDevice(const std::string& Device) {
  struct stat info {};
  if (::stat(Device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned deviceMajor = major(info.st_rdev);
  if (deviceMajor >= kPtySlaveMajorFirst && deviceMajor <= kPtySlaveMajorLast) return true;
  std::error_code error;
  // Links are resolved first because sysfs lists devices by kernel name: a link to /dev/ttyUSB0 is
  // looked up as ttyUSB0.
  const std::filesystem::path real = std::filesystem::canonical(Device, error);
  if (error) return false;
  const std::string name = real.filename().string();
  const std::filesystem::path entry = std::filesystem::path("/sys/class/tty") / name;
  if (!std::filesystem::exists(entry, error)) return false;
  if (name.rfind("ttyS", 0) != 0) return true;
  // Type 0: no UART behind the ttyS.
  std::ifstream type(entry / "type");
  int value = 0;
  // A type file that is missing or does not start with a number fails the extraction and counts as
  // no UART.
  return static_cast<bool>(type >> value) && value != 0;
}

}  // namespace platform
