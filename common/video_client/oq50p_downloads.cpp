// The downloads of THVXOQ50P: one file (DownloadHTTPFile) and the snapshots and clips of
// an item list (DownloadHTTPFiles), each on the object's download worker.
#include <cstdio>
#include <memory>

#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "common/video_client/http_exchange.h"
#include "common/video_client/json_fields.h"
#include "common/video_client/local_files.h"
#include "common/video_client/oq50p_client.h"
#include "common/video_client/oq50p_workers.h"
#include "common/video_client/url_values.h"

namespace receiver {

using json_fields::Json;

namespace {

// The text of a short answer that stands in for the file: the device's "ResultStr", or
// the fixed text when the answer is not a JSON object.
std::string ErrorAnswerText(const std::string& fileName) {
  foundation::TMemoryStream content;
  content.LoadFromFile(fileName);
  const Json js = json_fields::Parse(foundation::FromAnsi(foundation::AnsiString(content.Bytes())));
  if (js.is_object()) return json_fields::ResultStr(js);
  return "Error, UID not found.";
}

// Whether a downloaded file is the file itself (its size cannot be read, or it is long
// enough) rather than the device's error answer.
bool IsWholeFile(const std::string& fileName) {
  const int64_t size = FileSizeOf(fileName);
  // 1999 bytes count as an error answer and 2000 as the file, so an empty file is an error answer
  // too.
  return size == -1 || size >= kOQ50PErrorAnswerLimit;
}

// A 404 is reported as 404. A failure that is not an HTTP error gives -1, the code that also goes
// with a device's error answer, so callers need the message to tell these apart.
int32_t FailureCode(const video_http::Result& result) { return result.http_error ? result.status : -1; }

}  // namespace

void THVXOQ50P::StopDownload() {
  // The flag of the running download; every progress event of its transfer reads it.
  std::lock_guard lock(workers_->download_mutex);
  // This is the newest run's flag; StartDownloadWorker has already set those of earlier runs.
  // After the run has ended, setting it changes nothing.
  if (workers_->download_run) workers_->download_run->stop.store(true);
}

void THVXOQ50P::DownloadHTTPFile(const std::string& FileName, TOQ50PDownloadOkEvent OnDownloadOk,
                                 TOQ50PWorkEvent OnWork, TOQ50PErrorEvent OnError) {
  // The request is built on the caller's thread, so later changes to the session key, item or URL
  // do not reach a download that is still waiting for the one before it.
  Json body = Json::object();
  body["ClientDateTime"] = json_fields::ClientDateTime();
  body["SessionKey"] = fDownloadSessionKey;
  body["ItemId"] = fItemId;
  body["ItemResolution"] = 360;
  auto request = std::make_shared<video_http::Request>();
  request->method = "POST";
  request->url = fURL + "/fil/downloaditem";
  request->body = json_fields::BodyText(body);
  request->content_type = "application/json";
  request->connection = video_http::Connection::Plain;
  request->read_timeout_ms = 10000;

  // Captures copies and not the object: when a callback frees the client, this worker goes on
  // after the object is gone.
  StartDownloadWorker([request, FileName, OnDownloadOk, OnWork, OnError](OQ50PDownloadRun& state) {
    try {
      state.item.store(0);
      // No byte count equals -1, so a first event with 0 bytes is reported too; after that OnWork
      // is called just when the count changes.
      int64_t reported = -1;
      request->on_progress = [&state, &OnWork, &reported](int64_t received) {
        if (state.stop.load() || !OnWork) return false;
        if (received != reported) {
          reported = received;
          // An exception from the owner's callback is dropped here, so it does not break off the
          // transfer.
          try {
            OnWork(state.item.load(), received);
          } catch (...) {
          }
        }
        return true;
      };
      // on_progress refers to locals of this body, so it may run during this call but not after
      // the body has ended.
      const video_http::Result result = video_http::PerformToFile(*request, FileName);
      if (!result.ok) {
        if (OnError) OnError(FailureCode(result), result.message);
      } else if (IsWholeFile(FileName)) {
        if (OnDownloadOk) OnDownloadOk();
      } else if (OnError) {
        OnError(-1, ErrorAnswerText(FileName));
      }
    } catch (const std::exception& e) {
      foundation::DebugOutput(std::string("*** DownloadHTTPFile ERROR=") + e.what());
    } catch (...) {
      foundation::DebugOutput("*** DownloadHTTPFile ERROR");
    }
  });
}

void THVXOQ50P::DownloadHTTPFiles(const std::string& aLastIPAddress, int32_t WebPort, bool UseHTTPS,
                                  const std::string& DwndAPI, const THVXOQ50P_ItemFileList* aItemFileList,
                                  TOQ50PItemDownloadOkEvent OnDownloadOk, TOQ50PWorkEvent OnWork,
                                  TOQ50PItemErrorEvent OnError, TOQ50PDownloadCompletedEvent OnDownloadCompleted) {
  // Comes before anything is changed, so a call without a list also leaves a running download
  // alone.
  if (aItemFileList == nullptr) return;
  FIPAddress = aLastIPAddress;
  const std::string address =
      std::string(UseHTTPS ? "HTTPS://" : "HTTP://") + aLastIPAddress + ":" + std::to_string(WebPort) + DwndAPI;
  foundation::DebugOutput("*** DownloadHTTPFiles from " + address);

  // What the worker needs, taken now: the owner may change the object meanwhile.
  struct Run {
    THVXOQ50P_ItemFileList files;
    std::string address;
    std::string host;
    std::string address_problem;  // not empty: no request may be sent
    std::string root;
    std::string session_key;
    std::string item_id;
    double version = 0;
  };
  auto run = std::make_shared<Run>();
  // A deep copy, which may outlive the caller's list. The indexes passed to the callbacks are
  // positions in the list as it was at this moment.
  run->files.Assign(aItemFileList);
  run->address = address;
  run->host = aLastIPAddress;
  // Worked out here but reported from the worker, through OnError for the file whose turn it is,
  // like a failed transfer.
  run->address_problem = DeviceAddressProblem(WebPort, DwndAPI);
  run->root = fRootDir;
  run->session_key = fDownloadSessionKey;
  run->item_id = fItemId;
  run->version = fHVNETVersion;

  // As in DownloadHTTPFile, the object itself must not be used in here; whatever the worker needs
  // from it has to go into Run.
  StartDownloadWorker([run, OnDownloadOk, OnWork, OnError, OnDownloadCompleted](OQ50PDownloadRun& state) {
    try {
      int64_t reported = -1;
      auto progress = [&state, &OnWork, &reported](int64_t received) {
        if (state.stop.load() || !OnWork) return false;
        if (received != reported) {
          reported = received;
          try {
            OnWork(state.item.load(), received);
          } catch (...) {
          }
        }
        return true;
      };
      auto attempt = [&](const THVXOQ50P_ItemFile& file, const std::string& tmp) {
        if (!run->address_problem.empty()) {
          video_http::Result refused;
          refused.message = run->address_problem;
          return refused;
        }
        // Without this check a run stopped between two transfers would still open a connection, as
        // the flag is otherwise read in progress events alone.
        if (state.stop.load()) {
          video_http::Result stopped;
          stopped.message = "Operation aborted";
          return stopped;
        }
        video_http::Request request;
        if (run->version > 0) {
          request.method = "GET";
          // The values are encoded one by one, so that a "&" or "=" in a file name cannot start
          // another parameter.
          request.url = run->address + "?sid=" + EncodeUrlValue(run->session_key) +
                        "&guid=" + EncodeUrlValue(run->item_id) +
                        "&filename=" + EncodeUrlValue(file.LocalCameraFileName);
        } else {
          Json body = Json::object();
          body["ClientDateTime"] = json_fields::ClientDateTime();
          body["SessionKey"] = run->session_key;
          body["ItemId"] = run->item_id;
          body["ItemResolution"] = 360;
          body["FileName"] = file.LocalCameraFileName;
          request.method = "POST";
          request.url = run->address;
          request.body = json_fields::BodyText(body);
          request.content_type = "application/json";
        }
        request.connection = video_http::Connection::TlsCapable;
        request.read_timeout_ms = 30000;
        request.required_host = run->host;
        // Starts afresh for each attempt; a repeat whose first count equals the last one of the
        // failed attempt would otherwise go unreported.
        reported = -1;
        request.on_progress = progress;
        return video_http::PerformToFile(request, tmp);
      };

      bool ended = false;
      // One pass for each type, in list order within a pass: with a clip, a snapshot and another
      // clip in the list, the indexes run 1, 0, 2.
      for (int pass = 0; pass < 2 && !ended; ++pass) {
        const char* wanted = pass == 0 ? kOQ50PSnapshotType : kOQ50PVideoType;
        for (int index = 0; index < run->files.Count() && !ended; ++index) {
          const THVXOQ50P_ItemFile& file = *run->files.Items(index);
          // Files skipped here get no callback. The type must match exactly, including upper and
          // lower case.
          if (file.FileType != wanted || !file.Downloadable) continue;
          // Names from the panel must not lead outside the event's folder.
          if (!IsConfinedFileName(run->root, file.FileName)) {
            if (OnError) OnError(index, -1, "Refused local file name \"" + file.FileName + "\"");
            // A refused name costs just this file; the run goes on with the next. With an empty
            // root folder each wanted file ends up here.
            continue;
          }
          // The transfer writes "a/b.tmp" for "a/b.jpg", so an unfinished download does not appear
          // under the final name.
          const std::string tmp = ChangeFileExt(file.FileName, ".tmp");
          // An existing temporary file skips the item without a callback. One left behind would
          // block this item in later runs, and any other file whose name differs just in its
          // extension.
          if (FileSizeOf(tmp) >= 0) continue;
          // Progress events pass this index to OnWork, so it must be set before the transfer
          // starts.
          state.item.store(index);

          int failures = 0;
          bool end_after_repeat = false;
          bool downloaded = false;
          while (true) {
            foundation::DebugOutput("*** DownloadHTTPFiles item=" + file.LocalCameraFileName);
            const video_http::Result result = attempt(file, tmp);
            if (result.ok) {
              downloaded = true;
              break;
            }
            foundation::DebugOutput("*** DownloadHTTPFiles ERROR=" + result.message);
            // Called for each failed attempt, so one file can be reported twice, or fail once and
            // still arrive.
            if (OnError) OnError(index, FailureCode(result), result.message);
            ++failures;
            if (!result.http_error) end_after_repeat = true;
            // There are two attempts at most. A 503 followed by a success keeps the file and the
            // run goes on; a second 503 ends the whole run, including the files and the pass still
            // to come.
            if (failures == 1) {
              foundation::DebugOutput("*** retry to download");
              continue;
            }
            end_after_repeat = true;  // the repeated attempt failed too
            break;
          }
          if (end_after_repeat) {
            ended = true;
          } else if (downloaded) {
            std::rename(tmp.c_str(), file.FileName.c_str());  // a failed move is not reported
            // The size is checked after the move, so an error answer also ends up under the final
            // name, where its text is read.
            if (IsWholeFile(file.FileName)) {
              if (OnDownloadOk) OnDownloadOk(index);
            } else if (OnError) {
              OnError(index, -1, ErrorAnswerText(file.FileName));
            }
          }
          foundation::DebugOutput("Free idhtpOQ50p");
          // Removes the partial data of a failed attempt, which would otherwise trip the check for
          // an existing temporary file.
          std::remove(tmp.c_str());  // nothing when it was moved
        }
      }
    } catch (const std::exception& e) {
      foundation::DebugOutput(std::string("*** DownloadHTTPFiles ERROR=") + e.what());
    } catch (...) {
      foundation::DebugOutput("*** DownloadHTTPFiles ERROR");
    }
    // Outside the first try block, so the completion callback also comes after a stop, a failed
    // file or an exception in the loop. Owners can rely on it as the end of the run.
    try {
      if (OnDownloadCompleted) OnDownloadCompleted();
    } catch (...) {
      foundation::DebugOutput("*** DownloadHTTPFiles: OnDownloadCompleted raised an exception");
    }
  });
}

}  // namespace receiver
