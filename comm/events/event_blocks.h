// Events and their parameters live in blocks kept per thread (netmsg/kept_blocks.h): a
// decoder makes some for every record it reads and a pull frees them by the thousand.
#pragma once

#include "netmsg/kept_blocks.h"

#include <cstddef>

// The class-specific operators of a class whose objects (and those of its descendants) live
// in kept blocks.
#define HRVS_EVENT_BLOCKS                                                                        \
 public:                                                                                         \
  static void* operator new(std::size_t size) { return ::netmsg::TakeKeptBlock(size); }          \
  static void operator delete(void* block, std::size_t size) noexcept {                          \
    ::netmsg::GiveKeptBlock(block, size);                                                        \
  }                                                                                              \
                                                                                                 \
 private:
