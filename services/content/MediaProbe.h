#pragma once
// Small readers for the media a content folder holds: picture headers, MP4 facts and audio clip lengths.

#include <cstdint>
#include <optional>
#include <string>

namespace services {

enum class PictureKind { Unknown, Png, Jpeg };

struct PictureInfo {
  PictureKind kind = PictureKind::Unknown;
  int width = 0;
  int height = 0;
};

// Reads the format and size from the header bytes; kind Unknown when neither PNG nor JPEG.
PictureInfo ProbePicture(const std::string& bytes);

struct VideoInfo {
  bool mp4 = false;
  std::string codec;  // "h264", "mpeg4", or the name of another codec
  double seconds = 0;
};

// Opens the file with the demuxer; nullopt when it cannot be read as a video at all.
std::optional<VideoInfo> ProbeVideo(const std::string& path);

struct ClipInfo {
  bool ok = false;
  std::string error;
  double seconds = 0;
};

// A PCM WAV (8/16-bit, 1-2 channels, 8-48 kHz) or Ogg Vorbis clip, recognised by its magic bytes.
ClipInfo ProbeClip(const std::string& bytes);

bool IsValidUtf8(const std::string& text);

}  // namespace services
