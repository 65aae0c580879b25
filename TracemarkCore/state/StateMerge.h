// The three-way merge of JSON documents behind the state file: the version
// both writers last saw (base), this process's (mine) and the one another
// process left on disk (theirs). It works on the generic tree without knowing
// the stored type, never fails, and keeps mine wherever two changes cannot be
// combined. An absent value (nullptr) stands for a missing key or no
// document; null is a present value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TracemarkCore/json/JsonValue.h"

namespace tracemark::StateMerge {

// The merge's own equality. True when both are absent, or both present and:
// null against null; numbers and booleans by numeric value (true equals 1 and
// 1.0, false equals 0; an integer against a double exactly, never rounding a
// large integer; NaN equals nothing); strings byte for byte (no
// normalisation); arrays element by element in order; objects with the same
// keys under canonical equivalence and equal values (keys of one object that
// are canonically equivalent count once, as the spelling last in byte order
// with its value). Every
// other pair of kinds differs ("1" is not 1). A value nesting arrays and
// objects deeper than Json::maxDepth is refused, not walked: it equals nothing.
bool equal(const Json::Value* a, const Json::Value* b);

// The merge; absent means that the key or document is deleted. The first
// rule that applies:
//   1. mine equals base: theirs.  2. theirs equals base: mine.
//   3. mine equals theirs: mine.  4. mine absent: theirs; theirs absent: mine.
//   5. two objects: key by key against base's members (a base that is not an
//      object counts as {}); keys canonically equivalent match; mine's keys in
//      mine's order, then theirs' others in theirs' order; keys deleted on
//      both sides left out.
//   6. two arrays (a base that is not an array counts as []): mergeArrays
//      when it answers; else, when all three hold only strings, their union:
//      mine's strings then theirs', each once, less every string of base that
//      either side removed; else mine.
//   7. anything else (differing scalars, an object against an array): mine.
// When any of the three nests deeper than Json::maxDepth the values are
// refused, not recursed into, and the result is mine as it stands. Time and
// memory grow with the size of the three, however deep they nest: no subtree
// is compared again at each level above it.
std::optional<Json::Value> merge(const Json::Value* base, const Json::Value* mine,
                                 const Json::Value* theirs);

// Arrays of objects identified by their "id" texts: each id of mine in mine's
// order, then each id of theirs that mine lacks in theirs' order, merged as
// merge() merges the three elements with that id (absent where an array lacks
// it) and left out when the merge deletes it; ids only base holds are not
// visited. Absent when ids() is absent for any of the three, or when any nests
// deeper than Json::maxDepth.
[[nodiscard]] std::optional<Json::Value::Array> mergeArrays(const Json::Value::Array& base,
                                                            const Json::Value::Array& mine,
                                                            const Json::Value::Array& theirs);

// The "id" strings of the elements in order, as spelled; [] for an empty
// array. Absent when an element is not an object, lacks "id" or holds a
// non-string there, or when two ids are canonically equivalent.
[[nodiscard]] std::optional<std::vector<std::string>> ids(const Json::Value::Array& array);

}  // namespace tracemark::StateMerge
