// The streaming requests of THVXOQ50P: the playlist fetch, the live playlist and the
// request that stops a live stream.
#include <memory>

#include "foundation/ansi_text.h"
#include "foundation/format_settings.h"
#include "common/video_client/hls_playlist.h"
#include "common/video_client/http_exchange.h"
#include "common/video_client/json_fields.h"
#include "common/video_client/oq50p_client.h"
#include "common/video_client/oq50p_workers.h"
#include "common/video_client/url_values.h"

namespace receiver {

using json_fields::Json;

namespace {

// A JSON body of the stream service with its action (1 start, 2 stop).
std::string StreamBody(const std::string& sessionKey, int action) {
  Json body = Json::object();
  body["ClientDateTime"] = json_fields::ClientDateTime();
  body["SessionKey"] = sessionKey;
  body["Action"] = action;
  body["ChannelType"] = "low";
  return json_fields::BodyText(body);
}

}  // namespace

HRESULT THVXOQ50P::CheckPlaylist(const std::vector<std::string>& lines) { return CheckPlaylistLines(lines); }

std::string THVXOQ50P::getLiveStreamingURL(const std::string& aLastIPAddress) const {
  return std::string(fUseHttps ? "HTTPS://" : "HTTP://") + aLastIPAddress + ":" + std::to_string(fWebPort) + fVODApi;
}

void THVXOQ50P::getStreamingFile(const std::string& aVODURL, TOQ50PStreamCompleteEvent OnComplete,
                                 TOQ50PStreamErrorEvent OnError) {
  StartStreamingFetch(aVODURL, std::string(), std::string(), std::move(OnComplete), std::move(OnError));
}

void THVXOQ50P::StartStreamingFetch(const std::string& aVODURL, const std::string& required_host,
                                    const std::string& refusal, TOQ50PStreamCompleteEvent OnComplete,
                                    TOQ50PStreamErrorEvent OnError) {
  // What the worker needs, taken now: the owner may change the object meanwhile.
  struct Fetch {
    std::string url;
    std::string host;
    std::string refusal;
    bool encrypted = false;
    foundation::AnsiString key;
    TStreamCryptNotify crypt;
    std::string session_key;
    double version = 0;
  };
  auto fetch = std::make_shared<Fetch>();
  fetch->url = aVODURL;
  fetch->host = required_host;
  fetch->refusal = refusal;
  fetch->encrypted = fEncrypted;
  fetch->key = foundation::ToAnsi(fEncryptionKey);
  fetch->crypt = fDoStreamCrypt;
  fetch->session_key = fLivestreamSessionKey;
  fetch->version = fHVNETVersion;

  StartStreamingWorker([this, fetch, OnComplete, OnError] {
    FTerminated.store(false);
    auto fail = [&](int32_t code, const std::string& message) {
      SetLastError(code, message);
      RunInMainThread([OnError, code, message] {
        if (OnError) OnError(code, message);
      });
    };
    try {
      video_http::Request request;
      request.connection = video_http::Connection::TlsCapable;
      request.read_timeout_ms = 20000;
      request.required_host = fetch->host;
      request.on_progress = [this](int64_t) { return !workers_->freeing.load(); };
      auto answer = std::make_shared<foundation::TMemoryStream>();
      std::string bytes;
      video_http::Result result;
      if (!fetch->refusal.empty()) {
        result.message = fetch->refusal;
      } else if (fetch->encrypted) {
        if (!fetch->crypt) throw foundation::Exception("THVXOQ50P.StreamCrypt is not assigned");
        foundation::TMemoryStream data("{}");
        fetch->crypt(true, fetch->key, data);
        request.method = "POST";
        request.url = fetch->url;
        request.body = data.Bytes();
        request.content_type = "application/octet-stream";
        request.headers = {"Transfer-Encoding: binary", "Session-id: " + fetch->session_key};
        result = video_http::Perform(request, bytes);
        if (result.ok) {
          const int32_t code = foundation::TryStrToInt(result.Header("result-code")).value_or(-1);
          if (code != 0) {
            fail(code, result.Header("result-message"));
            FTerminated.store(true);
            return;
          }
          answer->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
          answer->SetPosition(0);
          fetch->crypt(false, fetch->key, *answer);
        }
      } else if (fetch->version > 0) {
        request.method = "GET";
        request.url = fetch->url + "?sid=" + EncodeUrlValue(fetch->session_key);
        result = video_http::Perform(request, bytes);
      } else {
        request.method = "POST";
        request.url = fetch->url;
        request.body = StreamBody(fetch->session_key, 1);
        request.content_type = "application/json";
        result = video_http::Perform(request, bytes);
      }
      if (!result.ok) {
        fail(result.http_error ? result.status : -1, result.message);
      } else {
        if (!fetch->encrypted) answer->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        answer->SetPosition(0);
        RunInMainThread([OnComplete, answer] {
          if (OnComplete) OnComplete(*answer);
        });
      }
    } catch (const std::exception& e) {
      try {
        fail(-1, e.what());
      } catch (...) {
      }
    } catch (...) {
    }
    FTerminated.store(true);
  });
}

HRESULT THVXOQ50P::getLiveStreamingFile(const std::string& aLastIPAddress, THVXOQ50P_VideoFormat VideoFormat,
                                        TOQ50PLiveErrorEvent OnError, TOQ50PLiveCompleteEvent OnComplete) {
  FIPAddress = aLastIPAddress;
  const std::string url = getLiveStreamingURL(aLastIPAddress);
  const int port = fWebPort;
  const bool https = fUseHttps;
  // The stream path and port come from the panel's description: the session key must
  // only ever go to the device itself.
  std::string refusal = DeviceAddressProblem(fWebPort, fVODApi);
  StartStreamingFetch(
      url, aLastIPAddress, refusal,
      [this, aLastIPAddress, port, https, VideoFormat, OnError, OnComplete](foundation::TMemoryStream& answer) {
        const std::vector<std::string> lines = SplitPlaylistLines(answer.View());
        const HRESULT check = CheckPlaylist(lines);
        if (check < 0) {
          if (OnError) OnError(this, check, "No video available");
          return;
        }
        const std::string text =
            JoinPlaylistLines(FilterLivePlaylist(lines, aLastIPAddress, port, https, VideoFormat));
        answer.Clear();
        answer.Write(text.data(), static_cast<int64_t>(text.size()));
        answer.SetPosition(0);
        if (OnComplete) OnComplete(this, answer);
      },
      [this, OnError](int32_t code, const std::string& message) {
        if (OnError) OnError(this, code, message);
      });
  return 0;
}

void THVXOQ50P::rstStreamingFile(const std::string& aVODURL) {
  auto request = std::make_shared<video_http::Request>();
  request->method = "POST";
  request->url = aVODURL;
  request->body = StreamBody(fLivestreamSessionKey, 2);
  request->content_type = "application/json";
  request->connection = video_http::Connection::TlsCapable;
  request->read_timeout_ms = 10000;
  request->on_progress = [this](int64_t) { return !workers_->freeing.load(); };
  StartStreamingWorker([request] {
    try {
      std::string ignored;
      video_http::Perform(*request, ignored);
    } catch (...) {
    }
  });
}

}  // namespace receiver
