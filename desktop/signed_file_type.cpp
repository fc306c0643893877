#include "desktop/signed_file_type.h"

#include "runtime/exception.h"
#include "runtime/quoted.h"

namespace kwz::desktop {
namespace {

constexpr char kDescription[] = "Documento firmado según AEAT en Base-64";
constexpr char kCommandKey[] = "\\shell\\open\\command";
constexpr char kIconKey[] = "\\DefaultIcon";
constexpr char kDefaultValueName[] = "";  // the name the messages give the default value

// "<what>'<name>'" for the default value, whose name is empty.
std::string ValueMessage(std::string_view what) {
  std::string message(what);
  message.append(1, '\'').append(kDefaultValueName).append(1, '\'');
  return message;
}

// The text a key holds; empty when it has none or could not be opened.
std::string CurrentText(ClassesKey* key) {
  if (!key) return {};
  const DefaultValue value = key->ReadDefault();
  switch (value.kind) {
    case DefaultValue::Kind::kMissing:
      return {};
    case DefaultValue::Kind::kText:
      return value.text;
    case DefaultValue::Kind::kOther:
      break;
  }
  throw Exception(ValueMessage("Invalid data type for "));
}

enum class KeyOutcome { kKept, kWritten, kRefused };

// Brings one key to its value. kRefused only for the classes root, when it
// refuses access; any other failure raises.
KeyOutcome Apply(ClassesRegistry& registry, ClassesView view, const AssociationKey& wanted) {
  const bool mayFallBack = view == ClassesView::kClassesRoot;
  OpenedKey opened = registry.CreateKey(view, wanted.path);
  if (!opened.key && opened.error == kErrorAccessDenied && mayFallBack) return KeyOutcome::kRefused;
  if (CurrentText(opened.key.get()) == wanted.value) return KeyOutcome::kKept;
  const long written = opened.key ? opened.key->WriteDefault(wanted.value) : opened.error;
  if (opened.key && written == kErrorSuccess) return KeyOutcome::kWritten;
  if (written == kErrorAccessDenied && mayFallBack) return KeyOutcome::kRefused;
  throw Exception(ValueMessage("Failed to set data for "));
}

// Writes the keys in order below view; false when the view refused access
// (keys written before stay). iconWritten is set when the last key, the
// icon, was written.
bool WriteKeys(ClassesRegistry& registry, ClassesView view, const std::vector<AssociationKey>& keys,
               bool& iconWritten) {
  for (const AssociationKey& key : keys) {
    const KeyOutcome outcome = Apply(registry, view, key);
    if (outcome == KeyOutcome::kRefused) return false;
    if (outcome == KeyOutcome::kWritten && &key == &keys.back()) iconWritten = true;
  }
  return true;
}

}  // namespace

std::vector<AssociationKey> SignedFileTypeKeys(std::string_view programPath) {
  const std::string type = kSignedFileType;
  return {
      {type, kDescription},
      {std::string(type).append(kCommandKey), Quoted(programPath).append(" ").append(Quoted("%1"))},
      {kSignedFileExtension, type},
      {std::string(type).append(kIconKey), std::string(programPath).append(",0")},
  };
}

void RegisterSignedFileType(ClassesRegistry& registry, std::string_view programPath) {
  const std::vector<AssociationKey> keys = SignedFileTypeKeys(programPath);
  bool iconWritten = false;
  if (!WriteKeys(registry, ClassesView::kClassesRoot, keys, iconWritten)) {
    WriteKeys(registry, ClassesView::kUserClasses, keys, iconWritten);
  }
  if (iconWritten) registry.NotifyAssociationsChanged();
}

void UnregisterSignedFileType(ClassesRegistry& registry) {
  // The user's own keys first: while they are there, the classes root shows
  // them instead of the machine's.
  for (ClassesView view : {ClassesView::kUserClasses, ClassesView::kClassesRoot}) {
    for (const char* key : {kSignedFileType, kSignedFileExtension}) registry.DeleteTree(view, key);
  }
  registry.NotifyAssociationsChanged();
}

}  // namespace kwz::desktop
