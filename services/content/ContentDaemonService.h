#pragma once
// The content service as one service of the zorvik-services daemon, with its flags, plus the two one-shot
// tools that start no service: "--check-content DIR" and "--list-reports".

#include <memory>
#include <optional>
#include <string>

#include "services/daemon/Service.h"

namespace services {

class ContentService;

class ContentDaemonService final : public Service {
 public:
  ContentDaemonService();
  ~ContentDaemonService() override;
  std::string Name() const override { return "content"; }
  void AddFlags(FlagSet& flags) override;
  bool Start(DaemonContext& context, std::string& error) override;
  void Stop() override;

 private:
  uint16_t port_ = 8765;
  std::string bind_;
  std::string folder_;
  std::string publicUrl_;
  std::string reports_;
  bool hooks_ = false;
  std::string checkContent_;  // handled by RunContentTool before the daemon starts
  bool listReports_ = false;
  std::unique_ptr<ContentService> service_;
};

// Handles "--check-content DIR" and "--list-reports [--reports FILE]" when present: runs the tool and returns
// its exit code. Returns nullopt when neither is given, so the daemon starts as usual.
std::optional<int> RunContentTool(int argc, char** argv);

// The default content folder: the source tree's sample-content/, else ./sample-content.
std::string DefaultContentFolder();
// $XDG_DATA_HOME/zorvik-services/reports.db (XDG_DATA_HOME defaults to ~/.local/share).
std::string DefaultReportsPath();

}  // namespace services
