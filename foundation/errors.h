// Error classes of the program. Failures inside the program are exceptions with the
// system's fixed texts; they are caught where a thread body, handler or C export ends.
#pragma once

#include <stdexcept>
#include <string>

namespace foundation {

// The program's general error.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that does not convert to a number, date or GUID.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A list position, capacity or count out of bounds ("List index out of bounds (%d)").
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A stream that cannot be read or written as asked.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// Assigning an object from an object of an unrelated class.
class EAssignError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

// "List index out of bounds (n)".
[[noreturn]] void RaiseListIndexError(long long index);

}  // namespace foundation
