#pragma once
// Small readers for the media a content folder holds: picture headers and MP4 facts.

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

bool IsValidUtf8(const std::string& text);

}  // namespace services
