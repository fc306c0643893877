#pragma once
// What the folders that a batch writes into held when first listed, so that
// a name missing from them needs no look-up of its own.

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "runtime/slim_sync.h"

namespace kwz {

// The names a batch has seen in its destination folders: those each folder
// held when first listed, and those the batch has put there since. A name
// missing from the listing needs no look-up before the work (a look-up of
// a name that does not exist costs a scan of the whole folder under Wine).
// A name may appear after its folder was listed: the component's output
// then refuses to replace it without checking it first. One listing serves every user of the process (the
// component's batch sessions, whose workers each have their own object, or
// kwz-cli's reading of names); safe to use from several threads.
class DestinationListing {
 public:
  // Bounds of what is kept: a folder with more names is looked up name by
  // name, and past this many folders, or this many names in all, the
  // listings start again.
  static constexpr size_t kMaxNames = 50000;
  static constexpr size_t kMaxFolders = 64;
  static constexpr size_t kMaxTotalNames = 4 * kMaxNames;

  // The process's listing, made when the first holder asks for it and gone
  // with the last holder.
  static std::shared_ptr<DestinationListing> Shared();

  // True when the folder of `destination` (a path of any form) was listed
  // and the name was not in it. Lists the folder on first use; a folder
  // that cannot be listed knows no name as absent.
  bool KnownAbsent(const std::wstring& destination);
  // Notes that `destination` exists now.
  void Add(const std::wstring& destination);

 private:
  using Names = std::optional<std::set<std::wstring>>;
  // Keeps `names` as the listing of `folderKey`, within the bounds.
  Names& Keep(const std::wstring& folderKey, Names names);

  SlimMutex mutex_;  // guards what follows
  // By folder (full path, upper case); nullopt when it cannot be listed.
  std::map<std::wstring, Names> folders_;
  size_t totalNames_ = 0;
};

}  // namespace kwz
