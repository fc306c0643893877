#include "taxagency/engine/operations.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/engine/base64.h"
#include "taxagency/engine/certificates.h"
#include "taxagency/engine/cms_reader.h"
#include "taxagency/engine/cms_writer.h"
#include "taxagency/engine/input_file.h"
#include "taxagency/engine/replacing_output_file.h"
#include "taxagency/engine/parallel_sha256.h"
#include "taxagency/engine/sha256.h"
#include "taxagency/engine/status.h"
#include "taxagency/engine/trust.h"

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

bool Equal(ByteView a, ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

SignerIdentity IdentityOf(PCCERT_CONTEXT cert) {
  SignerIdentity identity;
  identity.certificate.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
  identity.chain = IssuerCertificates(cert);
  const CERT_NAME_BLOB& issuer = cert->pCertInfo->Issuer;
  identity.issuer.assign(issuer.pbData, issuer.pbData + issuer.cbData);
  const CRYPT_INTEGER_BLOB& serial = cert->pCertInfo->SerialNumber;  // little-endian
  identity.serialNumber.assign(serial.pbData, serial.pbData + serial.cbData);
  std::reverse(identity.serialNumber.begin(), identity.serialNumber.end());
  const DWORD bits = CertGetPublicKeyLength(X509_ASN_ENCODING, &cert->pCertInfo->SubjectPublicKeyInfo);
  if (bits == 0) throw EngineError(Status::kSigningFailed, L"clave pública ilegible");
  identity.signatureSize = (bits + 7) / 8;
  return identity;
}

// Output written in large pieces whatever the size of the pieces given.
class BufferedOutput {
 public:
  explicit BufferedOutput(ReplacingOutputFile& file) : file_(file) { buffer_.reserve(kIoChunk); }
  void Write(ByteView data) {
    if (buffer_.size() + data.size() > kIoChunk) Flush();
    if (data.size() >= kIoChunk / 2) {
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
  Bytes buffer_;
};

std::wstring SignFile(const std::wstring& source, const std::wstring& typedCifNif, const std::wstring& destination) {
  CheckSourcePath(source);
  CheckDestinationPath(destination);
  const std::wstring cifNif = NormaliseCifNif(typedCifNif);
  if (cifNif.empty()) throw EngineError(Status::kCifNifMissing);
  SigningCertificate signer = FindSigningCertificate(cifNif);
  PCCERT_CONTEXT cert = signer.certificate.get();

  InputFile input(source);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  const SignerIdentity identity = IdentityOf(cert);
  const CmsSignedDataWriter layout(identity, input.size(), now);
  ReplacingOutputFile output(destination);

  // One pass over the document: hash it and write it, Base64-encoded,
  // between the prefix and the tail whose lengths are already known.
  // A piece is hashed on a helper thread while it is encoded and written
  // here, and the next piece is read into the other buffer meanwhile.
  Base64LineEncoder encoder;
  std::string text;
  text.reserve(Base64LineEncoder::EncodedLength(kIoChunk) + 256);
  encoder.Encode(layout.Prefix(), text);
  Bytes buffers[2] = {Bytes(kIoChunk), Bytes(kIoChunk)};
  ParallelSha256 sha;
  uint64_t total = 0;
  for (int turn = 0;; turn ^= 1) {
    const size_t got = input.Read(buffers[turn].data(), kIoChunk);
    if (got == 0) break;
    const ByteView piece(buffers[turn].data(), got);
    sha.Update(piece);
    encoder.Encode(piece, text);
    output.Write(text);
    text.clear();
    total += got;
  }
  if (total != input.size()) throw EngineError(Status::kSourceUnreadable, L"el fichero ha cambiado mientras se firmaba");
  input.Close();

  const Sha256Digest contentDigest = sha.Final();
  Bytes signature = signer.key->SignSha256(Sha256::Of(layout.SignedAttributes(contentDigest)));
  if (signature.size() > identity.signatureSize) throw EngineError(Status::kSigningFailed, L"firma de tamaño inesperado");
  signature.insert(signature.begin(), identity.signatureSize - signature.size(), 0);
  encoder.Encode(layout.Tail(contentDigest, signature), text);
  encoder.Finish(text);
  output.Write(text);
  output.Commit();
  return Answer(Status::kOk, DescribeCertificate(cert));
}

// The carried certificate that `signer` names.
ScopedCertContext FindSignerCertificate(HCERTSTORE carried, const SignerInfo& signer) {
  if (!signer.subjectKeyIdentifier.empty()) {
    CRYPT_HASH_BLOB id{static_cast<DWORD>(signer.subjectKeyIdentifier.size()),
                       const_cast<uint8_t*>(signer.subjectKeyIdentifier.data())};
    return ScopedCertContext(CertFindCertificateInStore(carried, kEncoding, 0, CERT_FIND_KEY_IDENTIFIER, &id, nullptr));
  }
  Bytes serial(signer.serialNumber.rbegin(), signer.serialNumber.rend());  // little-endian, as CryptoAPI keeps it
  CERT_INFO wanted{};
  wanted.Issuer = {static_cast<DWORD>(signer.issuer.size()), const_cast<uint8_t*>(signer.issuer.data())};
  wanted.SerialNumber = {static_cast<DWORD>(serial.size()), serial.data()};
  return ScopedCertContext(CertGetSubjectCertificateFromStore(carried, kEncoding, &wanted));
}

std::wstring VerifyFile(const std::wstring& signedFile, const std::wstring& destination) {
  CheckSourcePath(signedFile);
  CheckDestinationPath(destination);
  InputFile input(signedFile);
  ReplacingOutputFile output(destination);
  ChainEnginePreparation engine;

  // One pass over the signed file: the document is hashed (on a helper
  // thread) and written to the temporary file as it is decoded; it replaces
  // the destination only once everything has been checked.
  ParallelSha256 sha;
  BufferedOutput content(output);
  const SignedDataParts parts = ReadSignedData(
      input,
      [&](ByteView piece) {
        sha.Update(piece);
        content.Write(piece);
      },
      [&](ByteView buffer) { sha.WaitIfWithin(buffer); });
  content.Flush();
  input.Close();
  const Sha256Digest contentDigest = sha.Final();

  const SignerInfo signer = ParseSignerInfo(parts.signerInfos.front());
  if (!Equal(signer.digestAlgorithm, der::kOidSha256)) throw EngineError(Status::kUnsupportedAlgorithm, L"resumen");
  if (!Equal(signer.signatureAlgorithm, der::kOidRsaEncryption) &&
      !Equal(signer.signatureAlgorithm, der::kOidSha256WithRsa)) {
    throw EngineError(Status::kUnsupportedAlgorithm, L"firma");
  }

  ScopedCertStore carried(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!carried) throw EngineError(Status::kInternalError, L"CertOpenStore");
  for (const Bytes& der : parts.certificates) {
    CertAddEncodedCertificateToStore(carried.get(), kEncoding, der.data(), static_cast<DWORD>(der.size()),
                                     CERT_STORE_ADD_ALWAYS, nullptr);
  }
  ScopedCertContext cert = FindSignerCertificate(carried.get(), signer);
  if (!cert) throw EngineError(Status::kSignerCertificateMissing);

  Sha256Digest signedDigest = contentDigest;
  SignedAttributeValues attributes;
  if (signer.hasSignedAttributes) {
    attributes = ParseSignedAttributes(signer.signedAttributes);
    if (!attributes.hasContentType || !attributes.hasMessageDigest ||
        !Equal(attributes.contentType, parts.contentType)) {
      throw EngineError(Status::kNotSignedDocument, L"atributos firmados");
    }
    if (!Equal(attributes.messageDigest, contentDigest)) throw EngineError(Status::kContentModified);
    // The signature covers the attributes' DER encoding as a SET OF.
    signedDigest = Sha256::Of(der::Tlv(der::kSet, signer.signedAttributes));
  }
  if (!VerifyRsaSha256(cert.get(), signedDigest, signer.signature)) throw EngineError(Status::kSignatureInvalid);

  CheckCertificateTrust(cert.get(), carried.get(), engine.Get());
  output.Commit();
  std::wstring detail = DescribeCertificate(cert.get());
  if (attributes.hasSigningTime) detail += L"; Fecha de firma: " + FormatDate(attributes.signingTime, true);
  return Answer(Status::kOk, detail);
}

template <typename Operation>
std::wstring Answering(Operation operation) noexcept {
  try {
    return operation();
  } catch (const EngineError& e) {
    return Answer(e.status(), e.detail());
  } catch (const std::exception& e) {
    return Answer(Status::kInternalError, std::wstring(e.what(), e.what() + std::char_traits<char>::length(e.what())));
  } catch (...) {
    return Answer(Status::kInternalError, L"");
  }
}

}  // namespace

std::wstring Firma(const std::wstring& source, const std::wstring& cifNif, const std::wstring& destination) {
  return Answering([&] { return SignFile(source, cifNif, destination); });
}

std::wstring Verifica(const std::wstring& signedFile, const std::wstring& destination) {
  return Answering([&] { return VerifyFile(signedFile, destination); });
}

}  // namespace kwz::taxagency
