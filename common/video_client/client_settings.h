// Process-wide settings of the video-device client, set by the host at start-up: how
// HTTPS certificates of the devices are checked, and where the callbacks that belong to
// the main thread run.
#pragma once

#include <functional>
#include <string>

namespace receiver {

// Certificates of the devices. The devices are reached by IP address, so a certificate
// passes the check only when it is signed by a trusted authority and names that address
// (an "IP:" subject alternative name). VerifyCertificates false turns both checks off for
// an installation whose devices carry certificates that cannot pass them.
struct TOQ50PTlsSettings {
  bool VerifyCertificates = true;
  // A PEM file of the authorities (or the devices' own certificates) to trust; empty:
  // the system's trusted authorities.
  std::string CAFile;
};

TOQ50PTlsSettings OQ50PTlsSettings();
void SetOQ50PTlsSettings(const TOQ50PTlsSettings& settings);

// Runs a task on the host's main thread. The executor may run the task before it returns
// or post it and run it later; the client's worker waits until the task has run (or the
// client is being freed). No executor (the default): tasks run at once on the client's
// worker thread.
using TOQ50PMainThreadExecutor = std::function<void(std::function<void()> task)>;

void SetOQ50PMainThreadExecutor(TOQ50PMainThreadExecutor executor);
TOQ50PMainThreadExecutor OQ50PMainThreadExecutor();

}  // namespace receiver
