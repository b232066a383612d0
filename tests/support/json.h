// A small JSON reader for the tests: the viewer's scripting mode speaks one
// JSON object a line.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class Json {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  static Json Parse(std::string_view text);  // throws std::runtime_error

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool asBool() const;
  double asNumber() const;
  long long asInt() const { return static_cast<long long>(asNumber()); }
  const std::string& asString() const;
  const std::vector<Json>& items() const;
  bool has(const std::string& key) const;
  // Missing keys give a null value.
  const Json& operator[](const std::string& key) const;
  const Json& operator[](std::size_t i) const;
  std::size_t size() const;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<Json> items_;
  std::map<std::string, Json> members_;
  friend class JsonParser;
};

}  // namespace testsupport
