// What a caller that listens and may cancel is told by Firma and Verifica:
// the percentages, and a cancel at each place where an operation looks for
// one, which must leave nothing behind.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "taxagency/engine/operations.h"
#include "tests/taxagency/engine/engine_test_support.h"

namespace kwz::taxagency {
namespace {

using namespace testing;

// Three read buffers and a bit, so that the input goes through in pieces.
constexpr size_t kContentSize = (3 << 20) + 12345;
constexpr wchar_t kCancelled[] = L"30Operación cancelada";

struct Operation {
  const char* name;
  std::function<std::wstring(const OperationContext&)> run;
};

class ProgressTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Signed(Content(kContentSize), kCompany, L"signed.kwz");  // and plain.bin
  }

  // Signing the plain file, and verifying the signed one, each into an
  // existing destination.
  std::vector<Operation> Operations() const {
    return {
        {"Firma",
         [this](const OperationContext& c) { return Firma(Path(L"plain.bin"), kCompany, Path(L"out.kwz"), c); }},
        {"Verifica", [this](const OperationContext& c) { return Verifica(Path(L"signed.kwz"), Path(L"out.bin"), c); }},
    };
  }
};

TEST_F(ProgressTest, PercentagesStartAtZeroRiseOnceEachAndEndAtOneHundred) {
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    std::vector<int> told;
    OperationContext context;
    context.progress = [&](int percent) { told.push_back(percent); };
    const std::wstring answer = operation.run(context);
    ASSERT_EQ(Code(answer), "00") << Narrow(answer);
    ASSERT_GE(told.size(), 5u) << "0, a value per piece read, 100";
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 100);
    for (size_t i = 1; i < told.size(); ++i) EXPECT_LT(told[i - 1], told[i]) << "at " << i;
    EXPECT_LT(told[told.size() - 2], 100) << "100 is told once, at the end";
  }
}

// The flag is set before the k-th time the operation looks at it, for every
// k until the operation runs past its last look and succeeds. Every cancel
// answers the cancel status, writes nothing, leaves the existing
// destination byte for byte and leaves no temporary file; 100 is never told.
TEST_F(ProgressTest, CancelAtEveryLookWritesNothing) {
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    const std::vector<fs::path> before = [&] {
      Write(Path(L"out.kwz"), "anterior");
      Write(Path(L"out.bin"), "anterior");
      return Files();
    }();
    int cancelled = 0;
    for (int k = 1; k < 1000; ++k) {
      SCOPED_TRACE(k);
      int looks = 0;
      bool toldEnd = false;
      OperationContext context;
      context.cancel = [&] { return ++looks >= k; };
      context.progress = [&](int percent) { toldEnd = toldEnd || percent == 100; };
      const std::wstring answer = operation.run(context);
      if (Code(answer) == "00") break;
      ++cancelled;
      ASSERT_EQ(answer, kCancelled);
      EXPECT_FALSE(toldEnd);
      EXPECT_EQ(Read(Path(L"out.kwz")), "anterior");
      EXPECT_EQ(Read(Path(L"out.bin")), "anterior");
      EXPECT_EQ(Files(), before);
    }
    // At the start, after each of the four pieces, and before the output
    // replaces the destination, at the least.
    EXPECT_GE(cancelled, 6);
  }
}

}  // namespace
}  // namespace kwz::taxagency
