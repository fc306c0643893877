// The caller of the tax agency component: against a fake automation object for
// what the real one never does (raise errors, answer oddly), and against
// aeatfact.dll through the real COM path for creation and lookup by name.

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "signing/automation_object.h"
#include "signing/com_component.h"
#include "signing/com_component_factory.h"
#include "signing/component_error.h"
#include "taxagency/engine/operations.h"
#include "tests/signing/fake_dispatch.h"
#include "tests/taxagency/aeatfact_library.h"

namespace kwz::signing {
namespace {

// Each case calls one method through ComComponent on the fake. It checks that the call looked the
// method up by name, invoked it as a plain method with no named arguments, and passed every
// argument as a BSTR.
TEST(ComComponentTest, CallsByNameWithTextArgumentsInOrder) {
  struct Case {
    const char* name;
    std::function<ComponentResult(ComComponent&)> call;
    const wchar_t* method;
    std::vector<std::wstring> arguments;
  };
  const Case cases[] = {
      {"FIRMA", [](ComComponent& c) { return c.Firma("C:\\datos\\factura ñ.fp3", "B12345678", "C:\\datos\\f.fp3kwz"); },
       L"FIRMA", {L"C:\\datos\\factura ñ.fp3", L"B12345678", L"C:\\datos\\f.fp3kwz"}},
      {"VERIFICA", [](ComComponent& c) { return c.Verifica("C:\\datos\\f.fp3kwz", "C:\\datos\\f.fp3"); },
       L"VERIFICA", {L"C:\\datos\\f.fp3kwz", L"C:\\datos\\f.fp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDispatch fake;
    // The fake resolves only a name equal to knownName. Any other name fails lookup.
    fake.knownName = c.method;
    {
      // The inner scope destroys the component, so the reference count can be checked back at zero
      // afterwards.
      ComComponent component(Wrap(fake));
      const ComponentResult result = c.call(component);
      // The fake's default answer, 00ok, splits into the code 00 and the detail ok.
      EXPECT_EQ(result.StatusCode, "00");
      EXPECT_EQ(result.Detail, "ok");
    }
    EXPECT_EQ(fake.calledName, c.method);
    EXPECT_EQ(fake.calledFlags, DISPATCH_METHOD);
    EXPECT_EQ(fake.calledNamedArgs, 0u);
    // The fake reads rgvarg from its last entry down. Finding the caller's order in received
    // therefore shows that the component stored the arguments reversed, as IDispatch expects. The
    // ñ in a path checks the text conversion.
    EXPECT_EQ(fake.received, c.arguments);
    EXPECT_EQ(fake.receivedTypes, std::vector<VARTYPE>(c.arguments.size(), VT_BSTR));
    EXPECT_EQ(fake.references, 0u) << "the object is released";
  }
}

TEST(ComComponentTest, TakesTheResultAsText) {
  struct Case {
    const char* name;
    std::function<void(VARIANT*)> set;
    bool isText;
    const char* text;
  };
  // Text comes back as it is. A null BSTR and VT_EMPTY both read as empty text, while VT_NULL and
  // a non-text type raise a call error.
  const Case cases[] = {
      {"text", [](VARIANT* r) { V_VT(r) = VT_BSTR; V_BSTR(r) = SysAllocString(L"00José"); }, true, "00José"},
      {"null BSTR is empty text", [](VARIANT* r) { V_VT(r) = VT_BSTR; V_BSTR(r) = nullptr; }, true, ""},
      {"Empty is empty text", [](VARIANT* r) { V_VT(r) = VT_EMPTY; }, true, ""},
      {"Null is a failed call", [](VARIANT* r) { V_VT(r) = VT_NULL; }, false, ""},
      {"a number is not text", [](VARIANT* r) { V_VT(r) = VT_I4; V_I4(r) = 0; }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDispatch fake;
    // Replaces the fake's default answer with what each case puts into the result.
    fake.answer = [&](VARIANT* result, EXCEPINFO*) { c.set(result); };
    {
      AutomationObject object = Wrap(fake);
      if (c.isText) {
        EXPECT_EQ(object.Call("FIRMA", {"a", "b", "c"}), c.text);
      } else {
        EXPECT_THROW(object.Call("FIRMA", {"a", "b", "c"}), EComponentCallError);
      }
    }
    EXPECT_EQ(fake.references, 0u);
  }
}

// Fills the error details only when called back through pfnDeferredFillIn. The expected
// description and code can only come from here, since Invoke sets nothing else.
HRESULT STDAPICALLTYPE DeferredFillIn(EXCEPINFO* error) {
  error->bstrDescription = SysAllocString(L"Certificado revocado");
  error->scode = static_cast<HRESULT>(0x80040202);
  return S_OK;
}

// Covers each way a call can fail: a name lookup failure, a failing HRESULT from Invoke, and
// DISP_E_EXCEPTION with details given directly, filled in late, or given only as an application
// wCode.
TEST(ComComponentTest, ReportsFailedCallsAsCallErrors) {
  struct Case {
    const char* name;
    const char* method;
    HRESULT invokeResult;
    std::function<void(EXCEPINFO*)> raise;
    HRESULT code;
    const char* messagePart;
  };
  // In the first case Invoke itself would succeed, but FIRMAR is not the fake's known name, so the
  // error comes from the lookup. In the last case no scode is set, so the expected code is the
  // wCode 1001.
  const Case cases[] = {
      {"unknown name", "FIRMAR", S_OK, nullptr, DISP_E_UNKNOWNNAME, "\"FIRMAR\""},
      {"wrong argument count", "FIRMA", DISP_E_BADPARAMCOUNT, nullptr, DISP_E_BADPARAMCOUNT, "\"FIRMA\""},
      {"error raised with a description", "FIRMA", DISP_E_EXCEPTION,
       [](EXCEPINFO* e) {
         e->scode = static_cast<HRESULT>(0x80040201);
         e->bstrSource = SysAllocString(L"AEATFACT");
         e->bstrDescription = SysAllocString(L"Certificado caducado");
       },
       static_cast<HRESULT>(0x80040201), "Certificado caducado"},
      {"error raised with deferred fill-in", "FIRMA", DISP_E_EXCEPTION,
       [](EXCEPINFO* e) { e->pfnDeferredFillIn = DeferredFillIn; }, static_cast<HRESULT>(0x80040202),
       "Certificado revocado"},
      {"error raised with an application code", "FIRMA", DISP_E_EXCEPTION, [](EXCEPINFO* e) { e->wCode = 1001; },
       1001, "código 1001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDispatch fake;
    fake.invokeResult = c.invokeResult;
    // The fake runs answer only when Invoke returns S_OK or DISP_E_EXCEPTION, so raise fills
    // EXCEPINFO only in the exception cases.
    if (c.raise) fake.answer = [&](VARIANT*, EXCEPINFO* error) { c.raise(error); };
    try {
      // The temporary AutomationObject is destroyed before references is checked, even when Call
      // throws.
      Wrap(fake).Call(c.method, {"a", "b", "c"});
      ADD_FAILURE() << "no error";
    } catch (const EComponentCallError& e) {
      EXPECT_EQ(e.Code(), c.code);
      EXPECT_NE(e.Message().find(c.messagePart), std::string::npos) << e.Message();
    }
    EXPECT_EQ(fake.references, 0u);
  }
}

// aeatfact.dll through the real COM path: registered by the test and
// unregistered again, so that other tests find the prefix as it was.
class RealComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.succeeded());
    ASSERT_TRUE(library_.Loaded());
    // Unregistering here makes every test start unregistered, whatever was left before, so the
    // first creation attempt must fail.
    ASSERT_EQ(library_.Unregister(), S_OK);
  }
  void TearDown() override { EXPECT_EQ(library_.Unregister(), S_OK); }

  // com_ is declared before library_, so COM is initialised before the library is set up and is
  // released after it, by member construction order.
  ScopedComInit com_;
  testing::AeatfactLibrary library_;
};

TEST_F(RealComponentTest, CreatingFailsClearlyUntilRegistered) {
  try {
    ComComponentFactory().Create();
    ADD_FAILURE() << "created without registration";
  } catch (const EComponentCreateError& e) {
    EXPECT_TRUE(FAILED(e.Code()));
    EXPECT_NE(e.Message().find("\"AEATFACT.AeatFactCtl\""), std::string::npos) << e.Message();
    // Our own Spanish words, not the system's text in its own language.
    EXPECT_NE(e.Message().find("no está registrada"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find("not registered"), std::string::npos) << e.Message();
  }
  // Creation succeeds once registered. An unknown ProgID still raises the create error.
  ASSERT_EQ(library_.Register(), S_OK);
  EXPECT_NE(ComComponentFactory().Create(), nullptr);
  EXPECT_THROW(ComComponentFactory("Kwz.NoSuchClass").Create(), EComponentCreateError);
}

TEST_F(RealComponentTest, FirmaAndVerificaAnswerTheEngineText) {
  ASSERT_EQ(library_.Register(), S_OK);
  // The paths need not exist. The test only checks that the call through COM gives the same code
  // and detail as calling the engine directly with the same wide text.
  const std::string source = "C:\\no existe\\factura ñ.fp3";
  const std::string destination = "C:\\no existe\\factura ñ.fp3kwz";
  ComComponentFactory factory;

  const ComponentResult signedResult = factory.Create()->Firma(source, "12345678Z", destination);
  const ComponentResult signedExpected = ComponentResult::FromText(
      WideToUtf8(taxagency::Firma(Utf8ToWide(source), L"12345678Z", Utf8ToWide(destination))));
  EXPECT_EQ(signedResult.StatusCode, signedExpected.StatusCode);
  EXPECT_EQ(signedResult.Detail, signedExpected.Detail);

  const ComponentResult verified = factory.Create()->Verifica(destination, source);
  const ComponentResult verifiedExpected =
      ComponentResult::FromText(WideToUtf8(taxagency::Verifica(Utf8ToWide(destination), Utf8ToWide(source))));
  EXPECT_EQ(verified.StatusCode, verifiedExpected.StatusCode);
  EXPECT_EQ(verified.Detail, verifiedExpected.Detail);
}

TEST_F(RealComponentTest, UnknownNamesAndWrongCountsAreCallErrors) {
  ASSERT_EQ(library_.Register(), S_OK);
  // Creating the object directly by kProgId lets any method name and argument count be sent.
  AutomationObject object = AutomationObject::Create(kProgId);
  struct Case {
    const char* method;
    std::vector<std::string_view> arguments;
    HRESULT code;
  };
  // VERIFICA takes two arguments, so three is a bad count, just as two is for FIRMA.
  const Case cases[] = {
      {"FIRMAR", {"a", "b", "c"}, DISP_E_UNKNOWNNAME},
      {"FIRMA", {"a", "b"}, DISP_E_BADPARAMCOUNT},
      {"VERIFICA", {"a", "b", "c"}, DISP_E_BADPARAMCOUNT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    try {
      object.Call(c.method, c.arguments);
      ADD_FAILURE() << "no error";
    } catch (const EComponentCallError& e) {
      EXPECT_EQ(e.Code(), c.code) << e.Message();
    }
  }
}

// Reads the whole file as raw bytes, so CR LF and zero bytes stay as they are. A file that cannot
// be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces any content with the bytes as given. The stream closes at the end of the statement.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Signs and verifies through COM with the demo certificates of the run's
// prefix (CIF B12345674 in the user's "My" store, its root trusted).
TEST_F(RealComponentTest, SignsAndVerifiesWithTheDemoCertificate) {
  ASSERT_EQ(library_.Register(), S_OK);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"kwz-com-round-trip";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path source = folder / L"factura ñ 1.fp3";
  const std::filesystem::path signedFile = folder / L"factura ñ 1.fp3kwz";
  const std::filesystem::path extracted = folder / L"extraído.fp3";
  const char kDocument[] = "Factura n\xC3\xBAmero 1\r\n\0binario\xFF";
  // Subtracting one drops only the literal's terminator, so the embedded zero byte and the 0xFF
  // stay in the document.
  const std::string document(kDocument, sizeof kDocument - 1);
  WriteFile(source, document);
  // Paths reach the component as UTF-8 converted from the wide path, so ñ and í survive.
  const auto utf8 = [](const std::filesystem::path& p) { return WideToUtf8(p.wstring()); };
  ComComponentFactory factory;

  const ComponentResult signedResult = factory.Create()->Firma(utf8(source), "B12345674", utf8(signedFile));
  ASSERT_EQ(signedResult.StatusCode, "00") << signedResult.Detail;
  EXPECT_NE(signedResult.Detail.find("B12345674"), std::string::npos) << signedResult.Detail;

  const ComponentResult verified = factory.Create()->Verifica(utf8(signedFile), utf8(extracted));
  ASSERT_EQ(verified.StatusCode, "00") << verified.Detail;
  EXPECT_NE(verified.Detail.find("B12345674"), std::string::npos) << verified.Detail;
  // The extracted content must match the original byte for byte.
  EXPECT_EQ(ReadFile(extracted), document);

  // A signed file altered by one character fails, and the existing
  // destination survives the failure.
  std::string altered = ReadFile(signedFile);
  const size_t middle = altered.size() / 2;
  // Writes A, or B when the byte already was A, so the middle byte always changes.
  altered[middle] = altered[middle] == 'A' ? 'B' : 'A';
  WriteFile(signedFile, altered);
  // Content the failing verification must leave in place.
  WriteFile(extracted, "anterior");
  const ComponentResult rejected = factory.Create()->Verifica(utf8(signedFile), utf8(extracted));
  EXPECT_FALSE(rejected.Succeeded());
  // Even a failure carries a two-character status code.
  EXPECT_EQ(rejected.StatusCode.size(), 2u);
  EXPECT_EQ(ReadFile(extracted), "anterior");

  // Signing for a NIF with no certificate in the store must fail.
  const ComponentResult unknownSigner = factory.Create()->Firma(utf8(source), "99999999R", utf8(signedFile));
  EXPECT_FALSE(unknownSigner.Succeeded());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kwz::signing
