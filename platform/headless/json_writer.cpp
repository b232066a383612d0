/*
 * Builds JSON by appending to strings, with no document tree and no check for repeated names. Text
 * passes through JsonString, which walks UTF-16 by code point; UTF-8 input is converted to UTF-16
 * first, so both share one set of escaping rules. JsonMembers gathers its members in a single
 * string, and its private name() writes a comma whenever that string already holds something, so
 * chained calls leave no trailing comma. What goes into raw, splice and JsonArray is copied as it
 * stands, so the caller must supply finished JSON.
 */
#include "platform/headless/json_writer.h"

#include <cstdio>

#include "platform/text_codec.h"
#include "platform/utf8.h"

namespace orvela::platform {

namespace {

void AppendEscape(std::string& out, unsigned unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
  out += buffer;
}

}  // namespace

std::string JsonString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // NextCodePoint moves i past what it read, so the loop has no step of its own.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t u = NextCodePoint(text, i);
    switch (u) {
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (u < 0x20) {
      AppendEscape(out, u);
    } else if (IsSurrogate(u)) {
      AppendUtf8CodePoint(out, 0xFFFD);  // a lone one, which strict parsers refuse even escaped
    } else {
      AppendUtf8CodePoint(out, u);
    }
  }
  out += '"';
  return out;
}

std::string JsonStringUtf8(std::string_view text) { return JsonString(Utf8ToUtf16Escaped(text)); }

// NextCodePoint joins a proper pair into one value above U+FFFF, so a surrogate value coming back
// means an unpaired one.
bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (IsSurrogate(NextCodePoint(text, i))) return true;
  return false;
}

// Keeps what JsonString replaces: a lone 0xD800 comes out as [55296].
std::string JsonUnits(std::u16string_view text) {
  std::string out = "[";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(static_cast<unsigned>(text[i]));
  }
  return out + "]";
}

std::string JsonHex32(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\"0x%08X\"", static_cast<unsigned>(value));
  return buffer;
}

std::string JsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += values[i];
  }
  out += ']';
  return out;
}

void JsonMembers::name(std::string_view name) {
  if (!text_.empty()) text_ += ',';
  text_ += JsonStringUtf8(name);
  text_ += ':';
}

JsonMembers& JsonMembers::number(std::string_view n, std::int64_t value) {
  name(n);
  text_ += std::to_string(value);
  return *this;
}

// Separate from number() because values above the signed 64-bit maximum would turn negative there.
JsonMembers& JsonMembers::unsignedNumber(std::string_view n, std::uint64_t value) {
  name(n);
  text_ += std::to_string(value);
  return *this;
}

JsonMembers& JsonMembers::boolean(std::string_view n, bool value) {
  name(n);
  text_ += value ? "true" : "false";
  return *this;
}

JsonMembers& JsonMembers::string(std::string_view n, std::u16string_view value) {
  name(n);
  text_ += JsonString(value);
  return *this;
}

JsonMembers& JsonMembers::stringUtf8(std::string_view n, std::string_view value) {
  name(n);
  text_ += JsonStringUtf8(value);
  return *this;
}

JsonMembers& JsonMembers::raw(std::string_view n, std::string_view json) {
  name(n);
  text_ += json;
  return *this;
}

JsonMembers& JsonMembers::splice(std::string_view members) {
  // Tolerate stray separators at either end of the spliced text.
  auto isSeparator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n'; };
  while (!members.empty() && isSeparator(members.front())) members.remove_prefix(1);
  while (!members.empty() && isSeparator(members.back())) members.remove_suffix(1);
  // Tested after the trimming: separators alone would otherwise leave a comma with no member
  // behind it.
  if (members.empty()) return *this;
  if (!text_.empty()) text_ += ',';
  text_ += members;
  return *this;
}

}  // namespace orvela::platform
