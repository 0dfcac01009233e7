/*
 * Keeps the list of FTP sessions: who may log in, with which password and root folder, and for how
 * long. Each public list method takes FLock, so the FTP thread and the threads that add or remove
 * sessions can use the list together. Looking a session up or logging in restarts its inactivity
 * timer; a periodic call advances the timers and drops sessions that have run out and are not
 * retained by a transfer.
 */
#include "receiver/cms/video/ftp_sessions.h"

#include "foundation/helpers.h"

namespace receiver {

namespace {

std::string TrimmedName(const std::string& Text) { return std::string(foundation::TrimBlanks(Text)); }

}  // namespace

// Compares without stopping at the first difference, so the time taken does not show how much of a
// password matched; a different length returns at once. diff collects the differing bits: "abc"
// against "abd" leaves 7, from 0x63 ^ 0x64. volatile keeps the loop from being shortened.
bool ConstantTimeEquals(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  volatile unsigned char diff = 0;
  for (size_t i = 0; i < A.size(); ++i) diff = diff | static_cast<unsigned char>(A[i] ^ B[i]);
  return diff == 0;
}

void THVXFTPSession::SetLifeTimeDelay(int32_t Value) {
  // Setting the same delay again must not restart the inactivity count; a changed one starts it
  // afresh.
  if (Value == FLifeTimeDelay) return;
  FLifeTimeDelay = Value;
  FInactivity = 0;
}

THVXFTPSessionList::THVXFTPSessionList(int32_t SessionLifeTimeDelay) : FLifeTimeDelay(SessionLifeTimeDelay) {}

int32_t THVXFTPSessionList::SessionLifeTimeDelay() const {
  std::lock_guard lock(FLock);
  return FLifeTimeDelay;
}

void THVXFTPSessionList::SetSessionLifeTimeDelay(int32_t Value) {
  std::lock_guard lock(FLock);
  FLifeTimeDelay = Value;
  for (auto& session : FItems) session->SetLifeTimeDelay(Value);
}

// The caller must hold FLock, since the pointer refers to an entry that another thread could
// otherwise erase.
THVXFTPSession* THVXFTPSessionList::Find(const std::string& Username) {
  const std::string wanted = TrimmedName(Username);
  for (auto& session : FItems)
    if (TrimmedName(session->Username) == wanted) return session.get();
  return nullptr;
}

int32_t THVXFTPSessionList::AddSession(int32_t Port, const std::string& Username, const std::string& Password,
                                       const std::string& RootDir) {
  std::lock_guard lock(FLock);
  for (auto& session : FItems) {
    // An existing name keeps its password and root folder; the call just restarts its timer and
    // returns 1. A new session gives 0.
    if (session->Username == Username) {
      session->ResetInactivityTimer();
      return 1;
    }
  }
  auto session = std::make_unique<THVXFTPSession>();
  session->Port = Port;
  session->Username = Username;
  session->Password = Password;
  session->RootDir = RootDir;
  session->SetLifeTimeDelay(FLifeTimeDelay);
  FItems.push_back(std::move(session));
  return 0;
}

THVXFTPSession* THVXFTPSessionList::GetSession(const std::string& Username) {
  std::lock_guard lock(FLock);
  THVXFTPSession* session = Find(Username);
  if (session != nullptr) session->ResetInactivityTimer();
  return session;
}

std::optional<TFTPSessionView> THVXFTPSessionList::Lookup(const std::string& Username) {
  std::lock_guard lock(FLock);
  THVXFTPSession* session = Find(Username);
  if (session == nullptr) return std::nullopt;
  session->ResetInactivityTimer();
  return TFTPSessionView{session->Username, session->RootDir};
}

bool THVXFTPSessionList::Authenticate(const std::string& Username, const std::string& Password) {
  std::lock_guard lock(FLock);
  THVXFTPSession* session = Find(Username);
  if (session == nullptr) return false;
  session->ResetInactivityTimer();
  return ConstantTimeEquals(TrimmedName(session->Password), TrimmedName(Password));
}

// Must be matched by one LeaveSession. While the count is above 0 the session outlives its
// inactivity limit. A name without a session is ignored.
void THVXFTPSessionList::EnterSession(const std::string& Username) {
  std::lock_guard lock(FLock);
  if (THVXFTPSession* session = Find(Username)) session->IncRetainCount();
}

void THVXFTPSessionList::LeaveSession(const std::string& Username) {
  std::lock_guard lock(FLock);
  if (THVXFTPSession* session = Find(Username)) session->DecRetainCount();
}

void THVXFTPSessionList::RemoveSession(const std::string& Username) {
  std::lock_guard lock(FLock);
  const std::string wanted = TrimmedName(Username);
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (TrimmedName((*it)->Username) == wanted) {
      FItems.erase(it);
      return;
    }
  }
}

void THVXFTPSessionList::IncSessionInactivityTimer() {
  std::lock_guard lock(FLock);
  // Runs backwards because erase shifts the later entries down, while those still to be visited
  // keep their index. An empty list ends at the first test.
  for (size_t i = FItems.size(); i-- > 0;) {
    THVXFTPSession& session = *FItems[i];
    session.IncInactivityTimer();
    // A session that has run out but is retained stays and is tested again at the next tick.
    if (session.LifeTimeElapsed() && session.RetainCount <= 0) FItems.erase(FItems.begin() + static_cast<long>(i));
  }
}

// Drops run-out sessions under the same condition but advances no timer, and returns how many
// went.
int32_t THVXFTPSessionList::RemoveExpiredSession() {
  std::lock_guard lock(FLock);
  int32_t removed = 0;
  for (size_t i = FItems.size(); i-- > 0;) {
    if (FItems[i]->LifeTimeElapsed() && FItems[i]->RetainCount <= 0) {
      FItems.erase(FItems.begin() + static_cast<long>(i));
      ++removed;
    }
  }
  return removed;
}

void THVXFTPSessionList::Clear() {
  std::lock_guard lock(FLock);
  FItems.clear();
}

int32_t THVXFTPSessionList::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int32_t>(FItems.size());
}

}  // namespace receiver
