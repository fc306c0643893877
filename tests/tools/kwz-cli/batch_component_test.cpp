// The component as a batch calls it, when it is another maker's: no
// IAeatFactBatch, so FIRMA and VERIFICA by name with the files as text, the
// answer split as the window splits it and no signers' fields.

#include "tools/kwz-cli/batch_component.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/signing/fake_dispatch.h"

namespace kwz::cli {
namespace {

using signing::FakeDispatch;

TEST(BatchComponentTest, AnotherMakersComponentIsCalledByNameAndReadAsText) {
  struct Case {
    const char* name;
    const wchar_t* method;
    std::function<FileOutcome(BatchComponent&)> call;
    std::vector<std::wstring> arguments;
    const wchar_t* answer;  // nullptr: the call raises an error
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"signing", L"FIRMA",
       [](BatchComponent& c) { return c.Sign("C:\\lote\\factura ñ.pdf", "B12345674", "C:\\lote\\factura ñ.pdf.kwz", {}); },
       {L"C:\\lote\\factura ñ.pdf", L"B12345674", L"C:\\lote\\factura ñ.pdf.kwz"}, L"00Titular: EMPRESA", "00",
       "Titular: EMPRESA"},
      {"verifying, no expected signer asked for", L"VERIFICA",
       [](BatchComponent& c) { return c.Verify("a.kwz", "a", "", {}); }, {L"a.kwz", L"a"}, L"22Modificado", "22",
       "Modificado"},
      {"a call that fails", L"VERIFICA", [](BatchComponent& c) { return c.Verify("a.kwz", "a", "", {}); },
       {L"a.kwz", L"a"}, nullptr, "99", "Error en la llamada al objeto AEAT: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDispatch fake;
    fake.knownName = c.method;
    if (c.answer) {
      fake.answer = [&](VARIANT* result, EXCEPINFO*) {
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = SysAllocString(c.answer);
      };
    } else {
      fake.invokeResult = E_FAIL;
    }
    {
      BatchComponent component(signing::Wrap(fake));
      EXPECT_FALSE(component.Batched());
      const FileOutcome outcome = c.call(component);
      EXPECT_EQ(outcome.code, c.code);
      EXPECT_EQ(outcome.message.rfind(c.message, 0), 0u) << outcome.message;
      EXPECT_FALSE(outcome.signersKnown);
      EXPECT_TRUE(outcome.signers.empty());
    }
    EXPECT_EQ(fake.calledName, c.method);
    EXPECT_EQ(fake.received, c.arguments);
    EXPECT_EQ(fake.references, 0u) << "the object is released";
  }
}

}  // namespace
}  // namespace kwz::cli
