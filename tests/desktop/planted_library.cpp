// A stand-in library that the tests plant under the name "aeatfact.dll"
// where the program must never load it from (the current folder, the PATH).
// Loading it leaves a marker file at the path named by KWZ_PLANTED_MARKER, so
// a test can tell whether it ever was loaded. Its registration entry point
// succeeds; its unregistration one answers 1, which counts as a failure.

#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const DWORD size = GetEnvironmentVariableW(L"KWZ_PLANTED_MARKER", nullptr, 0);
  if (size == 0) return TRUE;
  std::wstring marker(size, L'\0');
  marker.resize(GetEnvironmentVariableW(L"KWZ_PLANTED_MARKER", marker.data(), size));
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() { return S_OK; }
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() { return S_FALSE; }
