/*
 * Turns a CallOutcome into the lines and colour of a result box. TextsOf chooses one ReportTexts
 * table per operation. AnswerLines formats an answered result and picks time-stamp lines out of
 * the detail. EndingLines joins the answer, closing and process-error lines in the order each
 * ending needs.
 */
#include "signing/result_report.h"

#include <algorithm>
#include <string_view>

#include "signing/tax_agency_component.h"

namespace kwz::signing {
namespace {

// One operation's fixed texts, in the order the two constant tables list them.
struct ReportTexts {
  std::string_view waiting;
  std::string_view success;
  std::string_view dataLabel;
  std::string_view failureCode;
  std::string_view closing;
  std::string_view processError;
};

constexpr ReportTexts kSigningTexts{
    "Firmado fichero, espere por favor...",
    "El fichero se ha firmado de forma correcta.",
    "Datos del certificado: ",
    "Error en firma código ",
    "Fin del proceso de firma",
    "Error en el proceso de firma",
};

constexpr ReportTexts kVerificationTexts{
    "Verificando fichero, espere por favor...",
    "La verificación del fichero es correcta",
    "Datos del firmante: ",
    "Error en verificación código ",
    "Fin del proceso de verificación",
    "Error en el proceso de verificación",
};

constexpr std::string_view kFailureMessageLabel = "Error ";
// How the component's detail names a signature's time-stamp, among the
// "; "-separated parts of a signer, signers separated by " | ".
constexpr std::string_view kTimeStampPart = "; Sellada el ";
constexpr std::string_view kSignerSeparator = " | ";
// Followed by the library's file name in quotes.
constexpr std::string_view kCannotCreate =
    "No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero ";

const ReportTexts& TextsOf(Operation operation) {
  // Every operation other than kSigning gets the verification texts.
  return operation == Operation::kSigning ? kSigningTexts : kVerificationTexts;
}

// label followed by text in double quotes.
std::string Labelled(std::string_view label, std::string_view text) {
  std::string line;
  // Two extra characters for the quotes.
  line.reserve(label.size() + text.size() + 2);
  line.append(label).append(1, '"').append(text).append(1, '"');
  return line;
}

}  // namespace

std::string WaitingLine(Operation operation) { return std::string(TextsOf(operation).waiting); }

std::vector<std::string> AnswerLines(Operation operation, const ComponentResult& result) {
  const ReportTexts& texts = TextsOf(operation);
  if (result.Succeeded()) {
    std::vector<std::string> lines = {std::string(texts.success), Labelled(texts.dataLabel, result.Detail)};
    const std::string_view detail = result.Detail;
    // Each occurrence of "; Sellada el " yields one line, and the next search starts one past the
    // last match.
    for (size_t at = detail.find(kTimeStampPart); at != std::string_view::npos;
         at = detail.find(kTimeStampPart, at + 1)) {
      // Skipping the two characters of "; " leaves the part starting at "Sellada".
      const std::string_view part = detail.substr(at + 2);  // from "Sellada"
      // The line stops at the next signer separator or the next "; ", whichever comes first; if
      // both are npos, the rest is kept. For example, "A; Sellada el X por Y | B" gives "Sellada
      // el X por Y".
      lines.emplace_back(part.substr(0, std::min(part.find(kSignerSeparator), part.find("; "))));
    }
    return lines;
  }
  // A failure gives the status code line and the message line, both quoted, and no closing line of
  // its own.
  return {Labelled(texts.failureCode, result.StatusCode), Labelled(kFailureMessageLabel, result.Detail)};
}

Colour AnswerColour(const ComponentResult& result) {
  return result.Succeeded() ? kSuccessColour : kFailureColour;
}

std::string ClosingLine(Operation operation) { return std::string(TextsOf(operation).closing); }

std::vector<std::string> ProcessErrorLines(Operation operation) {
  return {std::string(TextsOf(operation).processError), Labelled(kCannotCreate, kLibraryFileName)};
}

std::vector<std::string> EndingLines(Operation operation, const CallOutcome& outcome) {
  std::vector<std::string> lines;
  auto append = [&lines](std::vector<std::string> more) { lines.insert(lines.end(), more.begin(), more.end()); };
  switch (outcome.ending) {
    case CallOutcome::Ending::kAnswered:
      append(AnswerLines(operation, outcome.result));
      // The closing line comes after the answer.
      lines.push_back(ClosingLine(operation));
      break;
    case CallOutcome::Ending::kCallFailed:
      // A failed call gets the closing line first and then the error lines. An object that was not
      // created gets no closing line, since no call was made.
      lines.push_back(ClosingLine(operation));
      append(ProcessErrorLines(operation));
      break;
    case CallOutcome::Ending::kNotCreated:
      append(ProcessErrorLines(operation));
      break;
  }
  return lines;
}

Colour EndingColour(const CallOutcome& outcome) {
  // Only an answered outcome can turn green.
  return outcome.ending == CallOutcome::Ending::kAnswered ? AnswerColour(outcome.result) : kFailureColour;
}

}  // namespace kwz::signing
