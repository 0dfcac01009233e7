// Errors of the video-device client raised on the caller's thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/errors.h"

namespace receiver {

// An answer of the device or a failed exchange, with the device's or the client's code.
class EOQ50PException : public foundation::Exception {
 public:
  // CreateError(AErrorCode, AReplyMessage)
  EOQ50PException(int32_t AErrorCode, const std::string& AReplyMessage)
      : foundation::Exception(AReplyMessage), fErrorCode(AErrorCode) {}
  int32_t ErrorCode() const { return fErrorCode; }

 private:
  int32_t fErrorCode;
};

class EOQ50PLoginException : public EOQ50PException {
 public:
  using EOQ50PException::EOQ50PException;
};

class EOQ50PLogoutException : public EOQ50PException {
 public:
  using EOQ50PException::EOQ50PException;
};

class THVXOQ50p_GetFileListException : public foundation::Exception {
 public:
  using foundation::Exception::Exception;
};

// A failed exchange of getItemFiles or RequestPlayback as the HTTP layer reports it:
// ErrorCode is the HTTP status of an error answer, -1 for any other failure.
class EOQ50PTransferError : public EOQ50PException {
 public:
  using EOQ50PException::EOQ50PException;
};

// Codes of the login and logout failures.
inline constexpr int32_t kOQ50PLoginExchangeFailed = static_cast<int32_t>(0x800FF006u);
inline constexpr int32_t kOQ50PLoginParseFailed = static_cast<int32_t>(0x800FF007u);
inline constexpr int32_t kOQ50PLogoutExchangeFailed = static_cast<int32_t>(0x800FF008u);
inline constexpr int32_t kOQ50PLogoutParseFailed = static_cast<int32_t>(0x800FF009u);
inline constexpr int32_t kOQ50PNotAnObject = static_cast<int32_t>(0x80000000u);

}  // namespace receiver
