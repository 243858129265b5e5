/*
 * Turns a zip in memory into templates whose clip lists share checked audio clips, or refuses it
 * as a whole with one reason. LoadFromFile passes a file's bytes to LoadFromMemory, which inflates
 * the entries through ReadArchive, parses bundle.json and resolves each clip path against those
 * entries. The helpers signal a broken rule by throwing Refusal, which LoadFromMemory turns into
 * null and a reason. The component registry is shared by the whole process behind a mutex, and a
 * component must be registered before a bundle naming it is loaded.
 */
#include "media/ResourceBundle.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Log.h"

namespace media {
namespace {

// A function-local static is built on first use, so components can be registered even while other
// files' statics are being initialised.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// Hold RegistryMutex for as long as the returned reference, or an iterator into it, is in use.
std::map<std::string, std::set<std::string>>& Registry() {
  static std::map<std::string, std::set<std::string>> r;
  return r;
}

struct Refusal {
  std::string reason;
};

// Being noreturn, it lets the code after a check rely on that check having passed.
[[noreturn]] void Refuse(std::string reason) { throw Refusal{std::move(reason)}; }

// The empty test must come first, since front() needs a character, as does the back() call in
// LoadFromMemory's final sweep.
void CheckEntryName(const std::string& name) {
  if (name.empty()) Refuse("entry name is empty");
  if (name.size() > 255) Refuse("entry name is longer than 255 bytes");
  if (name.front() == '/') Refuse("entry name is absolute: " + name);
  // A plain substring test, stricter than looking for a parent folder: "a..b.ogg" is refused too.
  if (name.find("..") != std::string::npos) Refuse("entry name holds \"..\": " + name);
  // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and count as control characters.
  for (unsigned char c : name) {
    if (c == '\\' || c == ':') Refuse("entry name holds \"\\\" or \":\": " + name);
    if (c < 0x20 || c == 0x7f) Refuse("entry name holds a control character");
  }
}

// Discarding closes the archive without writing changes and also releases the source it took over.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};


// libzip hands names out as C strings, so a NUL inside a stored name would pass unseen: look at the central
// directory's raw names first. Anything inconsistent here is left for libzip to refuse.
void CheckRawNames(std::span<const std::uint8_t> b) {
  auto le16 = [&](std::size_t at) { return static_cast<std::size_t>(b[at] | b[at + 1] << 8); };
  auto le32 = [&](std::size_t at) {
    return static_cast<std::size_t>(b[at]) | static_cast<std::size_t>(b[at + 1]) << 8 |
           static_cast<std::size_t>(b[at + 2]) << 16 | static_cast<std::size_t>(b[at + 3]) << 24;
  };
  if (b.size() < 22) return;
  // The end record is 22 bytes plus a comment of at most 65535, so it cannot start earlier than
  // this. For 100000 bytes the search stops at 34443.
  const std::size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
  // Walks backwards, testing size - 22 first and `lowest` last. Starting one higher and
  // decrementing inside the condition lets index 0 be tested without the unsigned counter wrapping
  // first.
  for (std::size_t eocd = b.size() - 22 + 1; eocd-- > lowest;) {
    if (le32(eocd) != 0x06054b50u) continue;
    // The end record holds the directory's offset at 16 and its entry count at 10.
    std::size_t pos = le32(eocd + 16);
    const std::size_t count = le16(eocd + 10);
    for (std::size_t i = 0; i < count; ++i) {
      // Testing pos against the size first keeps the unsigned subtraction from wrapping. 46 is the
      // fixed part of a directory header, so the reads below stay in range.
      if (pos > b.size() || b.size() - pos < 46 || le32(pos) != 0x02014b50u) return;
      const std::size_t nameLen = le16(pos + 28), extra = le16(pos + 30), comment = le16(pos + 32);
      if (b.size() - pos - 46 < nameLen) return;
      for (std::size_t k = 0; k < nameLen; ++k)
        if (b[pos + 46 + k] == 0) Refuse("entry name holds a NUL byte");
      // The next header follows the name, extra field and comment: an 11-byte name with neither of
      // the others advances 57.
      pos += 46 + nameLen + extra + comment;
    }
    // Just the first signature met from the end is followed.
    return;
  }
}

// Inflates every entry, counting the bytes actually produced against the caps (never trusting the headers).
std::map<std::string, std::vector<std::uint8_t>> ReadArchive(std::span<const std::uint8_t> bytes,
                                                             const BundleLimits& limits) {
  if (bytes.size() > limits.maxArchiveBytes) Refuse("archive is larger than the cap");
  if (bytes.size() < 22) Refuse("not a readable zip: too short");
  // Must run before libzip, because names read through its C strings end at the first NUL.
  CheckRawNames(bytes);
  zip_error_t err;
  zip_error_init(&err);
  // The 0 means libzip neither copies nor frees the buffer, so `bytes` must stay alive while the
  // archive is open.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) Refuse("cannot read the archive");
  std::unique_ptr<zip_t, ZipCloser> za(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err));
  if (!za) {
    // An archive that opened owns its source; after a failed open it is still ours to free.
    zip_source_free(src);
    // Copied before zip_error_fini, since the text may belong to `err`.
    const std::string why = zip_error_strerror(&err);
    zip_error_fini(&err);
    Refuse("not a readable zip: " + why);
  }
  zip_error_fini(&err);
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0) Refuse("not a readable zip");
  if (static_cast<std::size_t>(count) > limits.maxEntries) Refuse("archive has more entries than the cap");
  std::map<std::string, std::vector<std::uint8_t>> entries;
  std::size_t total = 0;
  std::vector<std::uint8_t> buf(64 * 1024);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      Refuse("not a readable zip: bad directory entry");
    const std::string name = st.name;  // stops at an embedded NUL, so compare lengths below
    CheckEntryName(name);
    // Clips are looked up by name, so a second entry of the same name would make the manifest's
    // paths ambiguous.
    if (entries.count(name)) Refuse("entry name occurs twice: " + name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      Refuse("entry is encrypted: " + name);
    if (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
      Refuse("entry uses a method other than stored or deflate: " + name);
    std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
    if (!f) Refuse("cannot open entry " + name + ": " + zip_strerror(za.get()));
    std::vector<std::uint8_t> data;
    // Both caps are tested after every chunk, so an entry that inflates enormously is stopped at
    // most one 64 KiB buffer past a cap, whatever size its header states.
    for (;;) {
      const zip_int64_t got = zip_fread(f.get(), buf.data(), buf.size());
      if (got < 0) Refuse("entry " + name + " is broken: " + zip_file_strerror(f.get()));
      if (got == 0) break;
      data.insert(data.end(), buf.begin(), buf.begin() + got);
      total += static_cast<std::size_t>(got);
      if (data.size() > limits.maxEntryBytes) Refuse("entry is larger than the cap: " + name);
      if (total > limits.maxTotalBytes) Refuse("entries together are larger than the cap");
    }
    entries.emplace(name, std::move(data));
  }
  return entries;
}

// Parses JSON refusing duplicate keys at any depth (the library would silently keep the last one).
nlohmann::json ParseManifest(const std::vector<std::uint8_t>& bytes) {
  // One set of keys per object still open, innermost last. {"a":{"a":1}} passes because the inner
  // object has its own set, while {"a":1,"a":2} is caught.
  std::vector<std::set<std::string>> keys;
  bool duplicate = false;
  std::string dupName;
  auto cb = [&](int, nlohmann::json::parse_event_t ev, nlohmann::json& parsed) {
    switch (ev) {
      case nlohmann::json::parse_event_t::object_start:
        keys.emplace_back();
        break;
      case nlohmann::json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case nlohmann::json::parse_event_t::key:
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) {
          // Just noted here; the refusal waits until the parse has finished, so broken JSON is
          // reported as such first.
          duplicate = true;
          dupName = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // Returning true keeps the value; false would drop it from the result.
    return true;
  };
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(bytes.begin(), bytes.end(), cb);
  } catch (const nlohmann::json::exception&) {
    Refuse("manifest is not UTF-8 JSON");
  }
  if (duplicate) Refuse("manifest holds a duplicate key: " + dupName);
  return j;
}

}  // namespace

const std::vector<std::shared_ptr<AudioClip>>& BundleTemplate::List(const std::string& listName) const {
  // Static, so the reference returned for an unknown list name stays valid after the call.
  static const std::vector<std::shared_ptr<AudioClip>> empty;
  auto it = clipLists.find(listName);
  return it == clipLists.end() ? empty : it->second;
}

// Registering a component again replaces its earlier lists, and repeated list names collapse into
// one.
void RegisterBundleComponent(const std::string& component, std::vector<std::string> clipListNames) {
  std::lock_guard lock(RegistryMutex());
  Registry()[component] = std::set<std::string>(clipListNames.begin(), clipListNames.end());
}

bool IsBundleComponentRegistered(const std::string& component) {
  std::lock_guard lock(RegistryMutex());
  return Registry().count(component) != 0;
}

// Everything is built in locals and the bundle is returned only after the last check, so a refusal
// part-way leaves nothing behind for the caller.
std::shared_ptr<ResourceBundle> ResourceBundle::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string* error,
                                                               const BundleLimits& limits) {
  try {
    auto entries = ReadArchive(bytes, limits);
    auto manifestIt = entries.find("bundle.json");
    if (manifestIt == entries.end()) Refuse("manifest bundle.json is missing");
    // Tested on the inflated size and before parsing, so the JSON parser does not see an oversized
    // manifest.
    if (manifestIt->second.size() > limits.maxManifestBytes) Refuse("manifest is larger than the cap");
    const nlohmann::json m = ParseManifest(manifestIt->second);
    if (!m.is_object()) Refuse("manifest is not an object");
    // contains() has to come first: operator[] on a const JSON object requires the key to exist.
    if (!m.contains("format") || m["format"] != "zorvik-bundle") Refuse("manifest format is not \"zorvik-bundle\"");
    // A version written as 1.0 is refused, because it parses as a floating-point number.
    if (!m.contains("version") || !m["version"].is_number_integer() || m["version"].get<std::int64_t>() != 1)
      Refuse("manifest version is not 1");
    if (!m.contains("templates") || !m["templates"].is_array()) Refuse("manifest templates is not an array");

    auto bundle = std::make_shared<ResourceBundle>();
    std::map<std::string, std::shared_ptr<AudioClip>> decoded;  // one clip object per path, shared by lists
    // Seeded with the manifest so the sweep at the end does not report it as unused.
    std::set<std::string> used{"bundle.json"};
    // Counts across all templates and lists of the bundle, not per list.
    std::size_t references = 0;
    std::set<std::string> names;
    for (const auto& t : m["templates"]) {
      if (!t.is_object()) Refuse("a template is not an object");
      if (!t.contains("name") || !t["name"].is_string() || t["name"].get<std::string>().empty())
        Refuse("a template name is empty");
      BundleTemplate tmpl;
      tmpl.name = t["name"].get<std::string>();
      if (!names.insert(tmpl.name).second) Refuse("template name occurs twice: " + tmpl.name);
      if (!t.contains("component") || !t["component"].is_string()) Refuse("template " + tmpl.name + " has no component");
      tmpl.component = t["component"].get<std::string>();
      // Copied so the lock is released before any clip is checked; later registry changes do not
      // affect this template.
      std::set<std::string> allowed;
      {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(tmpl.component);
        if (it == Registry().end()) Refuse("unknown component: " + tmpl.component);
        allowed = it->second;
      }
      // operator[] creates an empty list for each registered name, so lists the manifest omits
      // still exist in the template.
      for (const auto& listName : allowed) tmpl.clipLists[listName];
      if (t.contains("clipLists")) {
        const auto& lists = t["clipLists"];
        if (!lists.is_object()) Refuse("clipLists of " + tmpl.name + " is not an object");
        for (const auto& [listName, entriesJson] : lists.items()) {
          if (!allowed.count(listName)) Refuse("unknown clip list: " + listName);
          if (!entriesJson.is_array()) Refuse("clip list " + listName + " is not an array");
          auto& out = tmpl.clipLists[listName];
          for (const auto& e : entriesJson) {
            // Nulls and repeated paths count as well: with the default cap of 256, the 257th
            // reference is refused.
            if (++references > limits.maxClipReferences) Refuse("more clip references than the cap");
            if (e.is_null()) {
              // Keeps the slot, so positions match the manifest: ["a.ogg", null, "b.ogg"] gives
              // three elements with b at index 2.
              out.push_back(nullptr);
              continue;
            }
            if (!e.is_string()) Refuse("clip list " + listName + " holds an entry that is neither a path nor null");
            const std::string path = e.get<std::string>();
            // A path used before, even by another template, yields the same clip object and skips
            // the checks it already passed.
            auto cached = decoded.find(path);
            if (cached != decoded.end()) {
              out.push_back(cached->second);
              continue;
            }
            // The path must equal an entry name exactly, including case; the lookup is in the
            // inflated entries, not on disk.
            auto data = entries.find(path);
            if (data == entries.end()) Refuse("clip missing from the archive: " + path);
            std::string why;
            // The clip gets its own copy of the bytes, as `entries` is still needed below.
            // "Voices/hi.ogg" is named "hi".
            auto clip = AudioClip::FromBytes(data->second, std::filesystem::path(path).stem().string(), &why);
            if (!clip) Refuse("clip " + path + " does not decode: " + why);
            if (clip->length() > limits.maxClipSeconds) Refuse("clip " + path + " is longer than the cap");
            // Cached only after the decode and length checks, so whatever `decoded` holds has
            // passed them.
            decoded.emplace(path, clip);
            used.insert(path);
            out.push_back(std::move(clip));
          }
        }
      }
      bundle->templates_.push_back(std::move(tmpl));
    }
    // Names ending in a slash are folder entries and are not reported.
    for (const auto& [name, data] : entries)
      if (!used.count(name) && name.back() != '/') bundle->warnings_.push_back("entry no clip list names: " + name);
    return bundle;
  } catch (const Refusal& r) {
    if (error) *error = r.reason;
    return nullptr;
  }
}

// The pointer refers into this bundle's own storage, so the caller must keep the bundle alive
// while using it.
const BundleTemplate* ResourceBundle::FindTemplate(const std::string& name) const {
  for (const auto& t : templates_)
    if (t.name == name) return &t;
  return nullptr;
}

// shared_from_this needs the bundle to be owned by a shared_ptr, as those from the loaders are. A
// name that is not found still gives a request, with a null asset.
std::shared_ptr<BundleTemplateRequest> ResourceBundle::LoadTemplateAsync(const std::string& name) const {
  auto r = std::make_shared<BundleTemplateRequest>();
  r->bundle = shared_from_this();
  r->asset = FindTemplate(name);
  return r;
}

std::shared_ptr<ResourceBundle> ResourceBundle::LoadFromFile(const std::string& path, std::string* error,
                                                             const BundleLimits& limits) {
  // Collected locally so the log line has its reason even when the caller passes no error string.
  std::string why;
  std::shared_ptr<ResourceBundle> bundle;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    why = "cannot open " + path;
  } else if (size > limits.maxArchiveBytes) {
    why = "archive is larger than the cap";
  } else {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Asks for exactly the size measured above, so a file that shrank meanwhile is refused. An
    // empty file gets past this read and is refused by ReadArchive as too short.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
      why = "cannot read " + path;
    else
      bundle = LoadFromMemory(bytes, &why, limits);
  }
  // Every failure above ends here, so each refusal is logged once, whichever step caused it.
  if (!bundle) {
    engine::Log::Error("Resource bundle " + path + " refused: " + why);
    if (error) *error = why;
  }
  return bundle;
}

}  // namespace media
