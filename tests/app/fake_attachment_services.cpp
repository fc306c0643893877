// A stand-in for the system's attachment services, for systems that have
// none: registered under their class ID by a test, it writes each call it
// gets to the file named by KWZ_FAKE_ATTACHMENT_LOG, one line a call, and
// answers as the policy KWZ_FAKE_ATTACHMENT_POLICY says: "bloquear" refuses
// in CheckPolicy; anything else allows, and Execute opens the file with the
// shell as the real services do.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

// IID of IAttachmentExecute, which the QueryInterface below compares against.
constexpr IID kIAttachmentExecute = {0x73db1241, 0x1e85, 0x4581, {0x8e, 0x4f, 0xa8, 0x1e, 0x1d, 0x0f, 0x8c, 0x57}};

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  // A result of 1024 or more is the size a longer value would need. Such a value is treated like
  // an unset variable, as is a missing one.
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// Appends `line` and a line feed to the log, in UTF-8.
void Log(const std::wstring& line) {
  const std::wstring path = Environment(L"KWZ_FAKE_ATTACHMENT_LOG");
  // Calls are not recorded unless this variable is set.
  if (path.empty()) return;
  const std::wstring text = line + L"\n";
  // The first call only measures the UTF-8 size; the second fills a string of exactly that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  // The file is opened in append mode and closed for each line, so the calls of every object land
  // in one file and no handle stays open between calls.
  FILE* file = _wfopen(path.c_str(), L"ab");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

class FakeAttachmentExecute final : public IAttachmentExecute {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // Only IUnknown and IAttachmentExecute are answered, and both get the same pointer.
    if (iid == IID_IUnknown || iid == kIAttachmentExecute) {
      *object = static_cast<IAttachmentExecute*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE SetClientTitle(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID guid) override {
    wchar_t text[64];
    StringFromGUID2(guid, text, 64);
    Log(std::wstring(L"client ") + text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetLocalPath(LPCWSTR path) override {
    // A null path is stored as empty. Execute later opens whatever is stored here, so SetLocalPath
    // has to come before Execute.
    path_ = path ? path : L"";
    Log(L"path " + path_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSource(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetReferrer(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckPolicy() override {
    // The variable is read on each call, so a test can change the policy between calls.
    const bool blocked = Environment(L"KWZ_FAKE_ATTACHMENT_POLICY") == L"bloquear";
    Log(blocked ? L"policy refuses" : L"policy allows");
    return blocked ? E_ACCESSDENIED : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Prompt(HWND, ATTACHMENT_PROMPT, ATTACHMENT_ACTION*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Execute(HWND window, LPCWSTR verb, HANDLE* process) override {
    Log(L"execute");
    if (process) *process = nullptr;
    // ShellExecuteW reports success with a value above 32; anything else becomes E_FAIL. No
    // process handle is ever returned.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(window, verb, path_.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32 ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE SaveWithUI(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ClearClientState() override { return S_OK; }

 private:
  // Starts at one for the creator. CreateInstance's QueryInterface raises it to two, and its
  // Release brings it back to one, held by the caller. When the interface is refused, the count
  // goes from one to zero and the object is deleted.
  LONG references_ = 1;
  std::wstring path_;
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts, because the single factory is a static object that is never deleted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* created = new FakeAttachmentExecute();
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

// The class ID is ignored: any class asked for gets this one factory through its QueryInterface.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID, REFIID iid, void** object) {
  return factory.QueryInterface(iid, object);
}

// Never unloaded while the process runs: the factory is a static object.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }
