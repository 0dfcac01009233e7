/*
 * Generates short clips with the libav encoders and muxes them into an MP4 file or a TS byte
 * string. Both makers open an output and pass it to EncodeInto, which adds the streams, writes the
 * header, feeds generated frames in time order, flushes the encoders and writes the trailer.
 * Positions count in frames for video and in samples for sound, both starting from FirstFrame. The
 * remaining helpers prepare a test's surroundings: a temporary folder, environment variables and a
 * thread count.
 */
#include "receiver/video_player/testing/test_clips.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace video_player_testing {

namespace {

constexpr int kFps = 25;
constexpr int kSampleRate = 48000;

// Stream belongs to the format context and is not freed here, while the encoder context is.
// NextPts counts in the encoder's time base.
struct TOutStream {
  AVStream* Stream = nullptr;
  AVCodecContext* Codec = nullptr;
  int64_t NextPts = 0;
  ~TOutStream() { avcodec_free_context(&Codec); }
};

// The result is false in both cases, so callers can return it directly or end an || chain with it.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool AddStream(AVFormatContext* oc, AVCodecID id, bool video, const TClipSpec& spec, TOutStream& out,
               std::string* error) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return Fail(error, std::string("no encoder ") + avcodec_get_name(id));
  out.Stream = avformat_new_stream(oc, nullptr);
  out.Codec = avcodec_alloc_context3(codec);
  if (!out.Stream || !out.Codec) return Fail(error, "out of memory");
  AVCodecContext* c = out.Codec;
  if (video) {
    c->width = spec.Width;
    c->height = spec.Height;
    c->time_base = AVRational{1, kFps};
    c->framerate = AVRational{kFps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 12;
    c->bit_rate = 400000;
    c->max_b_frames = 0;
    out.NextPts = spec.FirstFrame;
  } else {
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->sample_rate = kSampleRate;
    c->bit_rate = 128000;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->time_base = AVRational{1, kSampleRate};
    // The instant of the first video frame, in samples: frame 50 gives 50 × 48000 / 25 = 96000.
    out.NextPts = static_cast<int64_t>(spec.FirstFrame) * kSampleRate / kFps;
  }
  c->thread_count = 1;
  // Formats such as MP4 keep the codec headers in the file header; the encoder must know this
  // before it is opened.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return Fail(error, std::string("cannot open ") + codec->name);
  // Only a hint: avformat_write_header may pick another time base, which is why WritePackets
  // rescales.
  out.Stream->time_base = c->time_base;
  return avcodec_parameters_from_context(out.Stream->codecpar, c) >= 0 || Fail(error, "parameters");
}

// Sends one frame and writes out the packets that are ready. A null frame starts the flush, which
// ends with AVERROR_EOF; EAGAIN only means that the encoder wants more input.
bool WritePackets(AVFormatContext* oc, TOutStream& s, const AVFrame* frame) {
  if (avcodec_send_frame(s.Codec, frame) < 0) return false;
  AVPacket* pkt = av_packet_alloc();
  bool ok = true;
  for (;;) {
    const int rc = avcodec_receive_packet(s.Codec, pkt);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
    if (rc < 0) {
      ok = false;
      break;
    }
    av_packet_rescale_ts(pkt, s.Codec->time_base, s.Stream->time_base);
    pkt->stream_index = s.Stream->index;
    if (av_interleaved_write_frame(oc, pkt) < 0) {
      ok = false;
      break;
    }
  }
  av_packet_free(&pkt);
  return ok;
}

bool VideoFrame(TOutStream& s, int index, AVFrame* f) {
  f->format = AV_PIX_FMT_YUV420P;
  f->width = s.Codec->width;
  f->height = s.Codec->height;
  if (av_frame_get_buffer(f, 0) < 0 || av_frame_make_writable(f) < 0) return false;
  for (int y = 0; y < f->height; ++y) {
    // Rows are addressed by linesize, which may exceed the width through alignment. The cast
    // wraps: x 100, y 100, index 50 gives 350, stored as 94.
    for (int x = 0; x < f->width; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(x + y + index * 3);
  }
  for (int y = 0; y < f->height / 2; ++y) {
    for (int x = 0; x < f->width / 2; ++x) {
      f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(128 + y + index * 2);
      f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(64 + x + index * 5);
    }
  }
  f->pts = s.NextPts++;
  return true;
}

bool AudioFrame(TOutStream& s, AVFrame* f) {
  const int samples = s.Codec->frame_size > 0 ? s.Codec->frame_size : 1152;
  f->format = s.Codec->sample_fmt;
  f->sample_rate = s.Codec->sample_rate;
  av_channel_layout_copy(&f->ch_layout, &s.Codec->ch_layout);
  f->nb_samples = samples;
  if (av_frame_get_buffer(f, 0) < 0 || av_frame_make_writable(f) < 0) return false;
  const bool planar = av_sample_fmt_is_planar(s.Codec->sample_fmt);
  for (int i = 0; i < samples; ++i) {
    // The phase follows the absolute sample position, so the 440 Hz tone runs on from one frame to
    // the next without a jump.
    const double v = std::sin(2 * M_PI * 440.0 * static_cast<double>(s.NextPts + i) / kSampleRate) * 0.3;
    for (int ch = 0; ch < 2; ++ch) {
      if (s.Codec->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        reinterpret_cast<float*>(f->data[ch])[i] = static_cast<float>(v);
      } else if (s.Codec->sample_fmt == AV_SAMPLE_FMT_S16 && !planar) {
        // Interleaved stereo holds both channels in data[0], left and right in turn; the planar
        // formats use one plane per channel.
        reinterpret_cast<int16_t*>(f->data[0])[i * 2 + ch] = static_cast<int16_t>(v * 32767);
      } else if (s.Codec->sample_fmt == AV_SAMPLE_FMT_S16P) {
        reinterpret_cast<int16_t*>(f->data[ch])[i] = static_cast<int16_t>(v * 32767);
      }
    }
  }
  f->pts = s.NextPts;
  s.NextPts += samples;
  return true;
}

// Encodes the clip into oc (its pb open); writes header and trailer.
bool EncodeInto(AVFormatContext* oc, AVCodecID videoId, AVCodecID audioId, const TClipSpec& spec, std::string* error) {
  TOutStream video, audio;
  if (!AddStream(oc, videoId, true, spec, video, error)) return false;
  if (spec.Sound && !AddStream(oc, audioId, false, spec, audio, error)) return false;
  if (avformat_write_header(oc, nullptr) < 0) return Fail(error, "header");
  const int64_t lastVideo = spec.FirstFrame + spec.Frames;
  // Sound is made in whole encoder frames, so it may run past this end: 96000 samples at 1152 each
  // take 84 frames, or 96768 samples.
  const int64_t lastAudio = lastVideo * kSampleRate / kFps;
  AVFrame* frame = av_frame_alloc();
  bool ok = true;
  for (;;) {
    const bool videoLeft = video.NextPts < lastVideo;
    const bool audioLeft = spec.Sound && audio.NextPts < lastAudio;
    if (!videoLeft && !audioLeft) break;
    // The stream that is behind goes first, and a tie goes to video: frame 25 and sample 48000
    // both stand at one second, so the picture is taken.
    const bool takeVideo = videoLeft && (!audioLeft || av_compare_ts(video.NextPts, video.Codec->time_base,
                                                                     audio.NextPts, audio.Codec->time_base) <= 0);
    // Releases the previous buffers; av_frame_get_buffer would leak them if the frame still held
    // any.
    av_frame_unref(frame);
    if (takeVideo) {
      ok = VideoFrame(video, static_cast<int>(video.NextPts), frame) && WritePackets(oc, video, frame);
    } else {
      ok = AudioFrame(audio, frame) && WritePackets(oc, audio, frame);
    }
    if (!ok) break;
  }
  av_frame_free(&frame);
  if (!ok) return Fail(error, "encoding");
  // Encoders may hold back packets, so both are drained before the trailer is written.
  WritePackets(oc, video, nullptr);
  if (spec.Sound) WritePackets(oc, audio, nullptr);
  return av_write_trailer(oc) >= 0 || Fail(error, "trailer");
}

}  // namespace

bool MakeMp4Clip(const std::string& file, const TClipSpec& spec, std::string* error) {
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "mp4", file.c_str()) < 0 || !oc) return Fail(error, "mp4 muxer");
  bool ok = avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 || Fail(error, "cannot write " + file);
  if (ok) ok = EncodeInto(oc, AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, spec, error);
  avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

std::string MakeTsSegment(const TClipSpec& spec, std::string* error) {
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "mpegts", nullptr) < 0 || !oc) {
    Fail(error, "mpegts muxer");
    return {};
  }
  std::string bytes;
  if (avio_open_dyn_buf(&oc->pb) >= 0) {
    const bool ok = EncodeInto(oc, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, spec, error);
    uint8_t* buffer = nullptr;
    // Closing also frees the I/O context and hands over the buffer, so it runs after a failed
    // encoding too; pb is cleared because it would dangle.
    const int size = avio_close_dyn_buf(oc->pb, &buffer);
    oc->pb = nullptr;
    if (ok && size > 0) bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    av_free(buffer);
  }
  avformat_free_context(oc);
  return bytes;
}

TClipFolder::TClipFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_player_XXXXXX").string();
  // mkdtemp fills in the pattern in place. If it fails, FPath stays empty and the destructor
  // removes nothing.
  if (::mkdtemp(pattern.data())) FPath = pattern;
}

TClipFolder::~TClipFolder() {
  std::error_code ignored;
  if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
}

TScopedRuntimeDir::TScopedRuntimeDir(const std::string& Folder) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Remembers unset apart from empty, so that the destructor can restore either state.
  FHad = old != nullptr;
  FSaved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
}

TScopedRuntimeDir::~TScopedRuntimeDir() {
  if (FHad) {
    setenv("XDG_RUNTIME_DIR", FSaved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

int ThreadCount() {
  int n = 0;
  std::error_code ignored;
  // Linux lists one entry per thread here. If the folder cannot be read, the iterator equals the
  // end and the count is 0.
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ignored);
       it != std::filesystem::directory_iterator(); it.increment(ignored)) {
    ++n;
  }
  return n;
}

void UseDummyAudio() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

}  // namespace video_player_testing
