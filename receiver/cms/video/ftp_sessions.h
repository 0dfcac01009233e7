// The FTP sessions of the video link: one per video-files request of the central station,
// each with its own user name, password and root folder (the event's video folder). A
// session ends when it has not been used for more ticks than its lifetime (the server
// counts one tick a second) and no command holds it, or when the list is cleared.
//
// THVXFTPSessionList is shared by the main thread (new sessions, clearing) and the FTP
// server's thread (look-ups, ticks): FLock guards the list and every session in it. A
// session pointer handed out stays valid only while it is retained (EnterSession) or while
// the caller holds no other expectation than reading under the lock; the server copies what
// it needs through Lookup instead.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace receiver {

class THVXFTPSession {
 public:
  int32_t RetainCount = 0;
  int32_t Port = 0;
  std::string Username;
  std::string Password;
  std::string RootDir;

  int32_t LifeTimeDelay() const { return FLifeTimeDelay; }
  // A different value also zeroes the inactivity count.
  void SetLifeTimeDelay(int32_t Value);
  void IncInactivityTimer() { ++FInactivity; }
  void ResetInactivityTimer() { FInactivity = 0; }
  bool LifeTimeElapsed() const { return FInactivity > FLifeTimeDelay; }
  void IncRetainCount() { ++RetainCount; }
  void DecRetainCount() { --RetainCount; }

 private:
  int32_t FLifeTimeDelay = 60;
  int32_t FInactivity = 0;
};

// What a connection needs of its session, copied under the list's lock.
struct TFTPSessionView {
  std::string Username;
  std::string RootDir;
};

class THVXFTPSessionList {
 public:
  explicit THVXFTPSessionList(int32_t SessionLifeTimeDelay = 60);

  int32_t SessionLifeTimeDelay() const;
  void SetSessionLifeTimeDelay(int32_t Value);
  // 1 when a session of that user name exists (only its count is zeroed), else 0 after
  // appending a new session with the list's lifetime.
  int32_t AddSession(int32_t Port, const std::string& Username, const std::string& Password,
                     const std::string& RootDir);
  // The first session whose trimmed user name equals the trimmed argument (letter case
  // matters); its count is zeroed. Null when none.
  THVXFTPSession* GetSession(const std::string& Username);
  // GetSession, and a copy of what a connection uses.
  std::optional<TFTPSessionView> Lookup(const std::string& Username);
  // Whether a session of that user exists and its trimmed password equals the trimmed given
  // one (letter case matters), compared in constant time. Zeroes the count when it exists.
  bool Authenticate(const std::string& Username, const std::string& Password);
  // Retain and release by user name (nothing when there is none).
  void EnterSession(const std::string& Username);
  void LeaveSession(const std::string& Username);
  void RemoveSession(const std::string& Username);
  // One tick for every session, from the last to the first; an elapsed session that no
  // command holds is freed.
  void IncSessionInactivityTimer();
  // Frees every elapsed, unretained session; how many.
  int32_t RemoveExpiredSession();
  void Clear();
  int32_t Count() const;

 private:
  THVXFTPSession* Find(const std::string& Username);

  mutable std::mutex FLock;  // guards FItems, every session in it and FLifeTimeDelay
  std::vector<std::unique_ptr<THVXFTPSession>> FItems;
  int32_t FLifeTimeDelay;
};

// Whether two texts are equal, in time that depends only on their lengths.
bool ConstantTimeEquals(const std::string& A, const std::string& B);

}  // namespace receiver
