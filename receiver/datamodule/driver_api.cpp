/*
 * Binds each listed driver export to its pointer in one shared table, filled once at first use.
 */
#include "receiver/datamodule/driver_api.h"

namespace receiver {

const THVNETDriverApi& HVNETDriver() {
  static const THVNETDriverApi api = [] {
    THVNETDriverApi calls;
#define HRVS_DRIVER_CALL_BIND(name) calls.name = &::name;
    HRVS_DATAMODULE_DRIVER_CALLS(HRVS_DRIVER_CALL_BIND)
#undef HRVS_DRIVER_CALL_BIND
    return calls;
  }();
  return api;
}

}  // namespace receiver
