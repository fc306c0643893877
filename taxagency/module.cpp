/*
 * Keeps the DLL's handle and an atomic count of locks, which ModuleInUse reads to report whether
 * the DLL may be unloaded.
 */
#include "taxagency/module.h"

#include <atomic>

#include "runtime/win_paths.h"

namespace kwz::taxagency {

namespace {

HMODULE g_module = nullptr;
std::atomic<long> g_locks{0};

}  // namespace

void SetModuleHandle(HMODULE module) noexcept {
  g_module = module;
}

std::wstring ModulePath() {
  return ModuleFileNameW(g_module);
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
