#include "taxagency/module.h"

#include <atomic>

namespace kwz::taxagency {

namespace {

HMODULE g_module = nullptr;
std::atomic<long> g_locks{0};

}  // namespace

void SetModuleHandle(HMODULE module) noexcept {
  g_module = module;
}

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: try a larger buffer
  }
}

void LockModule() noexcept {
  ++g_locks;
}

void UnlockModule() noexcept {
  --g_locks;
}

bool ModuleInUse() noexcept {
  return g_locks.load() != 0;
}

}  // namespace kwz::taxagency
