#pragma once
// A small JSON writer: objects, arrays, texts and booleans, written as one
// compact line. Every text comes out as valid JSON whatever bytes it holds:
// quotes, backslashes and control characters are escaped, and bytes that
// are not UTF-8 become U+FFFD. Portable.

#include <string>
#include <string_view>
#include <vector>

namespace kwz::cli {

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name of the next member of the object being written.
  void Key(std::string_view name);
  void String(std::string_view utf8);
  void Bool(bool value);

  // Key and value in one call.
  void Member(std::string_view name, std::string_view utf8) {
    Key(name);
    String(utf8);
  }
  // (Without this, a string literal would take the bool overload.)
  void Member(std::string_view name, const char* utf8) { Member(name, std::string_view(utf8)); }
  void Member(std::string_view name, bool value) {
    Key(name);
    Bool(value);
  }

  // What has been written so far.
  const std::string& text() const noexcept { return text_; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void Quote(std::string_view utf8);

  std::string text_;
  // Per open object or array: whether it has an element yet.
  std::vector<bool> hasElement_;
  bool afterKey_ = false;
};

}  // namespace kwz::cli
