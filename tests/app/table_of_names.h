#pragma once
// The file names the window tests take through the window: accents, Polish
// and Greek letters, emoji, spaces and dots where Windows allows them, and a
// name of more than 300 characters; with the file operations the tests need
// on them at any length.

#include <string>
#include <string_view>
#include <vector>

namespace kwz::app::window_test {

struct NamedFile {
  const char* label;      // a word fit for a test's name
  std::wstring relative;  // below NamesFolder(), ".fp3" at the end
};

// Where the table's files live: a folder in the user's temporary folder as
// it was when first asked.
const std::wstring& NamesFolder();
const std::vector<NamedFile>& TableOfNames();
// NamesFolder(), a backslash, relative.
std::wstring FullName(const NamedFile& named);

// The file functions the tests need, through the extended-length form.
void MakeFolders(const std::wstring& folder);  // with every folder above it
void WriteBytes(const std::wstring& path, std::string_view bytes);
std::string ReadBytes(const std::wstring& path);  // empty when unreadable
void RemoveTree(const std::wstring& path);
// True when both names lead to the same existing file.
bool SameFile(const std::wstring& a, const std::wstring& b);

}  // namespace kwz::app::window_test
