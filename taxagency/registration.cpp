/*
 * Writes and removes the class's registry entries under a chosen root. Each value is written as a
 * REG_SZ through its own key handle. Removal deletes whole key trees, but deletes a ProgID only
 * while it still names this class's CLSID.
 */
#include "taxagency/registration.h"

#include "runtime/scoped_win.h"
#include "taxagency/class_id.h"

namespace kwz::taxagency {

namespace {

const std::wstring kClasses = L"Software\\Classes\\";

LONG SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& data) {
  ScopedRegKey handle;
  LONG rc = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                            handle.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The size is in bytes and counts the terminating null: data of 3 characters is written as 4
  // wide characters, 8 bytes.
  return RegSetValueExW(handle.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

bool ProgIdIsOurs(HKEY root, const std::wstring& progId) {
  wchar_t clsid[64];
  // The size is in bytes, as RegGetValueW expects. A value longer than 64 wide characters makes
  // the call fail, and the ProgID is then treated as another class's.
  DWORD size = sizeof clsid;
  const LONG rc = RegGetValueW(root, (kClasses + progId + L"\\CLSID").c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                               clsid, &size);
  // The comparison ignores case.
  return rc == ERROR_SUCCESS && CompareStringOrdinal(clsid, -1, kClsidText, -1, TRUE) == CSTR_EQUAL;
}

LONG DeleteTree(HKEY root, const std::wstring& key) {
  const LONG rc = RegDeleteTreeW(root, key.c_str());
  // A key that is already gone counts as removed, so running removal twice still succeeds.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

}  // namespace

LONG RegisterClassEntries(HKEY root, const std::wstring& libraryPath) {
  const std::wstring clsidKey = kClasses + L"CLSID\\" + kClsidText;
  const std::wstring progIdKey = kClasses + kProgId;
  const std::wstring independentKey = kClasses + kVersionIndependentProgId;
  struct Entry {
    std::wstring key;
    const wchar_t* name;  // null: the key's default value
    std::wstring data;
  };
  const Entry entries[] = {
      {clsidKey, nullptr, kClassDescription},
      {clsidKey + L"\\InprocServer32", nullptr, libraryPath},
      {clsidKey + L"\\InprocServer32", L"ThreadingModel", kThreadingModel},
      {clsidKey + L"\\ProgID", nullptr, kProgId},
      {clsidKey + L"\\VersionIndependentProgID", nullptr, kVersionIndependentProgId},
      {progIdKey, nullptr, kClassDescription},
      {progIdKey + L"\\CLSID", nullptr, kClsidText},
      {independentKey, nullptr, kClassDescription},
      {independentKey + L"\\CLSID", nullptr, kClsidText},
      {independentKey + L"\\CurVer", nullptr, kProgId},
  };
  for (const Entry& entry : entries) {
    const LONG rc = SetString(root, entry.key, entry.name, entry.data);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

LONG UnregisterClassEntries(HKEY root) {
  // The CLSID key is removed without reading its contents, since its name is this class's own
  // CLSID.
  LONG result = DeleteTree(root, kClasses + L"CLSID\\" + kClsidText);
  for (const wchar_t* progId : {kProgId, kVersionIndependentProgId}) {
    if (!ProgIdIsOurs(root, progId)) continue;
    const LONG rc = DeleteTree(root, kClasses + progId);
    // Only the first error is kept. Later keys are still attempted, but their failures do not
    // replace it.
    if (result == ERROR_SUCCESS) result = rc;
  }
  return result;
}

}  // namespace kwz::taxagency
