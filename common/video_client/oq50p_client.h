// THVXOQ50P: the description of one video-verification item (where a panel's video
// device keeps the snapshots and clips of one alarm, and its JSON text), and the HTTP(S)
// client of that device's web service: login and logout, the file list, downloads of the
// recorded files, playback requests and the live playlist.
//
// Downloads and streaming fetches run on worker threads that the object owns: freeing the
// object stops them and waits for them to end. Download callbacks run on the download
// worker; streaming callbacks run on the host's main thread (see client_settings.h).
// Callbacks must not free the object that calls them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "foundation/streams.h"
#include "common/video_client/item_files.h"
#include "common/video_client/oq50p_errors.h"

namespace receiver {

using foundation::HRESULT;

enum THVXOQ50P_VideoFormat { pvf180P_64K = 0, pvf360P_256K = 1, pvf360P_512K = 2, pvf720P = 3 };

class THVXOQ50P;
struct OQ50PDownloadRun;

// Enciphers (Encrypt true) or deciphers a memory stream in place with a key; the result
// is ignored.
using TStreamCryptNotify =
    std::function<HRESULT(bool Encrypt, const foundation::AnsiString& Key, foundation::TMemoryStream& Data)>;

// Progress of a download: the index of the file in the list and the bytes so far.
using TOQ50PWorkEvent = std::function<void(int32_t ItemIndex, int64_t Bytes)>;
// DownloadHTTPFile
using TOQ50PDownloadOkEvent = std::function<void()>;
using TOQ50PErrorEvent = std::function<void(int32_t Code, const std::string& Message)>;
// DownloadHTTPFiles
using TOQ50PItemDownloadOkEvent = std::function<void(int32_t ItemIndex)>;
using TOQ50PItemErrorEvent = std::function<void(int32_t ItemIndex, int32_t Code, const std::string& Message)>;
using TOQ50PDownloadCompletedEvent = std::function<void()>;
// getStreamingFile; the answer stream lives until OnComplete returns.
using TOQ50PStreamCompleteEvent = std::function<void(foundation::TMemoryStream& Answer)>;
using TOQ50PStreamErrorEvent = std::function<void(int32_t Code, const std::string& Message)>;
// getLiveStreamingFile
using TOQ50PLiveCompleteEvent = std::function<void(THVXOQ50P* Sender, foundation::TMemoryStream& Playlist)>;
using TOQ50PLiveErrorEvent = std::function<void(THVXOQ50P* Sender, int32_t Code, const std::string& Message)>;

// A downloaded file shorter than this is the device's error answer, not the file.
inline constexpr int64_t kOQ50PErrorAnswerLimit = 2000;

class THVXOQ50P {
 public:
  THVXOQ50P();
  // The defaults, then the whole stream (from its start) as ANSI text into LoadFromString.
  explicit THVXOQ50P(foundation::TStream& jsonStream);
  // The defaults, then LoadFromString.
  explicit THVXOQ50P(const std::string& jsonString);
  // Stops a running download and streaming fetches and waits for their workers to end.
  ~THVXOQ50P();
  THVXOQ50P(const THVXOQ50P&) = delete;
  THVXOQ50P& operator=(const THVXOQ50P&) = delete;

  // Copies the item list (deeply), every property and the API version; not URL, the last
  // error, the streaming flags, Duration or the running download. Nothing for null.
  void Assign(const THVXOQ50P* Source);

  // ---- description text
  std::string toJsonString() const;
  // Nothing changes when the text is not a JSON object.
  void LoadFromString(const std::string& jsonString);
  // The text as ANSI at the start of the stream, which then ends with it.
  void SaveToStream(foundation::TStream& aStream) const;
  void LoadFromStream(foundation::TStream& aStream);
  // The API version of a protocol identifier: 1.0 for 8, 0.0 for any other.
  static double ProtocolIDToAPIVersion(int32_t ProtocolID);

  // ---- session (on the caller's thread; raise the exceptions of oq50p_errors.h)
  void Login();
  void Logout();
  // Fills the item list from the device (only Downloadable and Size of each file).
  void getItemFiles(int32_t nFilesMax);
  // The device's JSON answer to the playback request is written into `answer`.
  void RequestPlayback(foundation::TStream& answer);

  // ---- downloads (one at a time per object: a start tells the running one to stop and
  // returns at once; the new transfer begins once the stopped run, which still ends with
  // its own callbacks, has ended)
  void DownloadHTTPFile(const std::string& FileName, TOQ50PDownloadOkEvent OnDownloadOk,
                        TOQ50PWorkEvent OnWork, TOQ50PErrorEvent OnError);
  // The snapshots ("JPG") of the list, then its video clips ("360pMP4"), from
  // ("HTTPS://" or "HTTP://") + aLastIPAddress + ":" + WebPort + DwndAPI. Without a list
  // nothing starts and nothing is called; otherwise OnDownloadCompleted ends every run.
  void DownloadHTTPFiles(const std::string& aLastIPAddress, int32_t WebPort, bool UseHTTPS,
                         const std::string& DwndAPI, const THVXOQ50P_ItemFileList* aItemFileList,
                         TOQ50PItemDownloadOkEvent OnDownloadOk, TOQ50PWorkEvent OnWork,
                         TOQ50PItemErrorEvent OnError, TOQ50PDownloadCompletedEvent OnDownloadCompleted);
  // Tells a running download to stop; nothing when none runs.
  void StopDownload();

  // ---- streaming
  std::string getLiveStreamingURL(const std::string& aLastIPAddress) const;
  // Starts the fetch of the live playlist and returns 0 at once; the filtered playlist
  // or the failure arrives in the main thread.
  HRESULT getLiveStreamingFile(const std::string& aLastIPAddress, THVXOQ50P_VideoFormat VideoFormat,
                               TOQ50PLiveErrorEvent OnError, TOQ50PLiveCompleteEvent OnComplete);
  // The fetch itself, on a worker; callbacks in the main thread.
  void getStreamingFile(const std::string& aVODURL, TOQ50PStreamCompleteEvent OnComplete,
                        TOQ50PStreamErrorEvent OnError);
  // Asks the device to stop the live stream; its answer is ignored.
  void rstStreamingFile(const std::string& aVODURL);
  // E_FAIL for no lines or no "index.m3u8" line; a negative "ResultCode" of a JSON
  // answer; else 0.
  static HRESULT CheckPlaylist(const std::vector<std::string>& lines);
  // True while no streaming fetch of this object runs.
  bool Terminate() const { return FTerminated.load(); }

  // ---- properties
  const std::string& URL() const { return fURL; }
  void SetURL(const std::string& value) { fURL = value; }
  const std::string& IPAddress() const { return FIPAddress; }
  void SetIPAddress(const std::string& value) { FIPAddress = value; }
  const std::string& DeveloperKey() const { return fDeveloperKey; }
  void SetDeveloperKey(const std::string& value);
  const std::string& ServerPassword() const { return fServerPassword; }
  void SetServerPassword(const std::string& value);
  const std::string& UserName() const { return fUserName; }
  void SetUserName(const std::string& value) { fUserName = value; }
  int32_t UserID() const { return fUserID; }
  void SetUserID(int32_t value) { fUserID = value; }
  const std::string& UserCode() const { return fUserCode; }
  void SetUserCode(const std::string& value);
  bool Logged() const { return fLogged; }
  THVXOQ50P_ItemFileList& ItemFileList() { return *FItemFileList; }
  const THVXOQ50P_ItemFileList& ItemFileList() const { return *FItemFileList; }
  const std::string& DwndAPI() const { return fDwndAPI; }
  void SetDwndAPI(const std::string& value) { fDwndAPI = value; }
  const std::string& VODApi() const { return fVODApi; }
  void SetVODApi(const std::string& value) { fVODApi = value; }
  bool UseHttps() const { return fUseHttps; }
  void SetUseHttps(bool value) { fUseHttps = value; }
  int32_t WebPort() const { return fWebPort; }
  void SetWebPort(int32_t value) { fWebPort = value; }
  bool UseLAN() const { return fUseLAN; }
  void SetUseLAN(bool value) { fUseLAN = value; }
  const std::string& DownloadSessionKey() const { return fDownloadSessionKey; }
  void SetDownloadSessionKey(const std::string& value) { fDownloadSessionKey = value; }
  const std::string& LivestreamSessionKey() const { return fLivestreamSessionKey; }
  void SetLivestreamSessionKey(const std::string& value) { fLivestreamSessionKey = value; }
  const std::string& ItemId() const { return fItemId; }
  void SetItemId(const std::string& value) { fItemId = value; }
  const std::string& AccountNo() const { return fAccountNo; }
  void SetAccountNo(const std::string& value) { fAccountNo = value; }
  const std::string& ItemName() const { return fItemName; }
  void SetItemName(const std::string& value) { fItemName = value; }
  double ItemDateTime() const { return fItemDateTime; }
  void SetItemDateTime(double value) { fItemDateTime = value; }
  int32_t PartitionNo() const { return fPartitionNo; }
  void SetPartitionNo(int32_t value) { fPartitionNo = value; }
  int32_t ZoneNo() const { return fZoneNo; }
  void SetZoneNo(int32_t value) { fZoneNo = value; }
  const std::string& RootDir() const { return fRootDir; }
  void SetRootDir(const std::string& value) { fRootDir = value; }
  bool Encrypted() const { return fEncrypted; }
  void SetEncrypted(bool value) { fEncrypted = value; }
  const std::string& EncryptionKey() const { return fEncryptionKey; }
  void SetEncryptionKey(const std::string& value) { fEncryptionKey = value; }
  const TStreamCryptNotify& DoStreamCrypt() const { return fDoStreamCrypt; }
  void SetDoStreamCrypt(TStreamCryptNotify value) { fDoStreamCrypt = std::move(value); }

  // The web API version of the description (0: the upper-case key set).
  double HVNETVersion() const { return fHVNETVersion; }
  void SetHVNETVersion(double value) { fHVNETVersion = value; }
  // The last streaming error, kept until the next one.
  int32_t LastErrorCode() const;
  std::string LastErrorMsg() const;

 protected:
  // For the video player's client: its start and stop of a live view.
  bool StopStreaming() const { return FStopStreaming.load(); }
  void SetStopStreaming(bool value) { FStopStreaming.store(value); }
  int32_t Duration = 0;

 private:
  struct Workers;  // the worker threads and what they share with the object

  void ClearCredentialsState();
  void SetLastError(int32_t code, const std::string& message);
  // Tells the running download to stop and starts `body` on a new worker with a run of
  // its own, after the stopped one has ended; never waits on the caller's thread.
  void StartDownloadWorker(std::function<void(OQ50PDownloadRun& run)> body);
  void StartStreamingWorker(std::function<void()> body);
  // Runs a task through the host's main-thread executor and waits until it has run or
  // the object is being freed.
  void RunInMainThread(std::function<void()> task);
  // getStreamingFile; a non-empty `required_host` must be the host of aVODURL, and a
  // non-empty `refusal` fails the fetch without a request.
  void StartStreamingFetch(const std::string& aVODURL, const std::string& required_host,
                           const std::string& refusal, TOQ50PStreamCompleteEvent OnComplete,
                           TOQ50PStreamErrorEvent OnError);

  std::string fURL;
  std::string FIPAddress;
  std::string fDeveloperKey;
  std::string fServerPassword;
  std::string fUserName;
  int32_t fUserID = 0;
  std::string fUserCode;
  bool fLogged = false;
  std::unique_ptr<THVXOQ50P_ItemFileList> FItemFileList;
  std::string fDwndAPI;
  std::string fVODApi = "/hls/vod.m3u8";
  bool fUseHttps = false;
  int32_t fWebPort = 0;
  bool fUseLAN = false;
  std::string fDownloadSessionKey;
  std::string fLivestreamSessionKey;
  std::string fItemId;
  std::string fAccountNo;
  std::string fItemName;
  double fItemDateTime = 0;
  int32_t fPartitionNo = 0;
  int32_t fZoneNo = 0;
  std::string fRootDir;
  bool fEncrypted = false;
  std::string fEncryptionKey;
  TStreamCryptNotify fDoStreamCrypt;
  double fHVNETVersion = 0;

  std::atomic<bool> FStopStreaming{false};
  std::atomic<bool> FTerminated{true};
  std::unique_ptr<Workers> workers_;
};

// A client freed from one of its own workers (a callback that frees it) hands that worker
// to a process-wide reaper, which joins it once it ends: no worker is ever left unowned.
// Waits until every worker handed over so far has ended and been joined (the program's stop
// calls it; the reaper also does at the process's exit).
void JoinReleasedOQ50PWorkers();

}  // namespace receiver
