// Reading JSON text. simdjson parses what it accepts, at memory speed, into
// its flat document, which codecs read through views. Whatever simdjson
// refuses goes to the strict reader below, which gives the answers this
// library has always given, byte for byte: whole numbers beyond 64 bits read
// (kept with their digits), a leading byte order mark skipped, and every
// refusal worded as before, with the byte where the old reader stopped.
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Immortal.h"
#include "TracemarkCore/platform/Numbers.h"

namespace tracemark::Json {

namespace {

// Views read simdjson's tape directly; its layout is the one of this major
// version.
static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3,
              "JsonView reads the tape layout of simdjson 3");

// ---- The strict reader ------------------------------------------------------------

// A recursive-descent reader with the old reader's rules and error places:
// the place of a refusal is the byte at which scanning failed (the length of
// the text when it ran out), or the last byte of a well-formed token that
// does not fit the grammar there.
class StrictReader {
 public:
  explicit StrictReader(std::string_view text) : text_(text) {}

  Outcome<Value> read() {
    const size_t n = text_.size();
    if (n > 0 && byte(0) == 0xEF) {
      if (n < 2 || byte(1) != 0xBB) return refusal(1);
      if (n < 3 || byte(2) != 0xBF) return refusal(2);
      pos_ = 3;
    }
    Value root;
    if (!value(next(), root)) return refusal(at_);
    if (next() != Token::end) return refusal(at_);
    return root;
  }

 private:
  enum class Token : uint8_t {
    beginArray,
    endArray,
    beginObject,
    endObject,
    nameSeparator,
    valueSeparator,
    literalTrue,
    literalFalse,
    literalNull,
    string,
    number,
    end,
    error
  };

  unsigned char byte(size_t i) const { return static_cast<unsigned char>(text_[i]); }
  // The byte at `i`, or -1 past the end.
  int peek(size_t i) const { return i < text_.size() ? byte(i) : -1; }
  static bool isDigit(int c) { return c >= '0' && c <= '9'; }

  Error refusal(size_t at) const {
    if (overflow_) return Error{"", "number out of range"};
    // Name the more useful cause: bad bytes anywhere, else the syntax.
    if (const auto bad = detail::firstInvalidUtf8(text_)) {
      return Error{"", "invalid UTF-8 at byte " + std::to_string(*bad)};
    }
    return Error{"", "malformed JSON at byte " + std::to_string(at)};
  }

  Token fail(size_t at) {
    at_ = std::min(at, text_.size());
    return Token::error;
  }

  // Scans the next token; at_ becomes the place to report when it does not
  // fit.
  Token next() {
    const size_t n = text_.size();
    while (pos_ < n && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                        text_[pos_] == '\r')) {
      ++pos_;
    }
    if (pos_ >= n) {
      at_ = n;
      return Token::end;
    }
    at_ = pos_;
    switch (text_[pos_]) {
      case '[':
        ++pos_;
        return Token::beginArray;
      case ']':
        ++pos_;
        return Token::endArray;
      case '{':
        ++pos_;
        return Token::beginObject;
      case '}':
        ++pos_;
        return Token::endObject;
      case ':':
        ++pos_;
        return Token::nameSeparator;
      case ',':
        ++pos_;
        return Token::valueSeparator;
      case 't':
        return literal("true", Token::literalTrue);
      case 'f':
        return literal("false", Token::literalFalse);
      case 'n':
        return literal("null", Token::literalNull);
      case '"':
        return scanString();
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return scanNumber();
      default:
        // Anything else, a NUL byte included, is no token.
        return fail(pos_);
    }
  }

  Token literal(std::string_view word, Token token) {
    for (size_t i = 1; i < word.size(); ++i) {
      if (peek(pos_ + i) != static_cast<unsigned char>(word[i])) return fail(pos_ + i);
    }
    pos_ += word.size();
    at_ = pos_ - 1;
    return token;
  }

  // Four hex digits from `i`; absent (with at_ set) at the first that is not.
  std::optional<uint32_t> hex4(size_t i) {
    uint32_t code = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int c = peek(i + k);
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else {
        fail(i + k);
        return std::nullopt;
      }
      code = code << 4 | digit;
    }
    return code;
  }

  void appendScalar(uint32_t c) {
    if (c < 0x80) {
      string_.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      string_.push_back(static_cast<char>(0xC0 | c >> 6));
      string_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      string_.push_back(static_cast<char>(0xE0 | c >> 12));
      string_.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      string_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      string_.push_back(static_cast<char>(0xF0 | c >> 18));
      string_.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      string_.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      string_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  Token scanString() {
    string_.clear();
    size_t i = pos_ + 1;
    for (;;) {
      const int c = peek(i);
      if (c < 0) return fail(i);
      if (c == '"') {
        pos_ = i + 1;
        at_ = i;
        return Token::string;
      }
      if (c < 0x20) return fail(i);
      if (c >= 0x80) {
        const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
        const size_t length = detail::utf8SequenceLength(p + i, p + text_.size());
        if (length == 0) return fail(i);
        string_.append(text_.substr(i, length));
        i += length;
        continue;
      }
      if (c != '\\') {
        string_.push_back(static_cast<char>(c));
        ++i;
        continue;
      }
      ++i;
      switch (peek(i)) {
        case '"':
          string_.push_back('"');
          break;
        case '\\':
          string_.push_back('\\');
          break;
        case '/':
          string_.push_back('/');
          break;
        case 'b':
          string_.push_back('\b');
          break;
        case 'f':
          string_.push_back('\f');
          break;
        case 'n':
          string_.push_back('\n');
          break;
        case 'r':
          string_.push_back('\r');
          break;
        case 't':
          string_.push_back('\t');
          break;
        case 'u': {
          const std::optional<uint32_t> first = hex4(i + 1);
          if (!first) return Token::error;
          i += 4;  // on the last digit
          uint32_t scalar = *first;
          if (scalar >= 0xD800 && scalar <= 0xDBFF) {
            // Only a low surrogate escape may follow.
            if (peek(i + 1) != '\\') return fail(i + 1);
            if (peek(i + 2) != 'u') return fail(i + 2);
            const std::optional<uint32_t> second = hex4(i + 3);
            if (!second) return Token::error;
            i += 6;
            if (*second < 0xDC00 || *second > 0xDFFF) return fail(i);
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (*second - 0xDC00);
          } else if (scalar >= 0xDC00 && scalar <= 0xDFFF) {
            return fail(i);
          }
          appendScalar(scalar);
          break;
        }
        default:
          return fail(i);
      }
      ++i;
    }
  }

  Token scanNumber() {
    size_t i = pos_;
    bool fraction = false;
    if (peek(i) == '-') {
      ++i;
      if (!isDigit(peek(i))) return fail(i);
    }
    if (peek(i) == '0') {
      ++i;
    } else {
      while (isDigit(peek(i))) ++i;
    }
    if (peek(i) == '.') {
      fraction = true;
      ++i;
      if (!isDigit(peek(i))) return fail(i);
      while (isDigit(peek(i))) ++i;
    }
    if (peek(i) == 'e' || peek(i) == 'E') {
      fraction = true;
      ++i;
      if (peek(i) == '+' || peek(i) == '-') ++i;
      if (!isDigit(peek(i))) return fail(i);
      while (isDigit(peek(i))) ++i;
    }
    const std::string_view token = text_.substr(pos_, i - pos_);
    pos_ = i;
    at_ = i - 1;
    if (!fraction) {
      const char* end = token.data() + token.size();
      int64_t whole;
      if (std::from_chars(token.data(), end, whole).ec == std::errc()) {
        number_ = whole;
        return Token::number;
      }
      uint64_t large;
      if (token[0] != '-' && std::from_chars(token.data(), end, large).ec == std::errc()) {
        number_ = large;
        return Token::number;
      }
      // Beyond both ranges: the digits are kept, since the nearest double
      // has other ones and may even fall inside a range (-2^63 - 1 rounds
      // to -2^63). Past the double range it counts as an infinity below.
      number_ = detail::bigInteger(token);
      return Token::number;
    }
    // Fractions and exponents; overflow gives an infinity, refused where the
    // number is taken as a value.
    number_ = *Numbers::parseCDouble(token);
    return Token::number;
  }

  // Reads the value that begins with `token`; false (at_ set) on refusal.
  bool value(Token token, Value& out) {
    switch (token) {
      case Token::beginArray: {
        Value::Array elements;
        Token t = next();
        if (t != Token::endArray) {
          for (;;) {
            Value element;
            if (!value(t, element)) return false;
            elements.push_back(std::move(element));
            t = next();
            if (t == Token::endArray) break;
            if (t != Token::valueSeparator) return false;
            t = next();
          }
        }
        out = Value(std::move(elements));
        return true;
      }
      case Token::beginObject: {
        Value::Object members;
        Token t = next();
        if (t != Token::endObject) {
          for (;;) {
            if (t != Token::string) return false;
            std::string key = std::move(string_);
            if (next() != Token::nameSeparator) return false;
            Value member;
            if (!value(next(), member)) return false;
            members.emplace_back(std::move(key), std::move(member));
            t = next();
            if (t == Token::endObject) break;
            if (t != Token::valueSeparator) return false;
            t = next();
          }
        }
        out = Value(std::move(members));
        return true;
      }
      case Token::string:
        out = Value(std::move(string_));
        return true;
      case Token::number:
        if (number_.kind() == Value::Kind::floating && !std::isfinite(*number_.asDouble())) {
          overflow_ = true;
          return false;
        }
        out = number_;
        return true;
      case Token::literalTrue:
        out = Value(true);
        return true;
      case Token::literalFalse:
        out = Value(false);
        return true;
      case Token::literalNull:
        out = Value();
        return true;
      default:
        return false;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t at_ = 0;
  std::string string_;  // the last string token, unescaped
  Value number_;        // the last number token
  bool overflow_ = false;
};

// The reader's answer for text that simdjson refused.
Outcome<Value> readStrictly(std::string_view bytes) {
  if (const auto at = detail::tooDeepAt(bytes)) {
    return Error{"", "nesting deeper than " + std::to_string(maxDepth) + " levels at byte " +
                         std::to_string(*at)};
  }
  return StrictReader(bytes).read();
}

// ---- simdjson ---------------------------------------------------------------------

// A parser holds about fifteen bytes per byte of the largest document it has
// read. A thread keeps its parser's buffers for small documents, the everyday
// reads, so that reading them again touches no fresh memory; a larger document, such as a crash
// report of megabytes, gets a parser for that read alone, let go before the read returns: the app
// runs for weeks, and a thread would otherwise hold a hundred megabytes for a report it never reads
// again. Measured, fresh buffers cost a small document (16 KiB) a fifth of its read, but nothing
// that shows from about 64 KiB up to a megabyte; the bound keeps a thread's share under 4 MB.
constexpr size_t kKeptDocument = size_t{256} << 10;

// simdjson makes each parser through the implementation it picked for this
// CPU. It keeps that implementation, and the others and its picker, in
// function-local statics, which exit() destroys while its pointer to the
// picked one stays: a parser made after exit() has begun (a thread's first
// read, a large document) would call a pure virtual function of a destroyed
// object, and the process would abort. So, before the first parser, the
// picked implementation is replaced by one of the same class that is never
// destroyed. The classes are the ones simdjson.h declares for this target; a
// name outside them leaves simdjson's own choice in place.
template <class Implementation>
const simdjson::implementation* lasting() {
  static Immortal<const Implementation> held;
  return &*held;
}

// What simdjson picks when SIMDJSON_FORCE_IMPLEMENTATION names none it has:
// its class is not in the header, so this one refuses the same way. Every
// parser is refused, and the strict reader reads everything.
class Refusing final : public simdjson::implementation {
 public:
  Refusing()
      : simdjson::implementation("unsupported", "Unsupported CPU (no detected SIMD instructions)",
                                 0) {}
  simdjson::error_code create_dom_parser_implementation(
      size_t, size_t,
      std::unique_ptr<simdjson::internal::dom_parser_implementation>&) const noexcept override {
    return simdjson::UNSUPPORTED_ARCHITECTURE;
  }
  simdjson::error_code minify(const uint8_t*, size_t, uint8_t*, size_t&) const noexcept override {
    return simdjson::UNSUPPORTED_ARCHITECTURE;
  }
  bool validate_utf8(const char*, size_t) const noexcept override { return false; }
};

const simdjson::implementation* lastingImplementation(std::string_view name) {
#if SIMDJSON_IMPLEMENTATION_ICELAKE
  if (name == "icelake") return lasting<simdjson::icelake::implementation>();
#endif
#if SIMDJSON_IMPLEMENTATION_HASWELL
  if (name == "haswell") return lasting<simdjson::haswell::implementation>();
#endif
#if SIMDJSON_IMPLEMENTATION_WESTMERE
  if (name == "westmere") return lasting<simdjson::westmere::implementation>();
#endif
#if SIMDJSON_IMPLEMENTATION_ARM64
  if (name == "arm64") return lasting<simdjson::arm64::implementation>();
#endif
#if SIMDJSON_IMPLEMENTATION_PPC64
  if (name == "ppc64") return lasting<simdjson::ppc64::implementation>();
#endif
#if SIMDJSON_IMPLEMENTATION_FALLBACK
  if (name == "fallback") return lasting<simdjson::fallback::implementation>();
#endif
  if (name == "unsupported") return lasting<Refusing>();
  return nullptr;
}

// Called before every parser is made; the work is done by the first call.
void keepImplementation() {
  static const bool kept = [] {
    // Asking the name makes simdjson pick, as its first parser would.
    const simdjson::implementation* held =
        lastingImplementation(simdjson::get_active_implementation()->name());
    if (held == nullptr) return false;
    simdjson::get_active_implementation() = held;
    return true;
  }();
  (void)kept;
}

// The keeping is also done while this file's statics are built, before main
// and before any thread of the app's: asking simdjson for its choice builds
// its picker and registers the picker's destruction, so when a process's
// first read came from a thread while main returned, exit() could destroy
// the picker between that question and the answer, and the read then used
// simdjson's own, mortal, choice. Reads made by other statics before these
// are built still keep it through the call above.
[[maybe_unused]] const bool keptBeforeMain = (keepImplementation(), true);

// A parser with room for `size` bytes of document, or nullptr when the
// memory is not there.
std::unique_ptr<simdjson::dom::parser> newParser(size_t size) {
  keepImplementation();
  auto parser = std::make_unique<simdjson::dom::parser>();
  // The nesting cap is the parser's own: deeper text is refused, and then
  // worded by the strict reader.
  if (parser->allocate(std::max(size, simdjson::dom::MINIMAL_DOCUMENT_CAPACITY), maxDepth) !=
      simdjson::SUCCESS) {
    return nullptr;
  }
  return parser;
}

// One parser per thread, reused for documents up to kKeptDocument; a
// reading nested inside another (a codec that reads text of its own) gets a
// parser of its own.
//
// The record has no destructor, so it stays whole for as long as its thread
// runs code: exit() runs the main thread's thread-exit destructors before
// the exit handlers and the destructors of statics, and a read from those
// would otherwise find its parser freed. The parser is freed by a destructor
// of its own, after which the thread's reads each get a parser for the read
// alone.
struct ThreadParser {
  simdjson::dom::parser* parser = nullptr;
  bool busy = false;
  bool released = false;
};

thread_local ThreadParser threadParser;

struct ThreadParserRelease {
  bool armed = false;
  ~ThreadParserRelease() {
    delete threadParser.parser;
    threadParser.parser = nullptr;
    threadParser.released = true;
  }
};

thread_local ThreadParserRelease threadParserRelease;

}  // namespace

namespace detail {

std::optional<Error> readDocument(std::string_view bytes, FunctionRef<void(View)> use) {
  // An empty view may carry no address, and the parser copies from it.
  if (bytes.empty()) bytes = std::string_view("", 0);
  std::unique_ptr<simdjson::dom::parser> own;
  simdjson::dom::parser* parser = nullptr;
  const bool shared = !threadParser.busy && !threadParser.released && bytes.size() <= kKeptDocument;
  if (shared) {
    if (threadParser.parser == nullptr) {
      threadParser.parser = newParser(bytes.size()).release();
      threadParserRelease.armed = true;  // the first use sets up its destructor
    }
    parser = threadParser.parser;
  } else {
    own = newParser(bytes.size());
    parser = own.get();
  }
  if (parser != nullptr && !parser->parse(bytes.data(), bytes.size(), true).error()) {
    const Tape tape{parser->doc.tape.get(), parser->doc.string_buf.get()};
    if (shared) threadParser.busy = true;
    struct Release {
      bool shared;
      ~Release() {
        if (shared) threadParser.busy = false;
      }
    } release{shared};
    use(View(&tape, 1));  // the root follows the tape's opening word
    return std::nullopt;
  }
  Outcome<Value> value = readStrictly(bytes);
  if (!value.ok()) return value.error();
  use(View(*value));
  return std::nullopt;
}

}  // namespace detail

Outcome<Value> parse(std::string_view bytes) {
  std::optional<Value> out;
  if (std::optional<Error> refused =
          detail::readDocument(bytes, [&](View root) { out = root.toValue(); })) {
    return *refused;
  }
  return std::move(*out);
}

}  // namespace tracemark::Json
