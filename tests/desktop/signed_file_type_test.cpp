// The association's rules over a registry held in memory: what is written
// and when the shell is told, the fall-back to the user's own classes when
// the classes root refuses access, the errors, and the removal.

#include "desktop/signed_file_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/exception.h"
#include "tests/desktop/classes_registry_doubles.h"

namespace kwz::desktop {
namespace {

using testing::InMemoryClassesRegistry;
using testing::WatchingRegistry;
using Texts = std::vector<std::string>;

// The path has a space and a non-ASCII ñ, written as UTF-8, so the command must quote it and the
// text must pass through unchanged.
constexpr char kProgram[] = "C:\\Program Files\\Kwz ñ\\kwz.exe";
constexpr ClassesView kRoot = ClassesView::kClassesRoot;
constexpr ClassesView kUser = ClassesView::kUserClasses;

// Expected entries take the watcher's "<path>=<value>" form without the view prefix. Their order,
// description, command, extension and icon, is the order in which the writes are expected.
constexpr char kDescription[] = "AEAT.DocFirmadoBase64=Documento firmado según AEAT en Base-64";
constexpr char kCommand[] = "AEAT.DocFirmadoBase64\\shell\\open\\command=\"C:\\Program Files\\Kwz ñ\\kwz.exe\" \"%1\"";
constexpr char kExtension[] = ".kwz=AEAT.DocFirmadoBase64";
constexpr char kIcon[] = "AEAT.DocFirmadoBase64\\DefaultIcon=C:\\Program Files\\Kwz ñ\\kwz.exe,0";

// "<view>:" before each of texts.
Texts In(const char* view, const Texts& texts) {
  Texts named;
  for (const std::string& text : texts) named.push_back(view + text);
  return named;
}

// "(no key)" keeps a missing key apart from a key whose default text is empty when a comparison
// fails.
std::string TextAt(const InMemoryClassesRegistry& registry, ClassesView view, const std::string& path) {
  const auto found = registry.keys.find({view, path});
  return found == registry.keys.end() ? "(no key)" : found->second.text;
}

// This writes straight into the memory registry, before any watcher wraps it, so these values
// never show up as logged writes.
void Preset(InMemoryClassesRegistry& registry, ClassesView view, const std::string& programPath) {
  for (const AssociationKey& key : SignedFileTypeKeys(programPath)) registry.SetText(view, key.path, key.value);
}

TEST(SignedFileTypeTest, KeysQuoteTheProgramInTheCommand) {
  const std::vector<AssociationKey> keys = SignedFileTypeKeys(kProgram);
  Texts texts;
  for (const AssociationKey& key : keys) texts.push_back(key.path + "=" + key.value);
  EXPECT_EQ(texts, (Texts{kDescription, kCommand, kExtension, kIcon}));
}

// The shell is told only when the icon is written. When the program moves, command and icon are
// rewritten and one notice follows, while a new extension target alone gives none. A description
// that differs only in letter case is rewritten, so the comparison respects case.
TEST(SignedFileTypeTest, WritesOnlyWhatDiffersAndTellsTheShellOnlyForTheIcon) {
  const struct {
    const char* name;
    void (*before)(InMemoryClassesRegistry&);
    Texts written;
    int notifications;
  } cases[] = {
      {"nothing registered", [](InMemoryClassesRegistry&) {}, {kDescription, kCommand, kExtension, kIcon}, 1},
      {"all four equal", [](InMemoryClassesRegistry& r) { Preset(r, kRoot, kProgram); }, {}, 0},
      {"description differs only in case",
       [](InMemoryClassesRegistry& r) {
         Preset(r, kRoot, kProgram);
         r.SetText(kRoot, "AEAT.DocFirmadoBase64", "Documento firmado según AEAT en base-64");
       },
       {kDescription},
       0},
      {"extension points elsewhere",
       [](InMemoryClassesRegistry& r) {
         Preset(r, kRoot, kProgram);
         r.SetText(kRoot, ".kwz", "OtroPrograma.Documento");
       },
       {kExtension},
       0},
      {"program moved",
       [](InMemoryClassesRegistry& r) { Preset(r, kRoot, "C:\\Viejo\\kwz.exe"); },
       {kCommand, kIcon},
       1},
      {"keys without values",
       [](InMemoryClassesRegistry& r) {
         // CreateKey leaves each key with a default-constructed value, so all four count as
         // different and are written.
         for (const AssociationKey& key : SignedFileTypeKeys(kProgram)) r.CreateKey(kRoot, key.path);
       },
       {kDescription, kCommand, kExtension, kIcon},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryClassesRegistry memory;
    c.before(memory);
    // The watcher wraps the registry after before() has run, so only the writes made by
    // RegisterSignedFileType are logged.
    WatchingRegistry registry(memory);
    RegisterSignedFileType(registry, kProgram);
    EXPECT_EQ(registry.writes, In("root:", c.written));
    EXPECT_EQ(registry.notifications, c.notifications);
    for (const AssociationKey& key : SignedFileTypeKeys(kProgram)) {
      // Whatever the starting state, the classes root ends up holding all four values.
      EXPECT_EQ(TextAt(memory, kRoot, key.path), key.value) << key.path;
    }
  }
}

// With the extension read-only in the root, description and command reach the root first. The
// refusal then sends the whole set to the user's classes, description and command again included,
// and the icon never reaches the root.
TEST(SignedFileTypeTest, WritesToTheUsersOwnClassesWhenTheClassesRootRefuses) {
  const struct {
    const char* name;
    std::set<std::string> readOnly;  // keys of the classes root that refuse writing
    bool rootRefusesAll;
    bool userHasAll;
    Texts written;
    int notifications;
  } cases[] = {
      {"root refuses every key", {}, true, false, In("user:", {kDescription, kCommand, kExtension, kIcon}), 1},
      {"root refuses writing the extension",
       {"root:.kwz"},
       false,
       false,
       {"root:" + std::string(kDescription), "root:" + std::string(kCommand), "user:" + std::string(kDescription),
        "user:" + std::string(kCommand), "user:" + std::string(kExtension), "user:" + std::string(kIcon)},
       1},
      {"second press of a user without rights", {}, true, true, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryClassesRegistry memory;
    // A user without rights who registers again finds the user's classes already complete, so
    // nothing is written and the shell is not told.
    if (c.userHasAll) Preset(memory, kUser, kProgram);
    WatchingRegistry registry(memory);
    if (c.rootRefusesAll) registry.refusedViews = {kRoot};
    registry.readOnlyKeys = c.readOnly;
    RegisterSignedFileType(registry, kProgram);
    EXPECT_EQ(registry.writes, c.written);
    EXPECT_EQ(registry.notifications, c.notifications);
    for (const AssociationKey& key : SignedFileTypeKeys(kProgram)) {
      // In every case the user's own classes end up with all four values.
      EXPECT_EQ(TextAt(memory, kUser, key.path), key.value) << key.path;
    }
  }
}

TEST(SignedFileTypeTest, FailuresRaiseAndKeepWhatWasWritten) {
  const struct {
    const char* name;
    std::set<ClassesView> refused;
    long refusal;
    bool extensionIsNumber;
    const char* message;
    Texts written;
  } cases[] = {
      {"both places refuse access", {kRoot, kUser}, kErrorAccessDenied, false, "Failed to set data for ''", {}},
      // Only access denied means "no rights": other failures are reported.
      {"root fails otherwise", {kRoot}, 1018 /* ERROR_KEY_DELETED */, false, "Failed to set data for ''", {}},
      {"extension holds a number",
       {},
       kErrorAccessDenied,
       true,
       "Invalid data type for ''",
       In("root:", {kDescription, kCommand})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryClassesRegistry memory;
    // A non-text default on the extension raises "Invalid data type" when that key is reached,
    // after description and command have already been written and kept.
    if (c.extensionIsNumber) memory.keys[{kRoot, ".kwz"}] = {DefaultValue::Kind::kOther, {}};
    WatchingRegistry registry(memory);
    // Refusing both views means the fall-back is refused too. The root failing with another error,
    // such as the key-deleted code, does not fall back and fails at once with nothing written.
    registry.refusedViews = c.refused;
    registry.refusal = c.refusal;
    try {
      RegisterSignedFileType(registry, kProgram);
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(registry.writes, c.written);
    // No notice is sent on failure, even when some writes remain.
    EXPECT_EQ(registry.notifications, 0);
  }
}

TEST(SignedFileTypeTest, RemovalDeletesBothPlacesWithWhatIsBelowAndAlwaysTellsTheShell) {
  InMemoryClassesRegistry memory;
  for (ClassesView view : {kRoot, kUser}) {
    Preset(memory, view, kProgram);
    // Keys below ours, such as another verb or an OpenWithProgids list, are removed with the tree.
    memory.SetText(view, "AEAT.DocFirmadoBase64\\shell\\print\\command", "imprimir");
    memory.SetText(view, ".kwz\\OpenWithProgids", "");
  }
  // ".kwzx" begins with ".kwz", but DeleteTree matches only the exact path or path plus "\", so
  // this sibling must survive.
  memory.SetText(kRoot, ".kwzx", "another extension, not ours");
  WatchingRegistry registry(memory);
  UnregisterSignedFileType(registry);
  // Only the sibling is left: both views, with everything below the two trees, are gone.
  EXPECT_EQ(memory.keys.size(), 1u);
  EXPECT_TRUE(memory.Exists(kRoot, ".kwzx"));
  EXPECT_EQ(registry.notifications, 1);

  UnregisterSignedFileType(registry);  // nothing left to remove
  // The shell is told even when nothing was left to delete.
  EXPECT_EQ(registry.notifications, 2);
}

}  // namespace
}  // namespace kwz::desktop
