/*
 * Renders a FileOutcome as one line of output, either tab-separated text or a JSON object, both
 * ending in CR LF. TextLine flattens each field through OneLine, and JsonLine relies on JsonWriter
 * for escaping and leaves out optional members that are empty.
 */
#include "tools/kwz-cli/file_outcome.h"

#include "tools/kwz-cli/concat.h"
#include "tools/kwz-cli/json_writer.h"

namespace kwz::cli {
std::string OneLine(std::string text) {
  for (char& c : text) {
    // Bytes of 0x80 and above pass untouched, so UTF-8 sequences survive; "a\r\nb" becomes "a  b".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

std::string TextLine(const FileOutcome& outcome) {
  return Concat({OneLine(outcome.code), "\t", OneLine(outcome.file), "\t", OneLine(outcome.destination), "\t",
                 OneLine(outcome.message), "\r\n"});
}

std::string JsonLine(const FileOutcome& outcome) {
  JsonWriter json;
  json.BeginObject();
  json.Member("fichero", outcome.file);
  json.Member("destino", outcome.destination);
  json.Member("codigo", outcome.code);
  json.Member("correcto", outcome.Succeeded());
  json.Member("mensaje", outcome.message);
  // When signersKnown is false, the key is omitted entirely; when it is true with no signers, the
  // output is "firmantes":[].
  if (outcome.signersKnown) {
    json.Key("firmantes");
    json.BeginArray();
    for (const SignerRecord& signer : outcome.signers) {
      json.BeginObject();
      json.Member("titular", signer.name);
      json.Member("cifNif", signer.cifNif);
      json.Member("emisor", signer.issuer);
      json.Member("numeroSerie", signer.serialNumber);
      json.Member("validoHasta", signer.validUntil);
      if (!signer.signingTime.empty()) json.Member("fechaFirma", signer.signingTime);
      // "1" gives true; any other non-empty value, such as "0", gives false.
      if (!signer.signedAttributes.empty()) json.Member("atributosFirmados", signer.signedAttributes == "1");
      if (!signer.timeStampTime.empty()) {
        json.Key("sello");
        json.BeginObject();
        json.Member("fecha", signer.timeStampTime);
        json.Member("autoridad", signer.timeStampAuthority);
        json.EndObject();
      }
      json.EndObject();
    }
    json.EndArray();
  }
  json.EndObject();
  return Concat({json.text(), "\r\n"});
}

}  // namespace kwz::cli
