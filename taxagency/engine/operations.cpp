#include "taxagency/engine/operations.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/format/base64.h"
#include "taxagency/engine/certificates.h"
#include "taxagency/format/cms_reader.h"
#include "taxagency/format/cms_writer.h"
#include "taxagency/engine/input_file.h"
#include "taxagency/engine/network_deadline.h"
#include "taxagency/engine/operation_session.h"
#include "taxagency/engine/progress_meter.h"
#include "taxagency/engine/replacing_output_file.h"
#include "taxagency/format/parallel_sha256.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/status.h"
#include "taxagency/format/time_stamp.h"
#include "taxagency/engine/time_stamp_authority.h"
#include "taxagency/engine/trust.h"
#include "taxagency/engine/zone_mark.h"

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// How the answer names a signature over the content itself, as some older
// programs made them: valid, but it carries no signing time.
constexpr wchar_t kWithoutSignedAttributes[] =
    L"Firma sin atributos firmados (sin fecha de firma: el documento se firmó directamente)";

bool Equal(ByteView a, ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// The size of the pieces a file of `size` bytes is read and written in:
// kIoChunk for a large file, less for a small one, whose buffers would
// otherwise cost more to allocate and clear than the work itself.
size_t PieceSizeFor(uint64_t size) { return static_cast<size_t>(std::clamp<uint64_t>(size, 16 << 10, kIoChunk)); }

// Output written in large pieces whatever the size of the pieces given.
class BufferedOutput {
 public:
  BufferedOutput(ReplacingOutputFile& file, size_t capacity) : file_(file), capacity_(capacity) {
    buffer_.reserve(capacity);
  }
  void Write(ByteView data) {
    if (buffer_.size() + data.size() > capacity_) Flush();
    if (data.size() >= capacity_ / 2) {
      file_.Write(data);
    } else {
      buffer_.insert(buffer_.end(), data.begin(), data.end());
    }
  }
  void Flush() {
    file_.Write(buffer_);
    buffer_.clear();
  }

 private:
  ReplacingOutputFile& file_;
  size_t capacity_;
  Bytes buffer_;
};

// The input as the progress meter counts it: every piece read is counted,
// and a cancel between pieces stops the reading.
class MeteredInput : public ByteSource {
 public:
  MeteredInput(ByteSource& input, ProgressMeter& meter) : input_(input), meter_(meter) {}
  size_t Read(uint8_t* buffer, size_t max) override {
    const size_t got = input_.Read(buffer, max);
    meter_.Advance(got);
    return got;
  }

 private:
  ByteSource& input_;
  ProgressMeter& meter_;
};

// Checks `destination` as CheckDestinationPath does, except in a batch for
// a name its folder did not hold when the batch listed it: true then, and
// the output's Commit checks it should the name appear meanwhile.
bool CheckDestination(const std::wstring& destination, const OperationContext& context) {
  if (context.session && !destination.empty() && context.session->destinations().KnownAbsent(destination)) {
    return true;
  }
  CheckDestinationPath(destination);
  return false;
}

// The output's place taken: the batch knows the name exists from now on.
void Committed(const std::wstring& destination, const OperationContext& context) {
  if (context.session) context.session->destinations().Add(destination);
}

// Reads the whole document from `input` (of `size` bytes) and hashes it;
// with `output`, writes it Base64-encoded there after `prefix`. A piece is
// hashed on a helper thread while it is encoded and written here, and the
// next pieces are read into the other buffers meanwhile. Leaves the encoder
// after the document (the tail follows). Throws kSourceUnreadable when the
// size read is not `size`.
Sha256Digest PassOverDocument(ByteSource& input, uint64_t size, const OperationContext& context, ProgressMeter& meter,
                              Base64LineEncoder& encoder, ByteView prefix, ReplacingOutputFile* output) {
  const size_t chunk = PieceSizeFor(size);
  ObservedSource reading(input, size, context.inputRead);
  std::string text;
  text.reserve(Base64LineEncoder::EncodedLength(chunk) + 256);
  if (output) encoder.Encode(prefix, text);
  Bytes buffers[3] = {Bytes(chunk), Bytes(chunk), Bytes(chunk)};
  ParallelSha256 sha(2);
  uint64_t total = 0;
  for (size_t turn = 0;; turn = (turn + 1) % 3) {
    sha.WaitIfWithin(buffers[turn]);
    const size_t got = reading.Read(buffers[turn].data(), chunk);
    if (got == 0) break;
    const ByteView piece(buffers[turn].data(), got);
    sha.Update(piece);
    if (output) {
      encoder.Encode(piece, text);
      output->Write(text);
      text.clear();
    }
    total += got;
    meter.Advance(got);
  }
  if (!text.empty()) output->Write(text);  // an empty document: the prefix alone
  if (total != size) throw EngineError(Status::kSourceUnreadable, L"el fichero ha cambiado mientras se firmaba");
  return sha.Final();
}

// The signature value of the signed attributes of `layout` over
// `contentDigest`, signatureSize octets long.
Bytes SignAttributes(PreparedSigner& prepared, const CmsSignedDataWriter& layout, const Sha256Digest& contentDigest,
                     const std::wstring& cifNif, const OperationContext& context) {
  Bytes signature;
  try {
    signature = prepared.signing.key->SignSha256(Sha256::Of(layout.SignedAttributes(contentDigest)));
  } catch (const EngineError&) {
    // A card pulled out, say: the key is opened afresh next time.
    if (context.session) context.session->signers().Forget(cifNif);
    throw;
  }
  const size_t size = prepared.identity.signatureSize;
  if (signature.size() > size) throw EngineError(Status::kSigningFailed, L"firma de tamaño inesperado");
  signature.insert(signature.begin(), size - signature.size(), 0);
  return signature;
}

// The chain engine an operation judges certificates with: its batch
// session's, kept from file to file, or one of its own. Its preparation
// starts here and runs while the file is read.
class OperationChainEngine {
 public:
  explicit OperationChainEngine(const OperationContext& context)
      : cache_(context.session ? &context.session->trust() : nullptr) {
    if (cache_) {
      cache_->PrepareEngine();
    } else {
      own_.emplace();
    }
  }
  // The session's cache of chains and revocation answers; null without one.
  TrustCache* cache() const { return cache_; }
  // Waits for the engine; nullptr when it could not be made.
  HCERTCHAINENGINE Get() const { return cache_ ? cache_->Engine() : own_->Get(); }

 private:
  TrustCache* cache_;
  std::optional<ChainEnginePreparation> own_;
};

// A token for `signature` from the context's time-stamping authority,
// within the operation's network time. Throws kTimeStampFailed.
ObtainedTimeStamp StampSignature(ByteView signature, const OperationContext& context) {
  const OperationChainEngine chains(context);
  const NetworkDeadline deadline(context.networkTime, context.cancel);
  return RequestTimeStamp(context.timeStampUrl, signature, chains.Get(), deadline, chains.cache());
}

std::wstring SignFile(const std::wstring& source, const std::wstring& typedCifNif, const std::wstring& destination,
                      const OperationContext& context) {
  CheckSourcePath(source);
  const bool knownAbsent = CheckDestination(destination, context);
  const std::wstring cifNif = NormaliseCifNif(typedCifNif);
  if (cifNif.empty()) throw EngineError(Status::kCifNifMissing);
  std::optional<PreparedSigner> own;
  PreparedSigner& prepared =
      context.session ? context.session->signers().Find(cifNif) : own.emplace(PrepareSigner(cifNif));
  SigningCertificate& signer = prepared.signing;
  const SignerIdentity& identity = prepared.identity;
  PCCERT_CONTEXT cert = signer.certificate.get();
  const bool stamped = !context.timeStampUrl.empty();

  InputFile input(source);
  // A name missing from its folder's listing is not the source, which exists.
  if (!knownAbsent) input.CheckNotDestination(destination);
  // A stamped file is read twice: see below.
  ProgressMeter meter(context, stamped ? 2 * input.size() : input.size());
  SYSTEMTIME now{};
  GetSystemTime(&now);
  const UtcTime signingTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  std::optional<CmsSignedDataWriter> layout;
  layout.emplace(identity, input.size(), signingTime);
  std::optional<ReplacingOutputFile> output;
  auto openOutput = [&] {
    output.emplace(destination, context.session ? &context.session->clearedFolders() : nullptr, knownAbsent);
    if (knownAbsent) output->KeepApartFrom(source);
  };

  // Unstamped, one pass over the document: it is hashed and written between
  // the prefix and the tail, whose lengths are known before. A token's
  // length is known only once the authority has answered, after the
  // signature: a stamped file is hashed and signed first, and written in a
  // second pass over the document once the token is in hand, so that
  // nothing is written without one.
  Base64LineEncoder encoder;
  if (!stamped) openOutput();
  const Sha256Digest contentDigest =
      PassOverDocument(input, input.size(), context, meter, encoder, layout->Prefix(), stamped ? nullptr : &*output);
  input.Close();
  meter.StopIfCancelled();  // before the key is asked (a card may want its PIN)
  const Bytes signature = SignAttributes(prepared, *layout, contentDigest, cifNif, context);
  std::optional<ObtainedTimeStamp> stamp;
  if (stamped) {
    stamp = StampSignature(signature, context);
    meter.StopIfCancelled();
    layout.emplace(identity, input.size(), signingTime, SignatureTimeStampAttribute(stamp->token));
    InputFile again(source);
    if (again.size() != input.size()) {
      throw EngineError(Status::kSourceUnreadable, L"el fichero ha cambiado mientras se firmaba");
    }
    openOutput();
    const Sha256Digest written =
        PassOverDocument(again, again.size(), context, meter, encoder, layout->Prefix(), &*output);
    if (written != contentDigest) {
      throw EngineError(Status::kSourceUnreadable, L"el fichero ha cambiado mientras se firmaba");
    }
  }
  std::string text;
  encoder.Encode(layout->Tail(contentDigest, signature), text);
  encoder.Finish(text);
  output->Write(text);
  output->Flush();
  meter.StopIfCancelled();
  if (context.signerDetails) {
    SignerDetails details = DetailsOf(cert);
    details.hasSigningTime = true;
    details.signingTime = signingTime;
    if (stamp) {
      details.hasTimeStamp = true;
      details.timeStampTime = stamp->checked.time;
      details.timeStampAuthority = stamp->checked.authority;
    }
    context.signerDetails->assign(1, details);
  }
  output->Commit();
  Committed(destination, context);
  meter.Finish();
  std::wstring detail = DescribeCertificate(cert);
  if (stamp) detail += L"; " + DescribeTimeStamp(stamp->checked);
  if (signer.usableMatches > 1) {
    detail += L"; Certificados con clave para ese CIF/NIF: " + std::to_wstring(signer.usableMatches) +
              L" (se ha usado el vigente que caduca más tarde)";
  }
  return Answer(Status::kOk, detail);
}

// One signer whose signature checks out: its certificate (from the carried
// ones) and the signing time it claims, if any.
struct CheckedSignature {
  ScopedCertContext certificate;
  bool hasSignedAttributes = false;
  bool hasSigningTime = false;
  UtcTime signingTime;
  ByteView signature;                 // the signature value, in the parts read
  std::optional<ByteView> timeStamp;  // the token it carries, not yet checked
  std::optional<CheckedTimeStamp> checkedTimeStamp;
};

// Checks one SignerInfo against the document's digest: its algorithms, the
// carried certificate it names, its signed attributes and its signature
// (with the session's keys, when there is a session).
CheckedSignature CheckSignature(const Bytes& signerInfo, const SignedDataParts& parts, const Sha256Digest& contentDigest,
                                HCERTSTORE carried, OperationSession* session) {
  const SignerInfo signer = ParseSignerInfo(signerInfo);
  if (!Equal(signer.digestAlgorithm, der::kOidSha256)) throw EngineError(Status::kUnsupportedAlgorithm, L"resumen");
  if (!Equal(signer.signatureAlgorithm, der::kOidRsaEncryption) &&
      !Equal(signer.signatureAlgorithm, der::kOidSha256WithRsa)) {
    throw EngineError(Status::kUnsupportedAlgorithm, L"firma");
  }
  CheckedSignature checked;
  checked.certificate = FindCarriedCertificate(carried, signer);
  if (!checked.certificate) throw EngineError(Status::kSignerCertificateMissing);

  Sha256Digest signedDigest = contentDigest;
  checked.hasSignedAttributes = signer.hasSignedAttributes;
  if (signer.hasSignedAttributes) {
    const SignedAttributeValues attributes = ParseSignedAttributes(signer.signedAttributes);
    if (!attributes.hasContentType || !attributes.hasMessageDigest ||
        !Equal(attributes.contentType, parts.contentType)) {
      throw EngineError(Status::kNotSignedDocument, L"atributos firmados");
    }
    if (!Equal(attributes.messageDigest, contentDigest)) throw EngineError(Status::kContentModified);
    checked.hasSigningTime = attributes.hasSigningTime;
    checked.signingTime = attributes.signingTime;
    // The signature covers the attributes' DER encoding as a SET OF.
    signedDigest = Sha256::Of(der::Tlv(der::kSet, signer.signedAttributes));
  }
  PCCERT_CONTEXT cert = checked.certificate.get();
  ScopedBCryptKey ownKey;
  const BCRYPT_KEY_HANDLE key = session ? session->publicKey(cert) : (ownKey = ImportRsaPublicKey(cert)).get();
  if (!VerifyRsaSha256(key, signedDigest, signer.signature)) {
    throw EngineError(Status::kSignatureInvalid);
  }
  if (!AllowsDocumentSignatures(cert)) throw EngineError(Status::kKeyUsageNotForSigning);
  checked.signature = signer.signature;
  if (signer.hasUnsignedAttributes) checked.timeStamp = FindSignatureTimeStamp(signer.unsignedAttributes);
  return checked;
}

// "Firmante 2 de 3" and, once known, who that is.
std::wstring SignerLabel(size_t index, size_t count, PCCERT_CONTEXT cert) {
  std::wstring label = L"Firmante " + std::to_wstring(index + 1) + L" de " + std::to_wstring(count);
  if (cert) label += L", " + DescribeCertificate(cert);
  return label;
}

// Runs `check` for the signer at `index`; a failure of a file with several
// signers says which signer failed.
template <typename Check>
void ForSigner(size_t index, size_t count, PCCERT_CONTEXT cert, Check check) {
  try {
    check();
  } catch (const EngineError& e) {
    if (count == 1) throw;
    std::wstring detail = SignerLabel(index, count, cert);
    if (!e.detail().empty()) detail += L": " + e.detail();
    throw EngineError(e.status(), detail);
  }
}

// Throws EngineError(kUnexpectedSigner) unless one of `signers` has a
// certificate for `typedCifNif`.
void CheckExpectedSigner(const std::vector<CheckedSignature>& signers, const std::wstring& typedCifNif) {
  const std::wstring expected = NormaliseCifNif(typedCifNif);
  std::wstring found;
  for (const CheckedSignature& signer : signers) {
    if (MatchesCifNif(signer.certificate.get(), expected)) return;
    found += (found.empty() ? L"" : L", ") + CifNifOf(signer.certificate.get());
  }
  throw EngineError(Status::kUnexpectedSigner, L"se esperaba " + expected + L"; firmado por " + found);
}

std::wstring VerifyFile(const std::wstring& signedFile, const std::wstring& destination,
                        const OperationContext& context) {
  // The checks of the names, whose look-ups a batch of small files feels,
  // are made before the file is said to be unreadable, in their order: a
  // file that opens needs no check of its name.
  InputFile input(signedFile, [&] {
    CheckSourcePath(signedFile);
    CheckDestination(destination, context);
  });
  const bool knownAbsent = CheckDestination(destination, context);
  if (!knownAbsent) input.CheckNotDestination(destination);
  ProgressMeter meter(context, input.size());
  ReplacingOutputFile output(destination, context.session ? &context.session->clearedFolders() : nullptr,
                             knownAbsent);
  if (knownAbsent) output.KeepApartFrom(signedFile);
  const OperationChainEngine chains(context);

  // One pass over the signed file: the document is hashed (on a helper
  // thread) and written to the temporary file as it is decoded; it replaces
  // the destination only once every signer has been checked. A piece stays
  // in the reader's buffers until the reader is to decode into its buffer
  // again, so several may wait for the helper meanwhile.
  ParallelSha256 sha(ParallelSha256::kMostQueued);
  const size_t chunk = PieceSizeFor(input.size());
  BufferedOutput content(output, chunk);
  ObservedSource reading(input, input.size(), context.inputRead);
  MeteredInput meteredInput(reading, meter);
  const SignedDataParts parts = ReadSignedData(
      meteredInput,
      [&](ByteView piece) {
        sha.Update(piece);
        content.Write(piece);
      },
      [&](ByteView buffer) { sha.WaitIfWithin(buffer); }, chunk);
  content.Flush();
  input.Close();
  // The document goes to disk while the signers are checked (the chain
  // engine may still be reading the trusted roots, a revocation list may be
  // on its way): neither waits for the other. Nothing touches the output
  // until the flush is over; should a check fail, the flush is waited for
  // as this goes out of scope, before the output is removed.
  std::future<void> outputOnDisk = std::async(std::launch::async, [&output] { output.Flush(); });
  const Sha256Digest contentDigest = sha.Final();

  ScopedCertStore carried(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!carried) throw EngineError(Status::kInternalError, L"CertOpenStore");
  for (const Bytes& der : parts.certificates) {
    CertAddEncodedCertificateToStore(carried.get(), kEncoding, der.data(), static_cast<DWORD>(der.size()),
                                     CERT_STORE_ADD_ALWAYS, nullptr);
  }

  // Every signature first (no network needed), then every signer's trust:
  // the file is valid only when all of them are.
  const size_t count = parts.signerInfos.size();
  std::vector<CheckedSignature> signers(count);
  for (size_t i = 0; i < count; ++i) {
    ForSigner(i, count, nullptr, [&] {
      signers[i] = CheckSignature(parts.signerInfos[i], parts, contentDigest, carried.get(), context.session);
    });
  }
  if (!context.expectedSigner.empty()) CheckExpectedSigner(signers, context.expectedSigner);
  // A cancel cuts the downloads short; one under way ends within its own
  // time limit.
  const NetworkDeadline deadline(context.networkTime, context.cancel);
  const HCERTCHAINENGINE engine = chains.Get();
  TrustCache* cache = chains.cache();
  for (size_t i = 0; i < count; ++i) {
    PCCERT_CONTEXT cert = signers[i].certificate.get();
    meter.StopIfCancelled();
    CheckedSignature& signer = signers[i];
    ForSigner(i, count, cert, [&] {
      if (!signer.timeStamp) {
        CheckCertificateTrust(cert, carried.get(), engine, deadline, cache);
        return;
      }
      // A token proves the signature existed at its time: the certificate
      // is judged as of then.
      signer.checkedTimeStamp = CheckTimeStampToken(*signer.timeStamp, signer.signature, nullptr, engine, deadline,
                                                    cache, Status::kTimeStampInvalid);
      CheckCertificateTrust(cert, carried.get(), engine, deadline, cache, &signer.checkedTimeStamp->fileTime);
    });
  }
  if (context.signerDetails) {
    context.signerDetails->clear();
    for (const CheckedSignature& signer : signers) {
      SignerDetails details = DetailsOf(signer.certificate.get());
      details.hasSignedAttributes = signer.hasSignedAttributes;
      details.hasSigningTime = signer.hasSigningTime;
      details.signingTime = signer.signingTime;
      if (signer.checkedTimeStamp) {
        details.hasTimeStamp = true;
        details.timeStampTime = signer.checkedTimeStamp->time;
        details.timeStampAuthority = signer.checkedTimeStamp->authority;
      }
      context.signerDetails->push_back(std::move(details));
    }
  }
  outputOnDisk.get();  // throws the flush's failure
  meter.StopIfCancelled();
  // The document came with the signed file: it is marked as that was.
  if (std::optional<Bytes> mark = ReadZoneMark(signedFile)) output.CarryZoneMark(std::move(*mark));
  output.Commit();
  Committed(destination, context);
  meter.Finish();

  std::wstring detail;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) detail += L" | ";
    if (count > 1) detail += SignerLabel(i, count, nullptr) + L": ";
    detail += DescribeCertificate(signers[i].certificate.get());
    if (signers[i].hasSigningTime) detail += L"; Fecha de firma: " + FormatUtcTime(signers[i].signingTime, true);
    if (signers[i].checkedTimeStamp) detail += L"; " + DescribeTimeStamp(*signers[i].checkedTimeStamp);
    if (!signers[i].hasSignedAttributes) detail += L"; " + std::wstring(kWithoutSignedAttributes);
  }
  return Answer(Status::kOk, detail);
}

// The operation's answer. A failure of an operation whose caller has asked
// it to stop is that stop (a download cut short by the cancel fails as a
// revocation not checked, say).
template <typename Operation>
std::wstring Answering(const OperationContext& context, Operation operation) noexcept {
  try {
    try {
      return operation();
    } catch (...) {
      if (CancelRequested(context)) return Answer(Status::kCancelled, L"");
      throw;
    }
  } catch (const EngineError& e) {
    return Answer(e.status(), e.detail());
  } catch (const std::bad_alloc&) {
    return Answer(Status::kInternalError, L"no hay memoria suficiente");
  } catch (const std::exception& e) {
    // The exception's own text is technical and in English: kept as a
    // reference for support, after words of ours.
    return Answer(Status::kInternalError,
                  L"excepción " + std::wstring(e.what(), e.what() + std::char_traits<char>::length(e.what())));
  } catch (...) {
    return Answer(Status::kInternalError, L"");
  }
}

}  // namespace

std::wstring Firma(const std::wstring& source, const std::wstring& cifNif, const std::wstring& destination,
                   const OperationContext& context) {
  return Answering(context, [&] { return SignFile(source, cifNif, destination, context); });
}

std::wstring Verifica(const std::wstring& signedFile, const std::wstring& destination,
                      const OperationContext& context) {
  return Answering(context, [&] { return VerifyFile(signedFile, destination, context); });
}

}  // namespace kwz::taxagency
