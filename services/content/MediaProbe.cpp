/*
 * Answers three separate questions about media, with no state shared between them: the kind and
 * pixel size of a picture from its raw bytes, the container, codec and length of a video through
 * libavformat, and whether a text is strict UTF-8. The picture and text checks work on the given
 * string in memory, while the video check opens the file itself. Input that cannot be read shows
 * in the return value rather than as an exception.
 */
#include "services/content/MediaProbe.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace services {

namespace {

uint32_t Be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint16_t Be16(const std::string& b, size_t at) { return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1])); }

}  // namespace

PictureInfo ProbePicture(const std::string& b) {
  PictureInfo info;
  // 24 bytes cover the signature, the IHDR tag at 12, the width at 16 to 19 and the height at 20
  // to 23.
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0 && b.compare(12, 4, "IHDR") == 0) {
    info.kind = PictureKind::Png;
    info.width = static_cast<int>(Be32(b, 16));
    info.height = static_cast<int>(Be32(b, 20));
    return info;
  }
  if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
    // Walk the segments to the first start-of-frame marker.
    size_t at = 2;
    // The furthest byte read in a pass is at + 8, the low half of the width.
    while (at + 9 < b.size()) {
      if (uint8_t(b[at]) != 0xFF) return info;
      const uint8_t marker = uint8_t(b[at + 1]);
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      const uint16_t len = Be16(b, at + 2);
      const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        info.kind = PictureKind::Jpeg;
        info.height = Be16(b, at + 5);
        info.width = Be16(b, at + 7);
        return info;
      }
      // The length counts its own two bytes but not the marker: a segment at 2 with length 16 puts
      // the next one at 2 + 2 + 16 = 20.
      at += 2 + len;
    }
  }
  return info;
}

std::optional<VideoInfo> ProbeVideo(const std::string& path) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) != 0) return std::nullopt;
  std::optional<VideoInfo> out;
  if (avformat_find_stream_info(ctx, nullptr) >= 0) {
    VideoInfo v;
    // The demuxer name can be a comma-separated list of formats, hence the substring search.
    v.mp4 = std::strstr(ctx->iformat->name, "mp4") != nullptr;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVCodecParameters* par = ctx->streams[i]->codecpar;
      if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      v.codec = par->codec_id == AV_CODEC_ID_H264   ? "h264"
                : par->codec_id == AV_CODEC_ID_MPEG4 ? "mpeg4"
                                                     : avcodec_get_name(par->codec_id);
      break;
    }
    if (ctx->duration != AV_NOPTS_VALUE) v.seconds = double(ctx->duration) / AV_TIME_BASE;
    // A readable file without a video stream leaves the codec empty and gives nullopt.
    if (!v.codec.empty()) out = v;
  }
  avformat_close_input(&ctx);
  return out;
}

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    // n counts the continuation bytes, and cp starts with the payload bits of the lead byte. C3 A9
    // gives n = 1 and cp = 3, then 3 << 6 | 0x29 = 0xE9.
    if ((c >> 5) == 0x6) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c >> 4) == 0xE) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c >> 3) == 0x1E) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const uint8_t cc = uint8_t(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace services
