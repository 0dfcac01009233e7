/*
 * Plays one media address at a time on a thread of its own. The public methods only set flags in
 * the shared Impl under its mutex and wake the thread. The playback object reads packets, decodes
 * them, holds each picture until the clock says it is due and hands it to the callbacks, while
 * sound goes through a byte queue that SDL's audio callback empties. Open first ends and joins the
 * earlier playback, so at most one thread uses the shared state as its decoder.
 */
#include "receiver/video_player/ff_player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <SDL2/SDL.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace receiver {

namespace {

using Clock = std::chrono::steady_clock;

// Sound is kept at most this far ahead of the speaker; older samples are dropped.
constexpr size_t kMaxQueuedAudioSeconds = 2;
// A picture due further ahead than this (a stream's time jump) restarts the clock.
constexpr auto kMaxFrameWait = std::chrono::seconds(2);

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The prefix must be given in lower case, because only the text's characters are lowered before
// the comparison.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// Shared by the caller's threads, the playback thread and SDL's audio callback. The callback takes
// only audio_m and reads atomics, so it never waits for a holder of m.
struct TFFPlayer::Impl {
  mutable std::mutex m;  // guards the commands, the clock and the audio device handle
  std::condition_variable cv;
  std::thread thread;
  bool stop = false;
  bool paused = false;
  bool waits_paused = false;  // the thread waits, paused, showing nothing
  bool seek_pending = false;
  int64_t seek_target = 0;
  // The moment at which the picture of time base_t_ was or is due. Resume moves it forward by the
  // length of the pause.
  Clock::time_point base_time{};
  Clock::time_point pause_start{};
  SDL_AudioDeviceID audio_device = 0;
  std::string last_error;
  int opens = 0;

  std::atomic<bool> running{false};
  std::atomic<bool> mute{false};
  std::atomic<int> volume{50};
  std::atomic<bool> audio_open{false};

  // Read time-out and stop, for FFmpeg's interrupt callback.
  std::atomic<int64_t> deadline_ns{0};
  // Set by Stop to break off a blocked read, and cleared by Open only after the old thread was
  // joined.
  std::atomic<bool> abort_io{false};

  std::mutex audio_m;  // guards `audio` (the SDL callback and the decoder)
  std::deque<uint8_t> audio;
  // Sample rate times 4 (two channels of 16 bits), which is 192000 at 48000 Hz. It turns the
  // queue's limit in seconds into bytes.
  size_t audio_bytes_per_second = 0;

  // The open's settings, for the vetting io_open.
  TFFPlayerOpenOptions options;
  std::string opened_url;
  int (*default_io_open)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;

  void RenewDeadline(int ms) {
    deadline_ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch())
                          .count());
  }
  // FFmpeg polls this during blocking work, and a 1 makes the call fail. It reads only atomics,
  // since it runs in the middle of reads.
  static int Interrupt(void* opaque) {
    auto* d = static_cast<Impl*>(opaque);
    if (d->abort_io.load()) return 1;
    return Clock::now().time_since_epoch().count() > d->deadline_ns.load() ? 1 : 0;
  }
  static void AudioCallback(void* userdata, Uint8* stream, int len) {
    auto* d = static_cast<Impl*>(userdata);
    // The buffer starts as silence, so a short or empty queue leaves the rest quiet, and the
    // mixing below adds onto zeros.
    std::memset(stream, 0, static_cast<size_t>(len));
    std::vector<uint8_t> chunk;
    {
      std::lock_guard lock(d->audio_m);
      // The bytes are taken from the queue even when muted. Sound therefore keeps its place in
      // time and continues at the current point after unmuting.
      const size_t n = std::min(static_cast<size_t>(len), d->audio.size());
      chunk.assign(d->audio.begin(), d->audio.begin() + static_cast<std::ptrdiff_t>(n));
      d->audio.erase(d->audio.begin(), d->audio.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (!chunk.empty() && !d->mute.load()) {
      SDL_MixAudioFormat(stream, chunk.data(), AUDIO_S16SYS, static_cast<Uint32>(chunk.size()),
                         std::clamp(d->volume.load(), 0, SDL_MIX_MAXVOLUME));
    }
  }
  // Every address the demuxer opens: refused unless admitted; HTTPS with the certificate
  // settings of the open.
  static int VettedIoOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** opts) {
    auto* d = static_cast<Impl*>(s->opaque);
    const std::string name = url ? url : "";
    // Without an Admit check only the name given to Open passes, so a playlist could not lead to a
    // further address.
    const bool admitted = d->options.Admit ? d->options.Admit(name) : name == d->opened_url;
    if (!admitted) {
      av_log(s, AV_LOG_ERROR, "Opening '%s' is not allowed\n", name.c_str());
      return AVERROR(EPERM);
    }
    // Stands in when FFmpeg passes no dictionary. Only this one is freed here; a passed one stays
    // with its owner.
    AVDictionary* local = nullptr;
    AVDictionary** dict = opts ? opts : &local;
    if (StartsWithNoCase(name, "https:") || StartsWithNoCase(name, "crypto+https:") ||
        StartsWithNoCase(name, "crypto:https:")) {
      // Flag 0 overwrites an entry already present, so the settings of the open win over values
      // carried along from the playlist.
      av_dict_set(dict, "tls_verify", d->options.VerifyCertificates ? "1" : "0", 0);
      if (!d->options.CAFile.empty()) av_dict_set(dict, "ca_file", d->options.CAFile.c_str(), 0);
    }
    const int result = d->default_io_open(s, pb, url, flags, dict);
    av_dict_free(&local);
    return result;
  }
};

namespace {

// One playback on the player's thread.
class TPlayback {
 public:
  TPlayback(TFFPlayer& player, TFFPlayer::Impl& d, std::string url) : player_(player), d_(d), url_(std::move(url)) {}
  ~TPlayback() { Close(); }

  // Reports a failed open and returns with no state change. After a successful open, psStop is the
  // last state reported, because the loop ends only on a stop.
  void Run() {
    std::string error;
    if (!OpenInput(error)) {
      {
        std::lock_guard lock(d_.m);
        d_.last_error = error;
      }
      if (player_.OnFileOpen) player_.OnFileOpen(false, 0, error);
      return;
    }
    // An unknown or negative length, as live streams have, is reported as 0.
    const int64_t duration = fmt_->duration == AV_NOPTS_VALUE || fmt_->duration < 0 ? 0 : fmt_->duration;
    if (player_.OnFileOpen) player_.OnFileOpen(true, duration, std::string());
    bool startPaused;
    {
      // The flag is read and the device started under one lock. A Pause on another thread comes
      // either before, and is seen here, or after, and then pauses the device itself.
      std::lock_guard lock(d_.m);
      startPaused = d_.paused;
      if (d_.audio_device) SDL_PauseAudioDevice(d_.audio_device, startPaused ? 1 : 0);
    }
    if (!startPaused && player_.OnState) player_.OnState(TFFPlayerState::psPlay);
    Loop();
    if (player_.OnState) player_.OnState(TFFPlayerState::psStop);
  }

 private:
  // On failure the members keep whatever was already made, and Close frees it. A stream without a
  // usable decoder is given up on its own, so the open fails only when neither picture nor sound
  // remains.
  bool OpenInput(std::string& error) {
    fmt_ = avformat_alloc_context();
    if (!fmt_) {
      error = "Out of memory";
      return false;
    }
    fmt_->interrupt_callback.callback = &TFFPlayer::Impl::Interrupt;
    fmt_->interrupt_callback.opaque = &d_;
    fmt_->opaque = &d_;
    // FFmpeg's own opener is kept before it is replaced, because the vetting one calls it for
    // admitted addresses.
    d_.default_io_open = fmt_->io_open;
    fmt_->io_open = &TFFPlayer::Impl::VettedIoOpen;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", d_.options.ProtocolWhitelist.c_str(), 0);
    // Must come before the open: the deadline is still 0 or left from an earlier playback, and the
    // interrupt callback would end the open at once.
    d_.RenewDeadline(d_.options.ReadTimeOutMs);
    int rc = avformat_open_input(&fmt_, url_.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
      fmt_ = nullptr;  // freed by the failed open
      error = AvErrorText(rc);
      return false;
    }
    d_.RenewDeadline(d_.options.ReadTimeOutMs);
    rc = avformat_find_stream_info(fmt_, nullptr);
    if (rc < 0) {
      error = AvErrorText(rc);
      return false;
    }
    // Streams often start at a time other than zero. With a start of 1400000, a picture stamped
    // 1500000 is reported as 100000 microseconds.
    start_ = fmt_->start_time == AV_NOPTS_VALUE ? 0 : fmt_->start_time;
    video_index_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Naming the video stream as the related one makes FFmpeg prefer sound of the same program.
    audio_index_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, video_index_, nullptr, 0);
    if (video_index_ >= 0 && !OpenDecoder(video_index_, video_)) video_index_ = -1;
    if (audio_index_ >= 0 && !OpenDecoder(audio_index_, audio_)) audio_index_ = -1;
    if (video_index_ < 0 && audio_index_ < 0) {
      error = "No playable stream";
      return false;
    }
    if (audio_index_ >= 0) OpenAudio();
    return true;
  }

  bool OpenDecoder(int index, AVCodecContext*& ctx) {
    const AVCodecParameters* par = fmt_->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, par) < 0) return false;
    // Decoding stays on the player's thread, without worker threads of the codec.
    ctx->thread_count = 1;
    // Lets the decoder interpret packet times in the stream's own unit.
    ctx->pkt_timebase = fmt_->streams[index]->time_base;
    return avcodec_open2(ctx, codec, nullptr) >= 0;
  }

  // Each failure here only logs and returns, so playback goes on without sound. The device is
  // published last, once the resampler is ready.
  void OpenAudio() {
    // Sound brings up SDL's event core, which would otherwise take SIGINT and SIGTERM over
    // from the program (they would stop the receiver no more).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log(std::string("No sound: ") + SDL_GetError());
      return;
    }
    // Remembered so that Close balances this SDL start and quits the subsystem only when it was
    // started here.
    sdl_audio_ = true;
    SDL_AudioSpec want{};
    want.freq = audio_->sample_rate > 0 ? audio_->sample_rate : 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &TFFPlayer::Impl::AudioCallback;
    want.userdata = &d_;
    SDL_AudioSpec have{};
    // With 0 allowed changes SDL converts to the hardware's format itself, and the callback always
    // gets 16-bit stereo at the wanted rate. The device opens paused; Run or Resume starts it.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      Log(std::string("No sound: the audio device does not open (") + SDL_GetError() + "); the video plays without it");
      return;
    }
    AVChannelLayout in{};
    // Some streams give only a channel count. The default layout for that count is used then, with
    // at least one channel, as the resampler needs a definite layout.
    if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audio_->ch_layout.nb_channels == 0) {
      av_channel_layout_default(&in, std::max(1, audio_->ch_layout.nb_channels));
    } else {
      av_channel_layout_copy(&in, &audio_->ch_layout);
    }
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    const int rc = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, want.freq, &in, audio_->sample_fmt,
                                       audio_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || swr_init(swr_) < 0) {
      SDL_CloseAudioDevice(device);
      Log("No sound: the audio format cannot be converted; the video plays without it");
      return;
    }
    out_rate_ = want.freq;
    d_.audio_bytes_per_second = static_cast<size_t>(want.freq) * 4;
    std::lock_guard lock(d_.m);
    d_.audio_device = device;
    d_.audio_open.store(true);
  }

  void Log(const std::string& line) {
    if (player_.OnLog) player_.OnLog(line);
  }

  // Alternates between waiting, seeking and reading one packet. Reaching the end does not leave
  // the loop: the thread waits for a Seek, which plays on, or a Stop.
  void Loop() {
    AVPacket* packet = av_packet_alloc();
    bool ended = false;
    for (;;) {
      {
        std::unique_lock lock(d_.m);
        // Sleeps while there is nothing to do: paused, or at the end. A stop or a pending seek
        // gets through in both cases.
        while (!(d_.stop || d_.seek_pending || (!d_.paused && !ended))) {
          d_.waits_paused = d_.paused;
          d_.cv.wait(lock);
        }
        d_.waits_paused = false;
        if (d_.stop) break;
        if (d_.seek_pending) {
          const int64_t target = d_.seek_target;
          d_.seek_pending = false;
          // The seek may block on input and calls OnLog, so the lock is released first; otherwise
          // Pause or Stop would wait for it.
          lock.unlock();
          DoSeek(target);
          ended = false;
          continue;
        }
      }
      // Renewed for each read, so the limit applies to one silent read and not to the length of
      // the playback.
      d_.RenewDeadline(d_.options.ReadTimeOutMs);
      const int rc = av_read_frame(fmt_, packet);
      if (rc < 0) {
        // A stop makes the read fail too, through the interrupt callback, and must not be reported
        // as the end of the stream.
        if (StopRequested()) break;
        if (rc != AVERROR_EOF) Log("Read: " + AvErrorText(rc));
        // Decoders hold back some pictures and samples. Draining brings the last ones out before
        // psEnd is reported.
        Drain(video_index_, video_);
        Drain(audio_index_, audio_);
        ended = true;
        if (!StopRequested() && player_.OnState) player_.OnState(TFFPlayerState::psEnd);
        continue;
      }
      if (packet->stream_index == video_index_) {
        Decode(video_index_, video_, packet);
      } else if (packet->stream_index == audio_index_) {
        Decode(audio_index_, audio_, packet);
      }
      // Runs for packets of unused streams as well, since each read hands over a new buffer.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }

  bool StopRequested() {
    std::lock_guard lock(d_.m);
    return d_.stop;
  }

  // Lands on a key frame at or before the target and lets Decode drop what lies before it. For a
  // target of 5000000 with a key frame at 4000000, that second is decoded but not shown.
  void DoSeek(int64_t target) {
    const int rc = av_seek_frame(fmt_, -1, target + start_, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) Log("Seek: " + AvErrorText(rc));
    // Clears pictures of the old position, and also ends the draining state after the end, in
    // which a decoder takes no more packets.
    if (video_) avcodec_flush_buffers(video_);
    if (audio_) avcodec_flush_buffers(audio_);
    {
      std::lock_guard lock(d_.audio_m);
      d_.audio.clear();
    }
    // The next picture starts a new clock, because the old one belongs to the position left
    // behind.
    have_base_ = false;
    skip_before_ = target;
  }

  void Drain(int index, AVCodecContext* ctx) {
    if (index >= 0 && ctx) Decode(index, ctx, nullptr);
  }

  // One packet can yield no frame or several. A null packet starts draining.
  void Decode(int index, AVCodecContext* ctx, const AVPacket* packet) {
    if (avcodec_send_packet(ctx, packet) < 0) return;
    AVFrame* frame = av_frame_alloc();
    while (avcodec_receive_frame(ctx, frame) >= 0) {
      const int64_t ts = frame->best_effort_timestamp;
      // Turns stream units into microseconds from the start: 135000 in units of 1/90000 second
      // becomes 1500000, less the start time. A frame without a time takes that of the last one
      // shown.
      const int64_t t = ts == AV_NOPTS_VALUE
                            ? last_time_
                            : av_rescale_q(ts, fmt_->streams[index]->time_base, AV_TIME_BASE_Q) - start_;
      if (t >= skip_before_ || skip_before_ < 0) {
        if (ctx == video_) {
          // The first picture at or past the target ends the skipping, also for sound. Without
          // video the mark stays, which is harmless as later samples lie beyond it.
          skip_before_ = -1;
          ShowVideo(frame, t);
        } else {
          QueueAudio(frame, t);
        }
      }
      av_frame_unref(frame);
      if (StopRequested()) break;
    }
    av_frame_free(&frame);
  }

  // Waits until the picture (or sound, without video) of time t is due; false when a stop
  // or seek came meanwhile.
  bool WaitUntilDue(int64_t t) {
    std::unique_lock lock(d_.m);
    for (;;) {
      if (d_.stop || d_.seek_pending) return false;
      // The wait releases the lock, so Resume can get in and move the base time. The loop then
      // works out the due time anew.
      if (d_.paused) {
        d_.waits_paused = true;
        d_.cv.wait(lock);
        d_.waits_paused = false;
        continue;
      }
      const auto now = Clock::now();
      if (!have_base_) {
        have_base_ = true;
        d_.base_time = now;
        base_t_ = t;
      }
      // With a base time of T for stream time 0, a picture of time 40000 is due 40 milliseconds
      // after T.
      auto due = d_.base_time + std::chrono::microseconds(t - base_t_);
      // A jump back before the base, or more than two seconds ahead, restarts the clock at this
      // picture, which is then due at once.
      if (due - now > kMaxFrameWait || t < base_t_) {
        d_.base_time = now;
        base_t_ = t;
        due = now;
      }
      if (now >= due) return true;
      // Pause, Stop and Seek wake this early, so the conditions are checked again before anything
      // is shown.
      d_.cv.wait_until(lock, due);
    }
  }

  void ShowVideo(AVFrame* frame, int64_t t) {
    if (!WaitUntilDue(t)) return;
    last_time_ = t;
    auto out = std::make_shared<TVideoFrame>();
    out->Width = frame->width;
    out->Height = frame->height;
    // Four bytes per pixel without padding: a width of 1920 gives rows of 7680 bytes.
    out->Stride = frame->width * 4;
    out->PresentationTimeUs = t;
    out->Pixels.resize(static_cast<size_t>(out->Stride) * static_cast<size_t>(frame->height));
    // Reuses the scaler while size and format stay the same and makes a new one when the stream
    // changes them.
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                frame->width, frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    uint8_t* dst[4] = {out->Pixels.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {out->Stride, 0, 0, 0};
    sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    if (player_.OnFrame) player_.OnFrame(std::move(out));
    if (player_.OnPosition) player_.OnPosition(t);
  }

  // With video, sound is queued as soon as it is decoded, and the wait for pictures slows the
  // reading for both. Without video, sound keeps the clock and reports the position itself.
  void QueueAudio(AVFrame* frame, int64_t t) {
    if (video_index_ < 0) {
      if (!WaitUntilDue(t)) return;
      last_time_ = t;
      if (player_.OnPosition) player_.OnPosition(t);
    }
    if (!swr_) return;
    // An upper bound that includes samples still held in the resampler. The bytes really written
    // are counted from the result below.
    const int capacity = swr_get_out_samples(swr_, frame->nb_samples);
    if (capacity <= 0) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(capacity) * 4);
    uint8_t* out[1] = {bytes.data()};
    const int samples =
        swr_convert(swr_, out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples <= 0) return;
    std::lock_guard lock(d_.audio_m);
    d_.audio.insert(d_.audio.end(), bytes.begin(), bytes.begin() + samples * 4);
    const size_t limit = d_.audio_bytes_per_second * kMaxQueuedAudioSeconds;
    // Drops the oldest bytes. At 48000 Hz the limit is 384000, so a queue of 400000 loses its
    // first 16000.
    if (d_.audio.size() > limit) {
      d_.audio.erase(d_.audio.begin(), d_.audio.begin() + static_cast<std::ptrdiff_t>(d_.audio.size() - limit));
    }
  }

  // Also runs after an open that failed halfway, so each part may still be null.
  void Close() {
    SDL_AudioDeviceID device;
    {
      // The handle is cleared under the lock first, so Pause, Resume and Stop can no longer reach
      // a device that is being closed.
      std::lock_guard lock(d_.m);
      device = d_.audio_device;
      d_.audio_device = 0;
    }
    if (device) SDL_CloseAudioDevice(device);  // waits for the callback to end
    d_.audio_open.store(false);
    {
      std::lock_guard lock(d_.audio_m);
      d_.audio.clear();
    }
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    swr_free(&swr_);
    sws_freeContext(sws_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    if (fmt_) avformat_close_input(&fmt_);
  }

  TFFPlayer& player_;
  TFFPlayer::Impl& d_;
  std::string url_;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwrContext* swr_ = nullptr;
  SwsContext* sws_ = nullptr;
  bool sdl_audio_ = false;
  int out_rate_ = 0;
  int video_index_ = -1;
  int audio_index_ = -1;
  int64_t start_ = 0;
  int64_t last_time_ = 0;
  int64_t skip_before_ = -1;
  bool have_base_ = false;
  int64_t base_t_ = 0;
};

}  // namespace

TFFPlayer::TFFPlayer() : impl_(std::make_shared<Impl>()) {}

TFFPlayer::~TFFPlayer() { Stop(true); }

// The old thread must be joined before the flags are reset, or it would miss its stop and play on.
bool TFFPlayer::Open(const std::string& Url, const TFFPlayerOpenOptions& Options) {
  Stop(true);
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.m);
    d.stop = false;
    d.paused = Options.Paused;
    // Needed for an open in the paused state, where no Pause has set the time from which Resume
    // counts.
    d.pause_start = Clock::now();
    d.seek_pending = false;
    d.last_error.clear();
    d.options = Options;
    d.opened_url = Url;
    ++d.opens;
  }
  d.abort_io.store(false);
  // Set before the thread exists, so a Pause right after Open is not ignored.
  d.running.store(true);
  try {
    // The address is copied because the thread outlives this call. The player itself stays valid,
    // as its destructor joins the thread.
    d.thread = std::thread([this, Url] {
      try {
        TPlayback playback(*this, *impl_, Url);
        playback.Run();
      } catch (...) {
      }
      // SDL keeps per-thread data (its error text) for threads it did not make.
      SDL_TLSCleanup();
      // Comes after the playback object is gone, so once this is false its device and decoders are
      // closed.
      impl_->running.store(false);
    });
  } catch (const std::exception& e) {
    d.running.store(false);
    std::lock_guard lock(d.m);
    d.last_error = e.what();
    return false;
  }
  return true;
}

void TFFPlayer::Stop(bool Wait) {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.m);
    d.stop = true;
    if (d.audio_device) SDL_PauseAudioDevice(d.audio_device, 1);
  }
  d.abort_io.store(true);
  d.cv.notify_all();
  // A call from one of the player's callbacks runs on the thread itself, which cannot join itself;
  // it only sets the flags then.
  if (Wait && d.thread.joinable() && d.thread.get_id() != std::this_thread::get_id()) d.thread.join();
}

void TFFPlayer::Pause() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.m);
    // A second Pause must not move pause_start, or Resume would shift the clock by too little.
    if (d.paused || d.stop || !d.running.load()) return;
    d.paused = true;
    d.pause_start = Clock::now();
    if (d.audio_device) SDL_PauseAudioDevice(d.audio_device, 1);
  }
  d.cv.notify_all();
  // Called without the lock, since a handler may call the player's methods and the mutex is not
  // recursive.
  if (OnState) OnState(TFFPlayerState::psPause);
}

void TFFPlayer::Resume() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.m);
    if (!d.paused || d.stop || !d.running.load()) return;
    d.paused = false;
    // After a pause of 3 seconds the clock moves 3 seconds on, so a picture that was due in 20
    // milliseconds is still due in 20.
    d.base_time += Clock::now() - d.pause_start;
    if (d.audio_device) SDL_PauseAudioDevice(d.audio_device, 0);
  }
  d.cv.notify_all();
  if (OnState) OnState(TFFPlayerState::psResume);
}

void TFFPlayer::Seek(int64_t TimeUs) {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.m);
    // A later call replaces a target not yet taken up, so quick repeated seeks end in one.
    d.seek_target = std::max<int64_t>(0, TimeUs);
    d.seek_pending = true;
  }
  d.cv.notify_all();
}

bool TFFPlayer::WaitsPaused() const {
  std::lock_guard lock(impl_->m);
  return impl_->waits_paused;
}

bool TFFPlayer::Paused() const {
  std::lock_guard lock(impl_->m);
  return impl_->paused && impl_->running.load() && !impl_->stop;
}

bool TFFPlayer::Running() const { return impl_->running.load(); }

int TFFPlayer::OpenCount() const {
  std::lock_guard lock(impl_->m);
  return impl_->opens;
}

void TFFPlayer::SetMute(bool Mute) { impl_->mute.store(Mute); }
bool TFFPlayer::Mute() const { return impl_->mute.load(); }
void TFFPlayer::SetVolume(int Volume) { impl_->volume.store(std::clamp(Volume, 0, 128)); }
int TFFPlayer::Volume() const { return impl_->volume.load(); }
bool TFFPlayer::AudioOpen() const { return impl_->audio_open.load(); }

std::string TFFPlayer::LastError() const {
  std::lock_guard lock(impl_->m);
  return impl_->last_error;
}

}  // namespace receiver
