#include "content/BundleCheck.h"

#include <array>
#include <set>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "content/JsonShape.h"
#include "content/MediaProbe.h"

namespace services {

namespace {

constexpr uint64_t kMaxArchive = 16u << 20;
constexpr int64_t kMaxEntries = 256;
constexpr uint64_t kMaxEntry = 8u << 20;
constexpr uint64_t kMaxTotal = 32u << 20;
constexpr uint64_t kMaxManifest = 64u << 10;
constexpr double kMaxClipSeconds = 30.0;
constexpr size_t kMaxClipRefs = 256;

const std::array<const char*, 7> kListNames = {
    "correctAnswerVoices", "wrongAnswerVoices", "scorredPerfectVoices", "scorredOkayVoices",
    "scorredBadlyVoices", "correctAnswerAfterSeveralWrongVoices", "startGameVoices"};

struct Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip) zip_discard(zip);
  }
};

bool BadName(const std::string& n) {
  if (n.empty() || n[0] == '/' || n.size() > 255 || n.find("..") != std::string::npos) return true;
  for (unsigned char c : n) {
    if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return true;
  }
  return false;
}

BundleCheck Refuse(BundleCheck r, std::string why) {
  r.ok = false;
  r.refusal = std::move(why);
  r.lists.clear();
  return r;
}

}  // namespace

BundleCheck CheckBundle(const std::string& bytes) {
  BundleCheck r;
  if (bytes.size() > kMaxArchive) return Refuse(r, "archive is larger than 16 MiB");
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!src) return Refuse(r, "not a readable zip");
  Archive a;
  a.zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!a.zip) {
    zip_source_free(src);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Refuse(r, "not a readable zip: " + why);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(a.zip, 0);
  if (count > kMaxEntries) return Refuse(r, "more than 256 entries");
  std::map<std::string, std::string> entries;  // name -> inflated bytes
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(a.zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || !st.name) {
      return Refuse(r, "not a readable zip: bad central directory");
    }
    const std::string name = st.name;
    if (BadName(name)) return Refuse(r, "bad entry name \"" + name + "\"");
    if (entries.count(name)) return Refuse(r, "entry \"" + name + "\" occurs twice");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      return Refuse(r, "entry \"" + name + "\" is encrypted");
    }
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
      return Refuse(r, "entry \"" + name + "\" uses a method other than stored or deflate");
    }
    zip_file_t* f = zip_fopen_index(a.zip, static_cast<zip_uint64_t>(i), 0);
    if (!f) return Refuse(r, "not a readable zip: entry \"" + name + "\" cannot be opened");
    std::string data;
    char buf[16384];
    bool failed = false;
    // Caps count the bytes actually inflated, never the sizes the headers claim.
    for (;;) {
      const zip_int64_t n = zip_fread(f, buf, sizeof buf);
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      data.append(buf, static_cast<size_t>(n));
      total += static_cast<uint64_t>(n);
      if (data.size() > kMaxEntry) {
        zip_fclose(f);
        return Refuse(r, "entry \"" + name + "\" inflates past 8 MiB");
      }
      if (total > kMaxTotal) {
        zip_fclose(f);
        return Refuse(r, "entries inflate past 32 MiB");
      }
    }
    zip_fclose(f);
    if (failed) return Refuse(r, "not a readable zip: entry \"" + name + "\" is damaged (CRC or data)");
    entries.emplace(name, std::move(data));
  }

  const auto manifest = entries.find("bundle.json");
  if (manifest == entries.end()) return Refuse(r, "bundle.json is missing");
  if (manifest->second.size() > kMaxManifest) return Refuse(r, "bundle.json is larger than 64 KiB");
  const JsonShape shape = InspectJson(manifest->second, 64);
  if (!shape.valid) return Refuse(r, "bundle.json is not UTF-8 JSON");
  if (shape.duplicateKeys) return Refuse(r, "bundle.json holds duplicate keys");
  const auto m = nlohmann::json::parse(manifest->second);
  if (!m.is_object()) return Refuse(r, "bundle.json is not an object");
  if (!m.contains("format") || m["format"] != "zorvik-bundle") return Refuse(r, "format is not \"zorvik-bundle\"");
  if (!m.contains("version") || !m["version"].is_number_integer() || m["version"] != 1) {
    return Refuse(r, "version is not 1");
  }
  if (!m.contains("templates") || !m["templates"].is_array()) return Refuse(r, "templates is not an array");

  std::set<std::string> templateNames, used;
  size_t refs = 0;
  for (const auto& t : m["templates"]) {
    if (!t.is_object() || !t.contains("name") || !t["name"].is_string() || t["name"].get<std::string>().empty()) {
      return Refuse(r, "a template has no name");
    }
    const std::string tname = t["name"];
    if (!templateNames.insert(tname).second) return Refuse(r, "template \"" + tname + "\" occurs twice");
    if (!t.contains("component") || t["component"] != "VoicesHolder") {
      return Refuse(r, "template \"" + tname + "\" has an unknown component");
    }
    if (!t.contains("clipLists")) continue;
    if (!t["clipLists"].is_object()) return Refuse(r, "clipLists of \"" + tname + "\" is not an object");
    for (const auto& [list, entriesOfList] : t["clipLists"].items()) {
      if (std::find(kListNames.begin(), kListNames.end(), list) == kListNames.end()) {
        return Refuse(r, "unknown clip list \"" + list + "\"");
      }
      if (!entriesOfList.is_array()) return Refuse(r, "clip list \"" + list + "\" is not an array");
      std::vector<double> lengths;
      for (const auto& e : entriesOfList) {
        if (++refs > kMaxClipRefs) return Refuse(r, "more than 256 clip references");
        if (e.is_null()) {
          lengths.push_back(0);
          continue;
        }
        if (!e.is_string()) return Refuse(r, "an entry of \"" + list + "\" is neither a path nor null");
        const std::string path = e;
        const auto clip = entries.find(path);
        if (clip == entries.end()) return Refuse(r, "clip \"" + path + "\" is missing from the archive");
        const ClipInfo info = ProbeClip(clip->second);
        if (!info.ok) return Refuse(r, "clip \"" + path + "\": " + info.error);
        if (info.seconds > kMaxClipSeconds) return Refuse(r, "clip \"" + path + "\" is longer than 30 s");
        used.insert(path);
        lengths.push_back(info.seconds);
      }
      if (tname == "VoicesHolder") r.lists[list] = lengths;
    }
  }
  if (!templateNames.count("VoicesHolder")) return Refuse(r, "no \"VoicesHolder\" template");
  for (const auto& [name, data] : entries) {
    if (name != "bundle.json" && !used.count(name) && name.back() != '/') {
      r.warnings.push_back("entry \"" + name + "\" is named by no clip list");
    }
  }
  r.ok = true;
  return r;
}

}  // namespace services
