#include "TracemarkCore/bridge/BridgeConfig.h"

#include <algorithm>
#include <utility>

#include "TracemarkCore/platform/JsonEnum.h"
#include "TracemarkCore/platform/OptionalText.h"

namespace tracemark::Bridge {
namespace {

constexpr Json::EnumCase<Answer> kAnswers[] = {
    {Answer::allowed, "allowed"}, {Answer::notNow, "notNow"}, {Answer::asked, "asked"}};

constexpr Json::EnumCase<Folder::Kind> kKinds[] = {{Folder::Kind::project, "project"},
                                                   {Folder::Kind::all, "all"},
                                                   {Folder::Kind::notNow, "notNow"}};

template <class Map>
bool sameMaps(const Map& a, const Map& b) {
  if (a.size() != b.size()) return false;
  // Both iterate in the same canonical key order.
  return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
    return Text::canonicallyEqual(x.first, y.first) && x.second == y.second;
  });
}

// Reads `key` when present and not null; leaves `out` at its empty value
// otherwise.
template <class T>
void readUnlessNull(Json::ObjectReader& in, std::string_view key, T& out) {
  if (!in.has(key)) return;
  in.required(key, out);
}

}  // namespace

bool operator==(const Folder& a, const Folder& b) {
  return a.kind == b.kind && Text::canonicallyEqualOptional(a.project, b.project) && a.at == b.at;
}

std::string Ask::key(const Ask& ask) { return ask.coder + '\x1F' + ask.folder; }

bool operator==(const Ask& a, const Ask& b) {
  return Text::canonicallyEqual(a.coder, b.coder) && Text::canonicallyEqual(a.folder, b.folder) &&
         a.at == b.at;
}

bool operator==(const Config& a, const Config& b) {
  return a.read == b.read && sameMaps(a.coders, b.coders) && sameMaps(a.folders, b.folders) &&
         a.asks == b.asks;
}

Config Config::empty() { return Config{}; }

std::optional<std::string> Config::encoded(const Config& config) {
  Json::EncodeOptions options;
  options.pretty = true;
  options.sortedKeys = true;
  options.escapeSlashes = true;
  options.dates = Json::DateStrategy::iso8601;
  return Json::encode(config, options).optional();
}

Config Config::decoded(std::optional<std::string_view> data) {
  if (!data) return empty();
  Json::DecodeOptions options;
  options.dates = Json::DateStrategy::iso8601;
  if (std::optional<Config> config = Json::decode<Config>(*data, options).optional()) {
    return *config;
  }
  Config unread;
  unread.read = false;
  return unread;
}

Outcome<Config> Config::decodeLeniently(const Json::Tree& value,
                                       const Json::DecodeOptions& options) {
  Json::ObjectReader in(value, options);
  Config config;
  readUnlessNull(in, "read", config.read);
  readUnlessNull(in, "coders", config.coders);
  readUnlessNull(in, "folders", config.folders);
  readUnlessNull(in, "asks", config.asks);
  return in.finish(std::move(config));
}

std::vector<std::string> Config::askedCoders(const Config& config) {
  std::vector<std::pair<std::string, Date>> asked;
  for (const auto& [name, coder] : config.coders) {
    if (coder.answer == Answer::asked) asked.emplace_back(name, coder.at);
  }
  std::stable_sort(asked.begin(), asked.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<std::string> names;
  for (auto& entry : asked) names.push_back(std::move(entry.first));
  return names;
}

}  // namespace tracemark::Bridge

namespace tracemark::Json {

Tree Codec<Bridge::Answer>::encode(Bridge::Answer answer, const EncodeOptions&) {
  return std::string(enumName(answer, Bridge::kAnswers));
}

Outcome<Bridge::Answer> Codec<Bridge::Answer>::decode(const Tree& value, const DecodeOptions&) {
  return decodeEnum(value, Bridge::kAnswers);
}

Tree Codec<Bridge::Folder::Kind>::encode(Bridge::Folder::Kind kind, const EncodeOptions&) {
  return std::string(enumName(kind, Bridge::kKinds));
}

Outcome<Bridge::Folder::Kind> Codec<Bridge::Folder::Kind>::decode(const Tree& value,
                                                                 const DecodeOptions&) {
  return decodeEnum(value, Bridge::kKinds);
}

Tree Codec<Bridge::Folder>::encode(const Bridge::Folder& folder, const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("kind", folder.kind);
  out.optional("project", folder.project);
  out.required("at", folder.at);
  return out.take();
}

Outcome<Bridge::Folder> Codec<Bridge::Folder>::decode(const Tree& value,
                                                     const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::Folder folder;
  in.required("kind", folder.kind);
  in.optional("project", folder.project);
  in.required("at", folder.at);
  return in.finish(std::move(folder));
}

Tree Codec<Bridge::Ask>::encode(const Bridge::Ask& ask, const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("coder", ask.coder);
  out.required("folder", ask.folder);
  out.required("at", ask.at);
  return out.take();
}

Outcome<Bridge::Ask> Codec<Bridge::Ask>::decode(const Tree& value, const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::Ask ask;
  in.required("coder", ask.coder);
  in.required("folder", ask.folder);
  in.required("at", ask.at);
  return in.finish(std::move(ask));
}

Tree Codec<Bridge::Config::Coder>::encode(const Bridge::Config::Coder& coder,
                                          const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("answer", coder.answer);
  out.required("at", coder.at);
  return out.take();
}

Outcome<Bridge::Config::Coder> Codec<Bridge::Config::Coder>::decode(const Tree& value,
                                                                   const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::Config::Coder coder;
  in.required("answer", coder.answer);
  in.required("at", coder.at);
  return in.finish(std::move(coder));
}

Tree Codec<Bridge::Config>::encode(const Bridge::Config& config, const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("read", config.read);
  out.required("coders", config.coders);
  out.required("folders", config.folders);
  out.required("asks", config.asks);
  return out.take();
}

}  // namespace tracemark::Json
