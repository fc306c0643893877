#include "runtime/destination_listing.h"

#include "runtime/win_paths.h"

namespace kwz {
namespace {

// `text` in upper case, as names are compared without regard to case.
std::wstring UpperCase(std::wstring_view text) {
  std::wstring upper(text);
  if (!upper.empty()) {
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()), upper.data(),
                 static_cast<int>(upper.size()));
  }
  return upper;
}

// The names in `folder`, in upper case; nullopt when it cannot be listed,
// or holds more than DestinationListing::kMaxNames.
std::optional<std::set<std::wstring>> ListFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(LongPathForm(folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::set<std::wstring> names;
  do {
    names.insert(UpperCase(found.cFileName));
  } while (names.size() <= DestinationListing::kMaxNames && FindNextFileW(search, &found));
  const bool complete = names.size() <= DestinationListing::kMaxNames && GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  if (!complete) return std::nullopt;
  return names;
}

// Where `destination` is: its folder as a full path, and that folder and its
// name in upper case (the name empty when there is none).
struct Placement {
  std::wstring folder;
  std::wstring folderKey;
  std::wstring nameKey;
};

Placement PlacementOf(const std::wstring& destination) {
  const std::wstring full = FullPathOf(destination);
  const size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  Placement placement;
  placement.folder = full.substr(0, slash);
  placement.folderKey = UpperCase(placement.folder);
  placement.nameKey = UpperCase(std::wstring_view(full).substr(slash + 1));
  return placement;
}

}  // namespace

std::shared_ptr<DestinationListing> DestinationListing::Shared() {
  static SlimMutex mutex;
  static std::weak_ptr<DestinationListing> current;
  const std::lock_guard lock(mutex);
  std::shared_ptr<DestinationListing> listing = current.lock();
  if (!listing) {
    listing = std::make_shared<DestinationListing>();
    current = listing;
  }
  return listing;
}

DestinationListing::Names& DestinationListing::Keep(const std::wstring& folderKey, Names names) {
  const size_t count = names ? names->size() : 0;
  if (folders_.size() >= kMaxFolders || totalNames_ + count > kMaxTotalNames) {
    folders_.clear();
    totalNames_ = 0;
  }
  totalNames_ += count;
  return folders_.emplace(folderKey, std::move(names)).first->second;
}

bool DestinationListing::KnownAbsent(const std::wstring& destination) {
  const Placement where = PlacementOf(destination);
  if (where.nameKey.empty() || where.nameKey == L"." || where.nameKey == L"..") return false;
  {
    const std::lock_guard lock(mutex_);
    const auto entry = folders_.find(where.folderKey);
    if (entry != folders_.end()) return entry->second && !entry->second->contains(where.nameKey);
  }
  // Listed without holding the others up; should two list one folder at
  // once, the first listing kept serves both.
  Names listed = ListFolder(where.folder);
  const std::lock_guard lock(mutex_);
  auto entry = folders_.find(where.folderKey);
  Names& names = entry != folders_.end() ? entry->second : Keep(where.folderKey, std::move(listed));
  return names && !names->contains(where.nameKey);
}

void DestinationListing::Add(const std::wstring& destination) {
  const Placement where = PlacementOf(destination);
  const std::lock_guard lock(mutex_);
  const auto entry = folders_.find(where.folderKey);
  if (entry == folders_.end() || !entry->second || where.nameKey.empty()) return;
  if (!entry->second->insert(where.nameKey).second) return;
  ++totalNames_;
  if (entry->second->size() > kMaxNames || totalNames_ > kMaxTotalNames) {
    // Too many to keep: this folder is looked up name by name from now on.
    totalNames_ -= entry->second->size();
    entry->second.reset();
  }
}

}  // namespace kwz
