#pragma once
// The registry as the file-type association sees it: keys below the classes
// root, each with a text as its default value, and the shell's notice that
// associations changed. The program uses the system's registry
// (WindowsClassesRegistry); tests put in their own or watch the real one.

#include <memory>
#include <string>

namespace kwz::desktop {

// Where the keys are: the system's classes root (HKEY_CLASSES_ROOT), or the
// current user's own classes (HKEY_CURRENT_USER\Software\Classes), which
// every user may write and which Windows shows through the classes root.
enum class ClassesView { kClassesRoot, kUserClasses };

// The Windows error numbers the association tells apart.
inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorAccessDenied = 5;

// A key's default value as read.
struct DefaultValue {
  enum class Kind {
    kMissing,  // the key has no default value
    kText,     // a text (REG_SZ or REG_EXPAND_SZ)
    kOther,    // any other type of data
  };
  Kind kind = Kind::kMissing;
  std::string text;  // for kText: UTF-8, up to the first zero character
};

class ClassesKey {
 public:
  virtual ~ClassesKey() = default;
  virtual DefaultValue ReadDefault() = 0;
  // Writes text (UTF-8) as the default value, a REG_SZ; returns a Windows
  // error number (kErrorSuccess when written).
  virtual long WriteDefault(const std::string& text) = 0;
};

// An opened key, or the Windows error number of the failure to open it.
struct OpenedKey {
  std::unique_ptr<ClassesKey> key;  // null when it could not be opened
  long error = kErrorSuccess;
};

class ClassesRegistry {
 public:
  virtual ~ClassesRegistry() = default;
  // Opens `path` ("A\\B\\C", UTF-8) below the view for reading and writing,
  // creating it and the keys above it when missing.
  virtual OpenedKey CreateKey(ClassesView view, const std::string& path) = 0;
  // Deletes `path` with every key below it. False when it was not there or
  // could not be deleted; never throws.
  virtual bool DeleteTree(ClassesView view, const std::string& path) noexcept = 0;
  // Tells the shell that file associations changed, so that Explorer shows
  // the new icon.
  virtual void NotifyAssociationsChanged() = 0;
};

}  // namespace kwz::desktop
