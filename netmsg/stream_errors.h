// Errors raised while reading and writing message streams and memory streams.
#pragma once

#include "foundation/errors.h"

#include <string>

namespace netmsg {

// A stream that does not hold what the reader expects (format, value, property).
class EReadError : public foundation::EStreamError {
 public:
  using foundation::EStreamError::EStreamError;
};

// A read error already tagged with the object and property it happened in; it passes
// enclosing property reads unchanged.
class EPropertyReadError : public EReadError {
 public:
  using EReadError::EReadError;
};

// A message that cannot be written as its peer reads it (a count or text longer than its
// length byte holds). MessageToStream returns Code() instead of writing a cut stream.
class EPackError : public foundation::EStreamError {
 public:
  EPackError(const std::string& message, int32_t code)
      : foundation::EStreamError(message), code_(code) {}
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

// An index outside a range ("%d is not within the valid range of %d..%d").
class ERangeError : public foundation::Exception {
 public:
  using foundation::Exception::Exception;
};

inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";
inline constexpr const char* kInvalidPropertyValue = "Invalid property value";
inline constexpr const char* kInvalidPropertyPath = "Invalid property path";
inline constexpr const char* kPropertyReadOnly = "Property is read-only";
inline constexpr const char* kStreamReadError = "Stream read error";

// 32-bit result codes of stream and message calls.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

}  // namespace netmsg
