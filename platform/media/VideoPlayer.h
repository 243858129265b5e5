#pragma once
// Video playback on the game clock: FFmpeg decodes a file or an http(s) address into a texture (show it with
// a RawImage). Frames advance with scaled game time in Update; a missing or broken source is reported
// (logged, error()) and leaves the player closed, never stops the game.
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "media/Texture.h"

namespace media {

class VideoDecoder;

class VideoPlayer : public engine::Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  // Opens `source`: an absolute path, a path relative to the persistent data folder, or an http(s)/file
  // address. With `autoPlay` playback starts at once. False (and error()) when it cannot be opened.
  bool Open(const std::string& source, bool autoPlay = true);
  void Close();

  // The source set in the scene: the first Play() of a closed player opens it (and loads the decoder only then).
  std::string url;

  void Play();   // from the start again once it has finished
  void Pause();
  void Rewind(); // back to the first frame, paused

  void SetMute(bool mute);
  bool mute() const { return mute_; }
  bool isLooping = false;

  bool isOpen() const;
  bool isPlaying() const { return playing_; }
  bool hasFinished() const { return finished_; }
  // Seconds of video shown so far and the whole length (0 when unknown).
  double time() const { return clock_; }
  double length() const;
  int width() const;
  int height() const;
  bool hasAudio() const;
  const std::string& source() const { return source_; }
  const std::string& error() const { return error_; }

  // The frame being shown; the same object for the player's life, resized by the first frame.
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }

  // Raised once when a non-looping video reaches its end.
  std::function<void(VideoPlayer&)> onFinished;
  // Raised when a source cannot be opened or breaks while playing, with the reason.
  std::function<void(VideoPlayer&, const std::string&)> onError;

  void Update() override;
  void OnDisable() override;  // a hidden player stands still and is not heard
  void OnDestroy() override;

 private:
  void Fail(const std::string& why);
  std::unique_ptr<VideoDecoder> decoder_;
  std::shared_ptr<Texture2D> texture_;
  std::string source_, error_;
  double clock_ = 0;
  bool playing_ = false;
  bool finished_ = false;
  bool mute_ = false;
};

}  // namespace media
