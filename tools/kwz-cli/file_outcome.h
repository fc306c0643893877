#pragma once
// What happened to one file of a batch, and the two ways kwz-cli prints it:
// a line of text with tab-separated fields, or one JSON object on a line.
// Portable; texts are UTF-8.

#include <string>
#include <vector>

namespace kwz::cli {

// A signer as the component describes it, field by field.
struct SignerRecord {
  std::string name;          // "titular"
  std::string cifNif;        // "cifNif"
  std::string issuer;        // "emisor"
  std::string serialNumber;  // "numeroSerie"
  std::string validUntil;    // "validoHasta", YYYY-MM-DD
  std::string signingTime;   // "fechaFirma", YYYY-MM-DDThh:mm:ssZ, or empty
  std::string signedAttributes;  // "atributosFirmados": "1", "0", or empty when not told
  std::string timeStampTime;       // "sello": {"fecha": YYYY-MM-DDThh:mm:ssZ,
  std::string timeStampAuthority;  //           "autoridad": ...}, when the signature has a good token
};

struct FileOutcome {
  std::string file;         // as named by the user
  std::string destination;  // where the output goes (or would have gone)
  std::string code;         // two characters, "00" on success
  std::string message;      // the component's detail, or kwz-cli's reason
  // Whether the component told the signers (ours does, another maker's
  // does not); they are listed on success only.
  bool signersKnown = false;
  std::vector<SignerRecord> signers;

  bool Succeeded() const noexcept { return code == "00"; }
};

// `text` with its control characters as spaces: one line whatever it holds.
std::string OneLine(std::string text);

// "CODE\tFILE\tDESTINATION\tMESSAGE\r\n"; control characters inside the
// fields become spaces, so that every file takes exactly one line.
std::string TextLine(const FileOutcome& outcome);

// {"fichero":...,"destino":...,"codigo":...,"correcto":...,"mensaje":...,
//  "firmantes":[{"titular":...,"cifNif":...,"emisor":...,"numeroSerie":...,
//  "validoHasta":...,"fechaFirma":...,"atributosFirmados":...}]} and "\r\n".
// "firmantes" is left out when the component does not tell them;
// "fechaFirma" when the signature claims no time; "atributosFirmados"
// (false: the content was signed directly, without signed attributes) when
// the component does not tell it; "sello" ({"fecha":...,"autoridad":...})
// unless the signature carries a time-stamp token that checked out.
std::string JsonLine(const FileOutcome& outcome);

}  // namespace kwz::cli
