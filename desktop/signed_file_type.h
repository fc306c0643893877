#pragma once
// The association that makes Windows open ".kwz" files with this program: a
// file type "AEAT.DocFirmadoBase64" with a description, an open command and
// an icon, and the extension key ".kwz" that points to it.

#include <string>
#include <string_view>
#include <vector>

#include "desktop/classes_registry.h"

namespace kwz::desktop {

inline constexpr char kSignedFileType[] = "AEAT.DocFirmadoBase64";
inline constexpr char kSignedFileExtension[] = ".kwz";

// One key of the association and the default value it must hold.
struct AssociationKey {
  std::string path;
  std::string value;
};

// The four keys for the program at programPath (UTF-8), in the order they
// are written: the type with its description, its open command (the
// program's path in double quotes, so that a path with spaces cannot be
// taken for a shorter program, then "%1" in double quotes), the extension,
// and last the type's icon.
std::vector<AssociationKey> SignedFileTypeKeys(std::string_view programPath);

// Writes the association for the program at programPath. Each key is opened
// (created when missing), its value read and written only when it differs,
// case-sensitively; the shell is told only when the icon was written. When
// the classes root refuses access (a user without administrator rights), the
// four keys go to the user's own classes instead. Raises kwz::Exception
// "Invalid data type for ''" for a value that is not text and "Failed to set
// data for ''" for one that cannot be written; keys written before stay.
void RegisterSignedFileType(ClassesRegistry& registry, std::string_view programPath);

// Deletes the type and the extension, with everything below them, from the
// user's own classes and from the classes root, then tells the shell.
// Nothing to delete, or a key that cannot be deleted, is passed over.
void UnregisterSignedFileType(ClassesRegistry& registry);

}  // namespace kwz::desktop
