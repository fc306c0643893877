// aeatfact.dll through the real COM path: self-registration, creation by
// ProgID, late-bound calls by name, and the library embedded as a resource.

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "signing/automation_object.h"
#include "signing/component_error.h"
#include "signing/user_class_registration.h"
#include "taxagency/aeat_fact_batch.h"
#include "taxagency/aeat_fact_progress.h"
#include "taxagency/class_id.h"
#include "taxagency/replaceable_by_users.h"
#include "taxagency/engine/operations.h"
#include "tests/taxagency/aeatfact_library.h"

namespace kwz::taxagency {
namespace {

using testing::AeatfactLibrary;

// The version-independent ProgID that clients pass to creation; its CurVer value points at
// kVersioned.
constexpr wchar_t kVersionIndependent[] = L"AEATFACT.AeatFactCtl";
constexpr wchar_t kVersioned[] = L"AEATFACT.AeatFactCtl.1";
// This path is relative to the root each lookup passes, so the same key is checked under
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
const std::wstring kClsidKey = std::wstring(L"Software\\Classes\\CLSID\\") + kClsidText;

// The default value (or `name`) of `key`; empty when the key or value is missing.
std::wstring ReadString(HKEY root, const std::wstring& key, const wchar_t* name = nullptr) {
  // RegGetValueW takes the size in bytes. sizeof value is 2048 bytes, which holds 1023 characters
  // plus the terminator; a longer value fails the call and reads as empty.
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return {};
  return value;
}

// A key that exists but refuses KEY_READ also reads as missing, since any failure to open returns
// false.
bool KeyExists(HKEY root, const std::wstring& key) {
  ScopedRegKey handle;
  return RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

// Each test starts with COM initialized on its thread and the library loaded from the test
// program's folder. Registering it is left to each test or to the derived fixture.
class AeatfactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.succeeded());
    ASSERT_TRUE(library_.Loaded()) << "aeatfact.dll not found beside the test program";
  }

  ScopedComInit com_;
  AeatfactLibrary library_;
};

// The test program's folder belongs to the user who built it, so the library
// there is registered for that user only; it is created from that
// registration as the program does, whether or not the COM runtime looks at
// the user's classes.
TEST_F(AeatfactTest, RegistersPerUserOnlyFromAFolderTheUserCanWriteAndUnregistersTwice) {
  // This is a precondition: the per-user expectations below only apply to a library that ordinary
  // users can replace.
  ASSERT_TRUE(OrdinaryUsersCanReplace(AeatfactLibrary::Path()));
  ASSERT_EQ(library_.Register(), S_OK);
  // The comparison is ordinal with case ignored (TRUE), so only a path that differs in more than
  // letter case fails.
  EXPECT_EQ(CompareStringOrdinal(ReadString(HKEY_CURRENT_USER, kClsidKey + L"\\InprocServer32").c_str(), -1,
                                 AeatfactLibrary::Path().c_str(), -1, TRUE),
            CSTR_EQUAL);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kClsidKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  // The CLSID key names both ProgIDs, and each ProgID key names the class ID back. The
  // version-independent one also names the versioned one through CurVer.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kClsidKey + L"\\ProgID"), kVersioned);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kClsidKey + L"\\VersionIndependentProgID"), kVersionIndependent);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + kVersionIndependent + L"\\CLSID"),
            kClsidText);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + kVersionIndependent + L"\\CurVer"),
            kVersioned);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + kVersioned + L"\\CLSID"), kClsidText);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClsidKey)) << "machine-wide entry for a library the user can replace";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\") + kVersionIndependent));
  {
    // Creating by ProgID and querying IAeatFactBatch shows that the per-user entries alone let a
    // client reach the object. The block ends the object's life before the library is
    // unregistered.
    signing::AutomationObject object = signing::AutomationObject::Create("AEATFACT.AeatFactCtl");
    ComPtr<IAeatFactBatch> batch;
    EXPECT_EQ(object.Query(__uuidof(IAeatFactBatch), batch.put_void()), S_OK);
  }

  // After unregistering, none of the three keys remains under either root. Creation by ProgID then
  // throws, and a second unregistration still answers S_OK.
  ASSERT_EQ(library_.Unregister(), S_OK);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SCOPED_TRACE(root == HKEY_CURRENT_USER ? "HKCU" : "HKLM");
    EXPECT_FALSE(KeyExists(root, kClsidKey));
    EXPECT_FALSE(KeyExists(root, std::wstring(L"Software\\Classes\\") + kVersionIndependent));
    EXPECT_FALSE(KeyExists(root, std::wstring(L"Software\\Classes\\") + kVersioned));
  }
  EXPECT_THROW(signing::AutomationObject::Create("AEATFACT.AeatFactCtl"), signing::EComponentCreateError);
  EXPECT_EQ(library_.Unregister(), S_OK) << "nothing left to remove is a success";
}

// A user registration that names the library without a full path is not
// followed: the library search would decide what runs.
TEST_F(AeatfactTest, AUserRegistrationWithARelativeLibraryIsNotFollowed) {
  ASSERT_EQ(library_.Register(), S_OK);
  const std::wstring server = kClsidKey + L"\\InprocServer32";
  const std::wstring relative = L"aeatfact.dll";
  // This overwrites the default value of InprocServer32 with a bare file name. The byte count
  // includes the terminating null: (12 + 1) * 2 = 26 bytes for "aeatfact.dll".
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, server.c_str(), nullptr, REG_SZ, relative.c_str(),
                            static_cast<DWORD>((relative.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  ComPtr<IDispatch> object;
  ScopedLibrary from;
  // CreateFromUserClasses must answer REGDB_E_CLASSNOTREG for that entry and leave the out pointer
  // null.
  EXPECT_EQ(signing::CreateFromUserClasses(kVersionIndependent, IID_IDispatch, object.put_void(), from),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
  // This removes the altered entry along with the rest of the registration, so later tests do not
  // see it.
  EXPECT_EQ(library_.Unregister(), S_OK);
}

// Who may replace a library, read from its permissions. Owners and entries of
// the system, the administrators and the installer service are trusted.
TEST(LibraryPermissionsTest, OnlyTrustedAccountsMayChangeAMachineWideLibrary) {
  const std::wstring installer = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  struct Case {
    const char* what;
    std::wstring sddl;
    // The access mask GrantsToUntrusted is asked about, either kRightsToReplaceContent or
    // kRightsToReplaceChildren. The same list can give different answers for the two masks.
    DWORD rights;
    bool untrusted;
  };
  // The rows pin down how permissions are read. An owner who is an ordinary user counts as
  // untrusted even with no entry of their own. An inherit-only entry (IO) for CO does not apply to
  // the object itself. A deny for users ahead of an allow for administrators leaves users unable
  // to write. An empty list grants nothing. The drive-root list is untrusted when checked for
  // content rights but trusted for child rights.
  const Case cases[] = {
      {"a per-machine program folder", L"O:" + installer + L"D:P(A;;FA;;;" + installer +
                                           L")(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)",
       kRightsToReplaceContent, false},
      {"a per-user program folder", L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)",
       kRightsToReplaceContent, true},
      {"owned by a user, no entry for them", L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)", kRightsToReplaceContent, true},
      {"users may modify", L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", kRightsToReplaceContent, true},
      {"everyone may write", L"O:BAD:(A;;FA;;;BA)(A;;FW;;;WD)", kRightsToReplaceContent, true},
      {"signed-in users hold generic write", L"O:SYD:(A;;GW;;;AU)", kRightsToReplaceContent, true},
      {"users may only change the permissions", L"O:BAD:(A;;WD;;;BU)", kRightsToReplaceContent, true},
      {"users may delete it", L"O:BAD:(A;;SD;;;BU)", kRightsToReplaceContent, true},
      {"users read, creators own only what they create", L"O:BAD:(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)",
       kRightsToReplaceContent, false},
      {"users denied writing, administrators allowed", L"O:BAD:(D;;FW;;;BU)(A;;FA;;;BA)", kRightsToReplaceContent,
       false},
      {"an empty permission list: nobody may", L"O:BAD:", kRightsToReplaceContent, false},
      {"a drive root where users may add folders", L"O:SYD:(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)(A;;0x4;;;AU)(A;OICIIO;SDGXGWGR;;;AU)",
       kRightsToReplaceChildren, false},
      {"the same root as a library's own folder", L"O:SYD:(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)(A;;0x4;;;AU)",
       kRightsToReplaceContent, true},
      {"an ancestor where users may delete entries", L"O:SYD:(A;;FA;;;BA)(A;;0x40;;;BU)", kRightsToReplaceChildren,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The conversion allocates the descriptor. ScopedLocalMem takes it at once, so the
    // LocalAlloc'd memory is owned before any expectation runs and is released on each row.
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1, &raw, nullptr))
        << GetLastError();
    ScopedLocalMem descriptor(raw);
    EXPECT_EQ(GrantsToUntrusted(raw, c.rights), c.untrusted);
  }

  // No permission list at all: everyone may do anything.
  SECURITY_DESCRIPTOR open{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  // The buffer is sized for the largest SID and aligned as one. CreateWellKnownSid writes the
  // Administrators SID into it and its real length back into size.
  alignas(SID) BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&open, administrators, FALSE));
  // A DACL marked present but null grants every access to everyone, unlike the empty list above
  // which grants none, so the descriptor must be reported as granting.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  EXPECT_TRUE(GrantsToUntrusted(&open, kRightsToReplaceContent));
  EXPECT_TRUE(GrantsToUntrusted(nullptr, kRightsToReplaceContent)) << "no descriptor proves nothing";
}

TEST_F(AeatfactTest, UnregisteringLeavesAProgIdOfAnotherClassAlone) {
  const std::wstring key = std::wstring(L"Software\\Classes\\") + kVersionIndependent + L"\\CLSID";
  // This is any class ID that differs from the library's own.
  const std::wstring other = L"{00000000-1111-2222-3333-444444444444}";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, other.c_str(),
                            static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // Unregister must answer S_OK and leave the planted value untouched, because it names another
  // class.
  EXPECT_EQ(library_.Unregister(), S_OK);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key), other);
  // This cleans up the planted key by hand, since Unregister left it in place.
  RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Classes\\") + kVersionIndependent).c_str());
}

TEST_F(AeatfactTest, ClassObjectRefusesAggregationAndOtherClasses) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(library_.GetClassObject(kClsidAeatFactCtl, IID_IClassFactory, factory.put_void()), S_OK);
  ComPtr<IUnknown> object;
  ComPtr<IUnknown> outer;
  // This first instance, made without aggregation, only serves as the outer unknown in the next
  // call.
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.put_void()), S_OK);
  // A non-null outer unknown is refused with CLASS_E_NOAGGREGATION, and the out pointer stays
  // null.
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, object.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(object);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, object.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(object);

  ComPtr<IClassFactory> none;
  // Any GUID other than kClsidAeatFactCtl must be refused; IID_IDispatch is used as one such GUID.
  EXPECT_EQ(library_.GetClassObject(IID_IDispatch, IID_IClassFactory, none.put_void()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(none);
}

// CanUnloadNow answers S_OK only when no class object, instance or LockServer lock is alive. The
// steps release them one kind at a time, checking S_FALSE until the last is gone.
TEST_F(AeatfactTest, CanUnloadOnlyWithoutObjectsOrLocks) {
  ASSERT_EQ(library_.CanUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(library_.GetClassObject(kClsidAeatFactCtl, IID_IClassFactory, factory.put_void()), S_OK);
  EXPECT_EQ(library_.CanUnloadNow(), S_FALSE) << "a class object is alive";
  ComPtr<IDispatch> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, object.put_void()), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory.reset();
  EXPECT_EQ(library_.CanUnloadNow(), S_FALSE) << "an object and a lock are alive";
  object.reset();
  EXPECT_EQ(library_.CanUnloadNow(), S_FALSE) << "a lock is alive";
  // The lock is dropped through a fresh class object, because the first was released. Getting it
  // adds a live class object again, which the reset below ends before the final S_OK check.
  ASSERT_EQ(library_.GetClassObject(kClsidAeatFactCtl, IID_IClassFactory, factory.put_void()), S_OK);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  factory.reset();
  EXPECT_EQ(library_.CanUnloadNow(), S_OK);
}

// With the class registered, objects created by ProgID as a client would.
class RegisteredAeatfactTest : public AeatfactTest {
 protected:
  void SetUp() override {
    AeatfactTest::SetUp();
    // Registering first lets AutomationObject::Create find the ProgID. The local wrapper goes out
    // of scope once object_ holds the IDispatch from QueryInterface.
    ASSERT_EQ(library_.Register(), S_OK);
    // As a client creates it: the system's classes, or else the user's own.
    signing::AutomationObject created = signing::AutomationObject::Create("AEATFACT.AeatFactCtl");
    ASSERT_EQ(created.Query(IID_IDispatch, object_.put_void()), S_OK);
  }
  void TearDown() override {
    // object_ is released first, ending the fixture's instance before the class's entries are
    // removed.
    object_.reset();
    EXPECT_EQ(library_.Unregister(), S_OK);
  }

  // GetIDsOfNames takes non-const LPOLESTR, so the name is copied into a writable wstring. The
  // result is DISPID_UNKNOWN unless the object writes an id.
  DISPID IdOf(const wchar_t* name) {
    std::wstring text = name;
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "name " << text.c_str();
    return id;
  }

  struct Answer {
    HRESULT hr;
    std::wstring text;
    UINT badArgument;
  };
  // Invokes `id` with `args` as given (last parameter first, as Invoke wants them).
  Answer Invoke(DISPID id, ScopedVariantArray& args, WORD flags = DISPATCH_METHOD, UINT namedCount = 0) {
    // There is one named-argument slot. With namedCount 1, the call reports rgvarg[0] as named
    // with DISPID 0; the tests use it only to provoke DISP_E_NONAMEDARGS.
    DISPID named[] = {0};
    DISPPARAMS params{args.data(), namedCount ? named : nullptr, static_cast<UINT>(args.size()), namedCount};
    ScopedVariant result;
    ScopedExcepInfo error;
    // The starting value is one no argument position here can have, so a check of badArgument
    // shows whether the object wrote it.
    UINT badArgument = 12345;
    const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.get(), error.get(),
                                       &badArgument);
    std::wstring text;
    // Only a BSTR result is read, using its stored length so embedded nulls survive. Any other
    // result type gives empty text.
    if (V_VT(result.get()) == VT_BSTR) text.assign(V_BSTR(result.get()), SysStringLen(V_BSTR(result.get())));
    return {hr, text, badArgument};
  }

  ComPtr<IDispatch> object_;
};

void SetText(VARIANT& v, const wchar_t* text) {
  // The old contents of v are overwritten without VariantClear, so this is meant for empty
  // variants only.
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocString(text);
}

TEST_F(RegisteredAeatfactTest, AnswersItsInterfacesOnlyWithoutTypeInformation) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(object_->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
  // The progress interface is the same object: its IUnknown is the one above.
  ComPtr<IAeatFactProgress> progress;
  ASSERT_EQ(object_->QueryInterface(__uuidof(IAeatFactProgress), progress.put_void()), S_OK);
  ComPtr<IUnknown> again;
  EXPECT_EQ(progress->QueryInterface(IID_IUnknown, again.put_void()), S_OK);
  // Equal IUnknown pointers from two interfaces are the COM identity rule: both interfaces belong
  // to one object.
  EXPECT_EQ(again.get(), unknown.get());
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(object_->QueryInterface(IID_IClassFactory, factory.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(factory);
  UINT count = 99;
  // No type information is offered: the count is zero with S_OK, so clients bind by name through
  // GetIDsOfNames.
  EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

TEST_F(RegisteredAeatfactTest, LooksUpNamesWithoutRegardToCase) {
  struct Case {
    const wchar_t* name;
    HRESULT hr;
    bool known;
  };
  // Names match regardless of case but only in full. Extra or missing letters, and the empty name,
  // give DISP_E_UNKNOWNNAME.
  const Case cases[] = {
      {L"FIRMA", S_OK, true},     {L"firma", S_OK, true},   {L"Verifica", S_OK, true},
      {L"FIRMAR", DISP_E_UNKNOWNNAME, false}, {L"FIRM", DISP_E_UNKNOWNNAME, false}, {L"", DISP_E_UNKNOWNNAME, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "name \"" << std::wstring(c.name).c_str() << "\"");
    std::wstring text = c.name;
    LPOLESTR names[] = {text.data()};
    // 777 is overwritten on either outcome: a known name gets its id and an unknown one
    // DISPID_UNKNOWN, which the known flag checks.
    DISPID id = 777;
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), c.hr);
    EXPECT_EQ(id != DISPID_UNKNOWN, c.known);
  }
  EXPECT_EQ(IdOf(L"firma"), IdOf(L"FIRMA"));
  EXPECT_NE(IdOf(L"FIRMA"), IdOf(L"VERIFICA"));

  // Parameter names are not known: the method's id comes back, the rest unknown.
  std::wstring method = L"FIRMA";
  std::wstring parameter = L"source";
  LPOLESTR names[] = {method.data(), parameter.data()};
  DISPID ids[2] = {0, 0};
  // The failure code covers the whole call even though the first name was found.
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], IdOf(L"FIRMA"));
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(RegisteredAeatfactTest, RejectsCallsItCannotServe) {
  struct Case {
    const char* name;
    const wchar_t* method;
    size_t arguments;
    WORD flags;
    UINT named;
    HRESULT hr;
  };
  // FIRMA takes exactly three arguments and VERIFICA exactly two. One argument too many or too
  // few, any named argument, and a property put or get instead of a method call are each refused
  // with the code in their row.
  const Case cases[] = {
      {"FIRMA with two", L"FIRMA", 2, DISPATCH_METHOD, 0, DISP_E_BADPARAMCOUNT},
      {"FIRMA with four", L"FIRMA", 4, DISPATCH_METHOD, 0, DISP_E_BADPARAMCOUNT},
      {"VERIFICA with none", L"VERIFICA", 0, DISPATCH_METHOD, 0, DISP_E_BADPARAMCOUNT},
      {"VERIFICA with three", L"VERIFICA", 3, DISPATCH_METHOD, 0, DISP_E_BADPARAMCOUNT},
      {"named argument", L"VERIFICA", 2, DISPATCH_METHOD, 1, DISP_E_NONAMEDARGS},
      {"property put", L"FIRMA", 3, DISPATCH_PROPERTYPUT, 0, DISP_E_MEMBERNOTFOUND},
      {"property get", L"VERIFICA", 2, DISPATCH_PROPERTYGET, 0, DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariantArray args(c.arguments);
    // Every argument is valid text, so only the count, named arguments or flags decide the result.
    for (size_t i = 0; i < c.arguments; ++i) SetText(args[i], L"x");
    EXPECT_EQ(Invoke(IdOf(c.method), args, c.flags, c.named).hr, c.hr);
  }
  ScopedVariantArray none(0);
  // 4242 is a DISPID that no name lookup returned; it must give DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(Invoke(4242, none).hr, DISP_E_MEMBERNOTFOUND);
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  // The call passes IID_IDispatch where Invoke requires IID_NULL. It has no arguments and null
  // result, exception and argument-error pointers, and only the interface code is expected.
  EXPECT_EQ(object_->Invoke(IdOf(L"FIRMA"), IID_IDispatch, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                            nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

TEST_F(RegisteredAeatfactTest, AnswersWhatTheEngineAnswers) {
  // The ñ makes the paths non-ASCII, so the comparison also checks that text crosses the BSTR
  // boundary unchanged.
  const std::wstring source = L"C:\\no existe\\factura ñ.fp3";
  const std::wstring destination = L"C:\\no existe\\factura ñ.fp3kwz";
  ScopedVariantArray firma(3);  // last parameter first
  SetText(firma[2], source.c_str());
  SetText(firma[1], L"12345678Z");
  SetText(firma[0], destination.c_str());
  const Answer signedAnswer = Invoke(IdOf(L"FIRMA"), firma);
  ASSERT_EQ(signedAnswer.hr, S_OK);
  // The object's answer must equal what the engine's Firma returns for the same arguments when
  // called directly in the test process.
  EXPECT_EQ(signedAnswer.text, Firma(source, L"12345678Z", destination));

  ScopedVariantArray verifica(2);
  SetText(verifica[1], destination.c_str());
  SetText(verifica[0], source.c_str());
  // Scripting clients call methods that return a value as METHOD | PROPERTYGET.
  const Answer verifiedAnswer = Invoke(IdOf(L"verifica"), verifica, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  ASSERT_EQ(verifiedAnswer.hr, S_OK);
  EXPECT_EQ(verifiedAnswer.text, Verifica(destination, source));
  // Non-empty text rules out both sides agreeing only because each answered nothing.
  EXPECT_FALSE(verifiedAnswer.text.empty());

  // The same arguments are reused with the result, exception and argument-error pointers all null,
  // so the object may write through none of them.
  DISPPARAMS params{verifica.data(), nullptr, 2, 0};
  EXPECT_EQ(object_->Invoke(IdOf(L"VERIFICA"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                            nullptr, nullptr),
            S_OK)
      << "a caller may ignore the result";
}

// IAeatFactBatch beside IDispatch: the same answers as FIRMA and VERIFICA,
// no signers after a failure, and its pointers and indexes checked. Its
// successful calls are tested through kwz-cli with real certificates.
TEST_F(RegisteredAeatfactTest, BatchInterfaceAnswersAsTheMethodsAndChecksItsArguments) {
  ComPtr<IAeatFactBatch> batch;
  ASSERT_EQ(object_->QueryInterface(__uuidof(IAeatFactBatch), batch.put_void()), S_OK);
  const std::wstring source = L"C:\\no existe\\factura ñ.pdf";
  const std::wstring destination = L"C:\\no existe\\factura ñ.pdf.kwz";
  const auto text = [](const ScopedBstr& b) { return std::wstring(b.get(), SysStringLen(b.get())); };

  ScopedBstr answer;
  // Each ScopedBstr temporary lives until the end of the full expression, so its BSTR stays valid
  // for the whole Sign call.
  ASSERT_EQ(batch->Sign(ScopedBstr(SysAllocString(source.c_str())).get(), ScopedBstr(SysAllocString(L"12345678Z")).get(),
                        ScopedBstr(SysAllocString(destination.c_str())).get(), nullptr, answer.put()),
            S_OK);
  EXPECT_EQ(text(answer), Firma(source, L"12345678Z", destination));
  ScopedBstr verified;
  // Verify takes a third text that VERIFICA does not, yet its answer must still equal
  // Verifica(destination, source).
  ASSERT_EQ(batch->Verify(ScopedBstr(SysAllocString(destination.c_str())).get(),
                          ScopedBstr(SysAllocString(source.c_str())).get(), ScopedBstr(SysAllocString(L"B12345674")).get(),
                          nullptr, verified.put()),
            S_OK);
  EXPECT_EQ(text(verified), Verifica(destination, source));

  // Starting at 99 shows that GetSignerCount really writes the count.
  ULONG count = 99;
  EXPECT_EQ(batch->GetSignerCount(&count), S_OK);
  EXPECT_EQ(count, 0u) << "no signers after a failure";
  ScopedBstr field;
  // With no signers, index 0 is out of range: the call answers E_INVALIDARG and leaves the out
  // BSTR null.
  EXPECT_EQ(batch->GetSignerField(0, 0, field.put()), E_INVALIDARG);
  EXPECT_FALSE(field);
  // A null out pointer is refused with E_POINTER for GetSignerField, GetSignerCount and Sign
  // alike.
  EXPECT_EQ(batch->GetSignerField(0, 0, nullptr), E_POINTER);
  EXPECT_EQ(batch->GetSignerCount(nullptr), E_POINTER);
  EXPECT_EQ(batch->Sign(nullptr, nullptr, nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(RegisteredAeatfactTest, TakesArgumentsByReferenceAndConvertsOthersToText) {
  ScopedBstr byReference(SysAllocString(L"origen.fp3"));
  ScopedVariantArray args(3);
  // A BSTR passed by reference must be followed to its string, so the source reads as
  // "origen.fp3".
  V_VT(&args[2]) = VT_BSTR | VT_BYREF;
  BSTR bstr = byReference.get();
  V_BSTRREF(&args[2]) = &bstr;
  // A VT_I4 is converted to its decimal text: 12345678 becomes "12345678", as the expected Firma
  // call below shows.
  V_VT(&args[1]) = VT_I4;
  V_I4(&args[1]) = 12345678;
  V_VT(&args[0]) = VT_BSTR;  // a null BSTR is the empty text
  V_BSTR(&args[0]) = nullptr;
  const Answer answer = Invoke(IdOf(L"FIRMA"), args);
  ASSERT_EQ(answer.hr, S_OK);
  EXPECT_EQ(answer.text, Firma(L"origen.fp3", L"12345678", L""));

  struct Case {
    const char* name;
    UINT nullAt;  // position in rgvarg
  };
  const Case cases[] = {{"destination is Null", 0}, {"source is Null", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariantArray withNull(3);
    for (UINT i = 0; i < 3; ++i) SetText(withNull[i], L"x");
    // VariantClear frees the BSTR that SetText put there before the slot becomes VT_NULL.
    VariantClear(&withNull[c.nullAt]);
    V_VT(&withNull[c.nullAt]) = VT_NULL;
    // A Null argument is refused rather than read as empty text. badArgument names its rgvarg
    // position: 0 for the destination and 2 for the source, counting from the last parameter.
    const Answer rejected = Invoke(IdOf(L"FIRMA"), withNull);
    EXPECT_EQ(rejected.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(rejected.badArgument, c.nullAt);
  }
}

TEST(AeatfactResourceTest, ProgramCarriesTheLibraryByteForByte) {
  // The test program carries the library as an RCDATA resource named aeatfact; it must match the
  // file beside the program exactly.
  const HRSRC resource = FindResourceW(nullptr, L"aeatfact", MAKEINTRESOURCEW(10));  // RT_RCDATA
  ASSERT_NE(resource, nullptr);
  const HGLOBAL loaded = LoadResource(nullptr, resource);
  ASSERT_NE(loaded, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(loaded));
  // The bytes are copied using the resource's own size, so a size difference alone fails the
  // comparison.
  const std::string embedded(bytes, SizeofResource(nullptr, resource));

  std::ifstream file(std::filesystem::path(AeatfactLibrary::Path()), std::ios::binary);
  ASSERT_TRUE(file);
  const std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A non-empty file rules out passing merely because both sides are empty.
  EXPECT_GT(onDisk.size(), 0u);
  EXPECT_TRUE(embedded == onDisk) << "resource " << embedded.size() << " bytes, file " << onDisk.size();
}

}  // namespace
}  // namespace kwz::taxagency
