/*
 * Stores and restores the user's decisions about coders and folders, and lists the coders still to
 * be answered. Writing and reading go through the Json codecs, with date settings that must stay
 * matched on both sides. Reading folds every failure into an ordinary Config, so callers tell a
 * damaged store from an absent one by the read flag alone.
 */
#include "TracemarkCore/bridge/BridgeConfig.h"

#include <algorithm>
#include <utility>

namespace tracemark::Bridge {

std::string_view rawText(Answer answer) {
  return Json::enumName(answer, Json::Codec<Answer>::cases);
}

std::string_view Folder::kindName(Kind kind) {
  return Json::enumName(kind, Json::Codec<Kind>::cases);
}

bool operator==(const Folder& a, const Folder& b) { return Json::fieldsEqual(a, b); }

std::string Ask::key(const Ask& ask) { return ask.coder + '\x1F' + ask.folder; }

bool operator==(const Ask& a, const Ask& b) { return Json::fieldsEqual(a, b); }

bool operator==(const Config& a, const Config& b) { return Json::fieldsEqual(a, b); }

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
  // Starts from a fresh value so nothing from a partly readable file survives, not even answers
  // that were themselves well formed.
  Config unread;
  unread.read = false;
  return unread;
}

Outcome<Config> Config::decodeLeniently(Json::View value, const Json::DecodeOptions& options) {
  return Json::decodeRecord<Config>(value, options);
}

std::vector<std::string> Config::askedCoders(const Config& config) {
  std::vector<std::pair<std::string, Date>> asked;
  for (const auto& [name, coder] : config.coders) {
    if (coder.answer == Answer::asked) asked.emplace_back(name, coder.at);
  }
  // The pairs arrive in the map's key order, and a stable sort keeps that order for equal dates: a
  // at 20, b at 10 and c at 10 come out as b, c, a.
  std::stable_sort(asked.begin(), asked.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<std::string> names;
  for (auto& entry : asked) names.push_back(std::move(entry.first));
  return names;
}

}  // namespace tracemark::Bridge
