#pragma once
// The two operations of the tax agency component, independent of COM.
// Paths and the CIF/NIF arrive as UTF-16 (from the automation call's BSTR
// arguments); the answer is the component's result text: a two-character
// status code followed by the detail, "00" meaning success.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "taxagency/engine/signer_details.h"

namespace kwz::taxagency {

class OperationSession;

// What an operation may use beyond its arguments. The defaults are what the
// automation methods use; callers that need more (tests, batches) set more.
struct OperationContext {
  // The longest total wait for the network in one verification, or in one
  // stamped signature (the authority and the checks of its certificate):
  // the answer comes well within half a minute even when every server
  // keeps silent.
  std::chrono::milliseconds networkTime{20000};
  // Told the share of the operation done, in whole percent, on the
  // operation's thread: 0 once the input is open, then each new value as
  // the input's bytes go through, 100 only once the operation has
  // succeeded. Empty: nobody listens.
  std::function<void(int percent)> progress;
  // Asked between pieces of work, from the operation's thread: once it
  // answers true the operation stops, writes nothing, leaves an existing
  // destination as it was and answers kCancelled. Empty: never.
  std::function<bool()> cancel;
  // Kept between the operations of one caller, a batch: chains and CRLs,
  // signing certificates with their keys, cleared folders. Borrowed; none
  // by default, so every operation starts afresh.
  OperationSession* session = nullptr;
  // Verifying: when not empty, the file passes only if one of its signers'
  // certificates is for this CIF/NIF (matched as FIRMA matches it);
  // otherwise the answer is 31 and nothing is written.
  std::wstring expectedSigner;
  // Filled on success: every signer of the verified file, or the
  // certificate that signed with the signing time written. Borrowed.
  std::vector<SignerDetails>* signerDetails = nullptr;
  // Signing: the address (http or https) of a time-stamping authority.
  // When set, the signature gets a token from it, checked before it is
  // embedded, within networkTime; without a good one the answer is 14 and
  // nothing is written. Empty: no token, no network.
  std::wstring timeStampUrl;
  // Told after each piece of the input is read: the bytes read so far and
  // the input's size. Called on the operation's thread.
  std::function<void(uint64_t done, uint64_t total)> inputRead;
};

// Signs `source` with the certificate of the current user's "My" store that
// matches `cifNif`, and writes the signed document to `destination`.
// Never throws: every failure is answered with its own status code.
std::wstring Firma(const std::wstring& source, const std::wstring& cifNif, const std::wstring& destination,
                   const OperationContext& context = {});

// Verifies every signature of `signedFile` and writes the document it
// contains to `destination`; the answer names every signer.
// Never throws: every failure is answered with its own status code.
std::wstring Verifica(const std::wstring& signedFile, const std::wstring& destination,
                      const OperationContext& context = {});

}  // namespace kwz::taxagency
