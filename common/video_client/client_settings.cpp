#include "common/video_client/client_settings.h"

#include <mutex>
#include <utility>

namespace receiver {

namespace {

std::mutex settings_mutex;  // guards the two settings below
TOQ50PTlsSettings tls_settings;
TOQ50PMainThreadExecutor main_thread_executor;

}  // namespace

TOQ50PTlsSettings OQ50PTlsSettings() {
  std::lock_guard lock(settings_mutex);
  return tls_settings;
}

void SetOQ50PTlsSettings(const TOQ50PTlsSettings& settings) {
  std::lock_guard lock(settings_mutex);
  tls_settings = settings;
}

void SetOQ50PMainThreadExecutor(TOQ50PMainThreadExecutor executor) {
  std::lock_guard lock(settings_mutex);
  main_thread_executor = std::move(executor);
}

TOQ50PMainThreadExecutor OQ50PMainThreadExecutor() {
  std::lock_guard lock(settings_mutex);
  return main_thread_executor;
}

}  // namespace receiver
