// Documents nested as deep as the JSON reader accepts, and every public call
// that recurses through one, each with a check that it answered as only a
// walk to the innermost level can. The calls are listed here, not in the
// stack test, so that a program that measures how much stack each one takes
// runs exactly the calls the test holds to its budget.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "TracemarkCore/diagnostics/CrashLog.h"
#include "TracemarkCore/document/JSONValue.h"
#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/state/StateFile.h"
#include "TracemarkCore/state/StateMerge.h"
#include "TracemarkCore/sync/SharedEntryRules.h"
#include "tests/state/StateFileTestSupport.h"

namespace tracemark::testing::DeepDocuments {

// The containers of a document, outermost first. Each holds three small
// leaves besides the container of the next level; the innermost holds only
// its leaves.
enum class Shape {
  objects,     // {"a":1,"b":"b1","c":true,"next":{...}}
  arrays,      // [1,"b1",true,[...]]
  identified,  // [{"a":..,"b":..,"c":..,"id":"k2","next":[...]},{"id":"s1","v":1}]: half
               // the levels arrays of objects with "id" texts, the innermost an object
  decomposed,  // as `objects`, every key spelled with "e" and U+0301, not in NFC
};

inline constexpr Shape kShapes[] = {Shape::objects, Shape::arrays, Shape::identified,
                                    Shape::decomposed};

// The depths that take the deepest path through each reader. simdjson counts
// the document around the outermost container as a level of its own, so the
// deepest text it reads is one level under the cap; text at the cap itself
// goes to the strict reader, whose recursion is another.
inline constexpr int kLevels[] = {Json::maxDepth - 1, Json::maxDepth};

// Whether the outermost of `levels` containers of `shape` is an array. In
// `identified` the innermost container is an object and the kinds alternate
// above it.
inline bool outerIsArray(Shape shape, int levels) {
  return shape == Shape::arrays || (shape == Shape::identified && levels % 2 == 0);
}

inline const char* nameOf(Shape shape) {
  switch (shape) {
    case Shape::objects:
      return "nested objects";
    case Shape::arrays:
      return "nested arrays";
    case Shape::identified:
      return "arrays of id'd objects";
    case Shape::decomposed:
      return "decomposed keys";
  }
  return "?";
}

// Which leaves differ from the base version's. A leaf changed by "mine" takes
// another value than one changed by "theirs", so the two never agree.
enum class Version {
  base,
  mine,       // leaf "a" of the innermost container
  theirs,     // leaf "b" of the innermost container
  merged,     // both of those: the three-way merge of base, mine and theirs
  allMine,    // every leaf (a, b, c) at every level
  allTheirs,  // every leaf at every level, otherwise
};

// One document: its shape, which version of its leaves, how deep.
struct Layout {
  Shape shape = Shape::objects;
  Version version = Version::base;
  int levels = Json::maxDepth;
  // Leaf "c" of the innermost container, in every version, is a whole number
  // beyond 64 bits: simdjson refuses the text and the strict reader reads it.
  bool bigInteger = false;
};

namespace detail {

enum class Side { none, mine, theirs };

// Who changed every leaf in `version`: none but in allMine and allTheirs.
inline Side everyLeaf(Version version) {
  if (version == Version::allMine) return Side::mine;
  if (version == Version::allTheirs) return Side::theirs;
  return Side::none;
}

// Who changed the leaf that `side` changes at the bottom in its own version,
// `own`, and in merged.
inline Side bottomLeaf(Version version, bool bottom, Version own, Side side) {
  if (everyLeaf(version) != Side::none) return everyLeaf(version);
  return bottom && (version == own || version == Version::merged) ? side : Side::none;
}

inline std::string leafA(int level, Side side) {
  return std::to_string(side == Side::mine ? -level : side == Side::theirs ? level + 1000 : level);
}
inline std::string leafB(int level, Side side) {
  return side == Side::mine     ? "\"mine\""
         : side == Side::theirs ? "\"theirs\""
                                : "\"b" + std::to_string(level) + "\"";
}
inline std::string leafC(Side side, bool bigInteger) {
  if (bigInteger) return "123456789012345678901234567890";
  return side == Side::mine ? "false" : side == Side::theirs ? "null" : "true";
}

}  // namespace detail

// The compact JSON text of `layout`, built without recursion. Keys come in byte
// order at every level, so this is also what write() gives with sorted keys.
inline std::string text(const Layout& layout) {
  using detail::Side;
  const int n = layout.levels;
  const bool decomposed = layout.shape == Shape::decomposed;
  const auto key = [&](std::string_view name) {
    // "ae\xCC\x81" composes to "a\xC3\xA9"; the first bytes keep the order.
    std::string k = "\"" + std::string(name.substr(0, 1)) + (decomposed ? "e\xCC\x81" : "");
    return k + std::string(name.substr(1)) + "\":";
  };
  std::string out;
  std::vector<std::string> closers;
  for (int level = 1; level <= n; ++level) {
    const bool bottom = level == n;
    const Side a = detail::bottomLeaf(layout.version, bottom, Version::mine, Side::mine);
    const Side b = detail::bottomLeaf(layout.version, bottom, Version::theirs, Side::theirs);
    const Side c = detail::everyLeaf(layout.version);
    const std::string leafA = detail::leafA(level, a), leafB = detail::leafB(level, b),
                      leafC = detail::leafC(c, bottom && layout.bigInteger);
    const bool array = outerIsArray(layout.shape, n - level + 1);
    if (array && layout.shape == Shape::identified) {
      out += "[";
      closers.push_back(",{\"id\":\"s" + std::to_string(level) +
                        "\",\"v\":" + std::to_string(level) + "}]");
      continue;
    }
    if (array) {
      out += "[" + leafA + "," + leafB + "," + leafC + (bottom ? "" : ",");
      closers.push_back("]");
      continue;
    }
    out += "{" + key("a") + leafA + "," + key("b") + leafB + "," + key("c") + leafC;
    if (layout.shape == Shape::identified) out += ",\"id\":\"k" + std::to_string(level) + "\"";
    if (!bottom) out += "," + key("next");
    closers.push_back("}");
  }
  for (auto closer = closers.rbegin(); closer != closers.rend(); ++closer) out += *closer;
  return out;
}

// A list of records as the sync layer keeps them, `levels` deep: the
// document itself when its outermost container is an array, else a list
// holding the document one level shallower.
inline std::string records(Shape shape, Version version, int levels) {
  if (outerIsArray(shape, levels)) {
    return text({.shape = shape, .version = version, .levels = levels});
  }
  return "[" + text({.shape = shape, .version = version, .levels = levels - 1}) + "]";
}

// A canvas document `levels` deep whose one item is of a kind this version
// does not know, kept raw: the document, its item list and the item are the
// first three levels, the item's payload the rest.
inline std::string markup(Shape shape, Version version, int levels) {
  return R"({"shots":[],"unit":1,"items":[{"kind":"sticker","payload":)" +
         text({.shape = shape, .version = version, .levels = levels - 3}) + "}]}";
}

// The header line of a crash report, `levels` deep.
inline std::string crashHeader(Shape shape, int levels) {
  return R"({"bundleID":"com.example.app","deep":)" + text({.shape = shape, .levels = levels - 1}) +
         "}";
}

// Everything the calls read for one shape and depth, made once, on a thread
// with room for the recursion that reading and building them takes.
struct Inputs {
  Inputs(Shape s, int n) : shape(s), levels(n) {
    for (auto [version, out, tree] :
         {std::tuple(Version::base, &base, &baseTree), std::tuple(Version::mine, &mine, &mineTree),
          std::tuple(Version::theirs, &theirs, &theirsTree),
          std::tuple(Version::allMine, &allMine, &allMineTree),
          std::tuple(Version::allTheirs, &allTheirs, &allTheirsTree)}) {
      *out = text({.shape = shape, .version = version, .levels = levels});
      *tree = *Json::parse(*out);
    }
    merged = text({.shape = shape, .version = Version::merged, .levels = levels});
    bigInteger = text({.shape = shape, .levels = levels, .bigInteger = true});
    const auto list = [&](Version version) {
      return *Json::decode<std::vector<JSONValue>>(records(shape, version, levels), {});
    };
    baseRecords = records(shape, Version::base, levels);
    baseRecordList = list(Version::base);
    mineRecordList = list(Version::mine);
    theirsRecordList = list(Version::theirs);
    baseMarkup = markup(shape, Version::base, levels);
    baseMarkupValue = *Markup::decodeDocument(baseMarkup, {});
    mineMarkupValue = *Markup::decodeDocument(markup(shape, Version::mine, levels), {});
    crashLog = crashHeader(shape, levels) + "\n" + R"({"exception":{"type":"EXC_BAD_ACCESS"}})";
  }

  // What the three-way merge of base, mine and theirs gives: both bottom
  // changes, except in nested arrays, which do not merge element by element
  // and keep mine as it stands.
  const std::string& expectedMerge() const { return shape == Shape::arrays ? mine : merged; }

  // What SharedEntryRules::mergeRecords gives: a record with an "id" (the
  // elements of an `identified` array) keeps its identity through the edits
  // and mine's version wins; any other record is identified by its whole
  // value, so each side's deep record is a new one (theirs first, in B's
  // order, then mine) and base's is dropped.
  std::vector<JSONValue> expectedRecordMerge() const {
    if (shape == Shape::identified && outerIsArray(shape, levels)) return mineRecordList;
    std::vector<JSONValue> out = theirsRecordList;
    out.push_back(mineRecordList.back());
    return out;
  }

  Shape shape;
  int levels;
  std::string base, mine, theirs, merged, allMine, allTheirs, bigInteger;
  Json::Value baseTree, mineTree, theirsTree, allMineTree, allTheirsTree;
  std::string baseRecords;
  std::vector<JSONValue> baseRecordList, mineRecordList, theirsRecordList;
  std::string baseMarkup;
  Markup baseMarkupValue, mineMarkupValue;
  std::string crashLog;
};

// One call to hold to the budget, with what it needs made beforehand.
struct Trial {
  std::function<void()> call;
  // Whether the call answered as only a walk to the innermost level can;
  // asked after the call, outside the budget.
  std::function<bool()> answered;
};

struct Path {
  const char* name;
  std::function<Trial(const Inputs&)> make;
  // Whether the call takes these documents; always when absent.
  bool (*takes)(const Inputs&) = nullptr;

  bool appliesTo(const Inputs& in) const { return takes == nullptr || takes(in); }
};

namespace detail {

// A trial whose call keeps what `call` returns, for `check` to judge. The
// answer is let go with the trial, outside the call.
template <class Call, class Check>
Trial keeping(Call call, Check check) {
  using Answer = decltype(call());
  auto answer = std::make_shared<std::optional<Answer>>();
  return Trial{[answer, call] { answer->emplace(call()); },
               [answer, check] { return answer->has_value() && check(**answer); }};
}

// A trial that destroys `doomed` and nothing else.
template <class T>
Trial destroying(T doomed) {
  auto held = std::make_shared<std::optional<T>>(std::move(doomed));
  return Trial{[held] { held->reset(); }, [held] { return !held->has_value(); }};
}

inline std::string compact(const Json::Value& value) {
  const Outcome<std::string> text = Json::write(value, {});
  return text.ok() ? *text : std::string("(unwritable)");
}

inline std::string encoded(const std::vector<JSONValue>& records) {
  const Outcome<std::string> text = Json::encode(records, {});
  return text.ok() ? *text : std::string("(unwritable)");
}

// Pretty text holds the compact text, line feeds and spaces alone (the
// documents hold no space of their own), and indents the entries of the
// innermost of `levels` containers, and nothing else, by two spaces a level.
inline bool prettyForm(const std::string& pretty, const std::string& compactText, int levels) {
  std::string bare;
  for (const char c : pretty) {
    if (c != ' ' && c != '\n') bare.push_back(c);
  }
  const std::string innermost = "\n" + std::string(2 * static_cast<size_t>(levels), ' ');
  return bare == compactText && pretty.find(innermost) != std::string::npos &&
         pretty.find(innermost + "  ") == std::string::npos;
}

// A state file in a folder of its own that this object saved `first` to,
// then another writer replaced with `disk`.
struct SharedStateFile {
  SharedStateFile(const Json::Value& first, const std::string& disk)
      : path(folder / "state.json"), file(path) {
    saved = file.save(first).written;
    StateFileTesting::replaceBytes(path, disk);
  }

  StateFileTesting::TempFolder folder;
  std::string path;
  StateFile<Json::Value> file;
  bool saved = false;
};

}  // namespace detail

// Every public call that recurses through a document, in groups.
inline const std::vector<Path>& paths() {
  using detail::compact;
  using detail::destroying;
  using detail::encoded;
  using detail::keeping;
  static const std::vector<Path> all = {
      // ---- The generic value
      {"Json::parse",
       [](const Inputs& in) {
         return keeping(
             [&in] { return Json::parse(in.base); },
             [&in](const Outcome<Json::Value>& v) { return v.ok() && compact(*v) == in.base; });
       }},
      // Only the strict reader keeps the digits of a number beyond 64 bits.
      {"Json::parse, strict reader",
       [](const Inputs& in) {
         return keeping([&in] { return Json::parse(in.bigInteger); },
                        [&in](const Outcome<Json::Value>& v) {
                          return v.ok() && compact(*v) == in.bigInteger;
                        });
       }},
      {"Json::decode<Json::Value>",
       [](const Inputs& in) {
         return keeping(
             [&in] { return Json::decode<Json::Value>(in.base, {}); },
             [&in](const Outcome<Json::Value>& v) { return v.ok() && compact(*v) == in.base; });
       }},
      {"Json::decode<Json::Value>, strict reader",
       [](const Inputs& in) {
         return keeping([&in] { return Json::decode<Json::Value>(in.bigInteger, {}); },
                        [&in](const Outcome<Json::Value>& v) {
                          return v.ok() && compact(*v) == in.bigInteger;
                        });
       }},
      {"Json::write, compact",
       [](const Inputs& in) {
         return keeping([&in] { return Json::write(in.baseTree, {}); },
                        [&in](const Outcome<std::string>& t) { return t.ok() && *t == in.base; });
       }},
      {"Json::write, sorted keys",
       [](const Inputs& in) {
         Json::EncodeOptions sorted;
         sorted.sortedKeys = true;
         return keeping([&in, sorted] { return Json::write(in.baseTree, sorted); },
                        [&in](const Outcome<std::string>& t) { return t.ok() && *t == in.base; });
       }},
      {"Json::write, pretty",
       [](const Inputs& in) {
         Json::EncodeOptions pretty;
         pretty.pretty = true;
         return keeping([&in, pretty] { return Json::write(in.baseTree, pretty); },
                        [&in](const Outcome<std::string>& t) {
                          return t.ok() && detail::prettyForm(*t, in.base, in.levels);
                        });
       }},
      {"Json::Value copy",
       [](const Inputs& in) {
         return keeping([&in] { return Json::Value(in.baseTree); },
                        [&in](const Json::Value& v) { return compact(v) == in.base; });
       }},
      // Mine differs from base in its innermost leaf alone.
      {"Json::Value ==",
       [](const Inputs& in) {
         return keeping([&in] { return in.baseTree == in.mineTree; },
                        [](bool same) { return !same; });
       }},
      {"Json::Value destruction",
       [](const Inputs& in) { return destroying(Json::Value(in.baseTree)); }},

      // ---- The state merge
      {"StateMerge::merge, one leaf changed at the bottom on each side",
       [](const Inputs& in) {
         return keeping(
             [&in] { return StateMerge::merge(&in.baseTree, &in.mineTree, &in.theirsTree); },
             [&in](const std::optional<Json::Value>& v) {
               return v && compact(*v) == in.expectedMerge();
             });
       }},
      // Every leaf conflicts, so mine stands at every level.
      {"StateMerge::merge, every leaf changed on both sides",
       [](const Inputs& in) {
         return keeping(
             [&in] { return StateMerge::merge(&in.baseTree, &in.allMineTree, &in.allTheirsTree); },
             [&in](const std::optional<Json::Value>& v) { return v && compact(*v) == in.allMine; });
       }},
      {"StateMerge::equal",
       [](const Inputs& in) {
         return keeping([&in] { return StateMerge::equal(&in.baseTree, &in.mineTree); },
                        [](bool same) { return !same; });
       }},
      {"StateMerge::mergeArrays",
       [](const Inputs& in) {
         return keeping(
             [&in] {
               return StateMerge::mergeArrays(*in.baseTree.asArray(), *in.mineTree.asArray(),
                                              *in.theirsTree.asArray());
             },
             [&in](const std::optional<Json::Value::Array>& v) {
               return v && compact(Json::Value(*v)) == in.merged;
             });
       },
       [](const Inputs& in) {
         return in.shape == Shape::identified && outerIsArray(in.shape, in.levels);
       }},

      // ---- The state file, reading, and merging another writer's change
      {"StateFile::load",
       [](const Inputs& in) {
         auto state = std::make_shared<detail::SharedStateFile>(in.baseTree, in.base);
         return keeping(
             [state] { return state->file.load(); },
             [&in](const std::optional<Json::Value>& v) { return v && compact(*v) == in.base; });
       }},
      {"StateFile::save",
       [](const Inputs& in) {
         auto state = std::make_shared<detail::SharedStateFile>(in.baseTree, in.theirs);
         return keeping([&in, state] { return state->file.save(in.mineTree); },
                        [&in, state](const StateFile<Json::Value>::Saved& saved) {
                          return state->saved && saved.written && saved.merged &&
                                 compact(*saved.merged) == in.expectedMerge() &&
                                 StateFileTesting::readBytes(state->path) == in.expectedMerge();
                        });
       }},
      {"StateFile::reloadIfChanged",
       [](const Inputs& in) {
         auto state = std::make_shared<detail::SharedStateFile>(in.baseTree, in.theirs);
         return keeping([&in, state] { return state->file.reloadIfChanged(in.mineTree); },
                        [&in, state](const std::optional<Json::Value>& v) {
                          return state->saved && v && compact(*v) == in.expectedMerge();
                        });
       }},

      // ---- Records carried as JSONValue
      {"Json::decode<std::vector<JSONValue>>",
       [](const Inputs& in) {
         return keeping([&in] { return Json::decode<std::vector<JSONValue>>(in.baseRecords, {}); },
                        [&in](const Outcome<std::vector<JSONValue>>& v) {
                          return v.ok() && encoded(*v) == in.baseRecords;
                        });
       }},
      {"Json::encode of JSONValues",
       [](const Inputs& in) {
         return keeping(
             [&in] { return Json::encode(in.baseRecordList, {}); },
             [&in](const Outcome<std::string>& t) { return t.ok() && *t == in.baseRecords; });
       }},
      {"Json::toTree of JSONValues",
       [](const Inputs& in) {
         return keeping([&in] { return Json::toTree(in.baseRecordList, {}); },
                        [&in](const Json::Value& v) { return compact(v) == in.baseRecords; });
       }},
      {"JSONValue ==",
       [](const Inputs& in) {
         return keeping([&in] { return in.baseRecordList == in.mineRecordList; },
                        [](bool same) { return !same; });
       }},
      {"JSONValue copy",
       [](const Inputs& in) {
         return keeping(
             [&in] { return std::vector<JSONValue>(in.baseRecordList); },
             [&in](const std::vector<JSONValue>& v) { return encoded(v) == in.baseRecords; });
       }},
      {"JSONValue destruction",
       [](const Inputs& in) { return destroying(std::vector<JSONValue>(in.baseRecordList)); }},
      {"SharedEntryRules::mergeRecords",
       [](const Inputs& in) {
         return keeping(
             [&in] {
               return SharedEntryRules::mergeRecords(in.baseRecordList, in.mineRecordList,
                                                     in.theirsRecordList);
             },
             [&in](const std::vector<JSONValue>& v) { return v == in.expectedRecordMerge(); });
       }},

      // ---- Canvas documents keep items of unknown kinds raw
      {"Markup::decodeDocument",
       [](const Inputs& in) {
         return keeping([&in] { return Markup::decodeDocument(in.baseMarkup, {}); },
                        [&in](const Outcome<Markup>& m) {
                          if (!m.ok() || !m->unknown) return false;
                          const Outcome<std::string> text = Markup::encodeDocument(*m, {});
                          return text.ok() && *text == in.baseMarkup;
                        });
       }},
      {"Markup::encodeDocument",
       [](const Inputs& in) {
         return keeping(
             [&in] { return Markup::encodeDocument(in.baseMarkupValue, {}); },
             [&in](const Outcome<std::string>& t) { return t.ok() && *t == in.baseMarkup; });
       }},
      {"Markup ==",
       [](const Inputs& in) {
         return keeping([&in] { return in.baseMarkupValue == in.mineMarkupValue; },
                        [](bool same) { return !same; });
       }},

      // ---- Crash reports: the header line has no cap of its own
      {"CrashLog::parse",
       [](const Inputs& in) {
         return keeping([&in] { return CrashLog::parse(in.crashLog, "/Users/someone", "someone"); },
                        [&in](const std::optional<CrashLog>& log) {
                          return log && log->scrubbed.rfind(crashHeader(in.shape, in.levels) + "\n",
                                                            0) == 0;
                        });
       }},
  };
  return all;
}

}  // namespace tracemark::testing::DeepDocuments
