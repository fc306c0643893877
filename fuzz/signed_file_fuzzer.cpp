// The signed-file reader on anything, as the component reads a file: the
// Base64 text, the BER stream, the CMS SignedData with its document handed
// on piece by piece, then every SignerInfo and its signed attributes, and
// the time-stamp token among its unsigned attributes: the token, its
// TSTInfo, its signer and that one's signed attributes.
//
// The first octet picks the form of the rest: odd, the rest is the text
// itself; even, the rest is DER or BER and is turned into Base64 text first,
// so that mutations reach the structure rather than the text. Its upper
// bits pick how many characters the text arrives in at a time.

#include <cstddef>
#include <cstdint>
#include <string>

#include "taxagency/format/base64.h"
#include "taxagency/format/cms_reader.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/status.h"
#include "taxagency/format/time_stamp.h"

namespace {

using namespace kwz::taxagency;

// (The file's own piece size only makes the buffers larger, and every run slower.)
constexpr size_t kTextChunks[] = {4, 5, 7, 64, 67, 1000, 4093, 4096};

void Read(const std::string& text, size_t textChunk) {
  MemorySource source({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  Sha256 sha;
  try {
    const SignedDataParts parts = ReadSignedData(
        source, [&](ByteView piece) { sha.Update(piece); }, nullptr, textChunk);
    for (const Bytes& der : parts.signerInfos) {
      try {
        const SignerInfo info = ParseSignerInfo(der);
        if (info.hasSignedAttributes) ParseSignedAttributes(info.signedAttributes);
        if (!info.hasUnsignedAttributes) continue;
        const std::optional<ByteView> token = FindSignatureTimeStamp(info.unsignedAttributes);
        if (!token) continue;
        const TimeStampTokenParts stamp = ParseTimeStampToken(*token);
        const SignerInfo stamper = ParseSignerInfo(stamp.signerInfo);
        if (stamper.hasSignedAttributes) ParseSignedAttributes(stamper.signedAttributes);
        ParseTstInfo(stamp.tstInfo);
      } catch (const EngineError&) {
        // One broken signer does not end the reading of the others.
      }
    }
  } catch (const EngineError&) {
    // Refused with a status code: that is the reader's answer.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t form = data[0];
  const size_t textChunk = kTextChunks[(form >> 1) % std::size(kTextChunks)];
  const ByteView rest(data + 1, size - 1);
  if (form & 1) {
    Read(std::string(rest.begin(), rest.end()), textChunk);
  } else {
    Base64LineEncoder encoder;
    std::string text;
    encoder.Encode(rest, text);
    encoder.Finish(text);
    Read(text, textChunk);
  }
  return 0;
}
