#pragma once
// State of the DLL as a whole: its own handle and the count of live objects
// and server locks that decides whether it may be unloaded.

#include <windows.h>

#include <string>

namespace kwz::taxagency {

void SetModuleHandle(HMODULE module) noexcept;

// Full path of the DLL file as the system loaded it.
std::wstring ModulePath();

void LockModule() noexcept;
void UnlockModule() noexcept;
// True while an object or a server lock is alive.
bool ModuleInUse() noexcept;

}  // namespace kwz::taxagency
