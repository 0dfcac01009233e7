// A stand-in of the driver's exports for tests of the data module and the windows over it:
// every call does nothing and answers 0.
#pragma once

#include <type_traits>

#include "receiver/datamodule/driver_api.h"

namespace quiet_driver {

template <class F>
struct TQuietCall;
template <class R, class... A>
struct TQuietCall<R (*)(A...)> {
  static R Call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

inline receiver::THVNETDriverApi QuietDriver() {
  receiver::THVNETDriverApi d;
#define HRVS_QUIET_CALL(name) d.name = &TQuietCall<decltype(&::name)>::Call;
  HRVS_DATAMODULE_DRIVER_CALLS(HRVS_QUIET_CALL)
#undef HRVS_QUIET_CALL
  return d;
}

}  // namespace quiet_driver
