#pragma once
// What the signing and verification pages write into their result boxes
// while and after the tax agency component works: the lines of each ending
// and the box's background colour.

#include <cstdint>
#include <string>
#include <vector>

#include "signing/component_call.h"
#include "signing/component_result.h"

namespace kwz::signing {

enum class Operation { kSigning, kVerification };

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kWorkingColour{255, 255, 255};
inline constexpr Colour kSuccessColour{210, 255, 210};
inline constexpr Colour kFailureColour{255, 191, 191};

// The line shown while the component works.
std::string WaitingLine(Operation operation);

// The two lines that report the component's answer: success and the
// certificate's (or signer's) data, or the status code and the message.
// A successful answer that names time-stamps ("Sellada el ... por ...")
// gets each on a line of its own after the data.
std::vector<std::string> AnswerLines(Operation operation, const ComponentResult& result);

// Green for a success, red for any other status code.
Colour AnswerColour(const ComponentResult& result);

// The line that ends every call made on a created component, whether it
// answered or failed.
std::string ClosingLine(Operation operation);

// The two lines for a component that could not be created or whose call
// failed; the box then turns red.
std::vector<std::string> ProcessErrorLines(Operation operation);

// Every line written after the waiting line once the operation has ended,
// in one of the four endings: the answer's two lines and the closing line;
// the closing line and the two error lines for a failed call; the two error
// lines alone when the object could not be created.
std::vector<std::string> EndingLines(Operation operation, const CallOutcome& outcome);

// The answer's colour; red for a call that failed or an object not created.
Colour EndingColour(const CallOutcome& outcome);

}  // namespace kwz::signing
