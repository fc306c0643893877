/*
 * Checks how a component answer and the ending of a call become the lines and background colour
 * shown to the user. This covers success and failure wording per operation, the waiting, closing
 * and process-error lines, and the three colours. Answers are parsed with
 * ComponentResult::FromText first, so the code is the first two characters and only 00 succeeds.
 * EndingLines then places the closing and error lines by how the call ended.
 */
#include "signing/result_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kwz::signing {
namespace {

using Lines = std::vector<std::string>;

TEST(ResultReportTest, AnswerLinesAndColour) {
  struct Case {
    const char* name;
    Operation operation;
    const char* answer;
    Lines lines;
    Colour colour;
  };
  // Details are quoted exactly as given, inner quotes included. A failure shows the code and the
  // detail in two quoted lines even when both are empty. In the two-signer verification, each
  // Sellada el part of the detail is also repeated as its own line, in order.
  const Case cases[] = {
      {"signed", Operation::kSigning, "00EMPRESA DEMO SL - CIF B12345674",
       {"El fichero se ha firmado de forma correcta.", "Datos del certificado: \"EMPRESA DEMO SL - CIF B12345674\""},
       kSuccessColour},
      {"signed, 00 alone", Operation::kSigning, "00",
       {"El fichero se ha firmado de forma correcta.", "Datos del certificado: \"\""}, kSuccessColour},
      {"signing refused", Operation::kSigning, "10No hay ningún certificado instalado para ese CIF/NIF",
       {"Error en firma código \"10\"", "Error \"No hay ningún certificado instalado para ese CIF/NIF\""},
       kFailureColour},
      {"signing, one character", Operation::kSigning, "9", {"Error en firma código \"9\"", "Error \"\""},
       kFailureColour},
      {"signing, empty answer", Operation::kSigning, "", {"Error en firma código \"\"", "Error \"\""}, kFailureColour},
      {"verified", Operation::kVerification, "00José Muñoz - NIF 12345678Z",
       {"La verificación del fichero es correcta", "Datos del firmante: \"José Muñoz - NIF 12345678Z\""},
       kSuccessColour},
      {"verified, two signers, both stamped", Operation::kVerification,
       "00Firmante 1 de 2, Titular: A; Sellada el 01/02/2026 10:05 UTC por TSA UNO | Firmante 2 de 2, Titular: B; "
       "Fecha de firma: 01/02/2026; Sellada el 03/02/2026 11:00 UTC por TSA DOS; Firma sin atributos",
       {"La verificación del fichero es correcta",
        "Datos del firmante: \"Firmante 1 de 2, Titular: A; Sellada el 01/02/2026 10:05 UTC por TSA UNO | Firmante 2 "
        "de 2, Titular: B; Fecha de firma: 01/02/2026; Sellada el 03/02/2026 11:00 UTC por TSA DOS; Firma sin "
        "atributos\"",
        "Sellada el 01/02/2026 10:05 UTC por TSA UNO", "Sellada el 03/02/2026 11:00 UTC por TSA DOS"},
       kSuccessColour},
      {"verification refused", Operation::kVerification, "22El documento se ha modificado",
       {"Error en verificación código \"22\"", "Error \"El documento se ha modificado\""}, kFailureColour},
      {"a detail with quotes stays as it is", Operation::kVerification, "00CN=\"A\"",
       {"La verificación del fichero es correcta", "Datos del firmante: \"CN=\"A\"\""}, kSuccessColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComponentResult result = ComponentResult::FromText(c.answer);
    EXPECT_EQ(AnswerLines(c.operation, result), c.lines);
    EXPECT_EQ(AnswerColour(result), c.colour);
  }
}

TEST(ResultReportTest, FixedLines) {
  struct Case {
    Operation operation;
    const char* waiting;
    const char* closing;
    Lines error;
  };
  // Both operations share the second error line about the library registration. Only the first
  // error line and the waiting and closing lines differ.
  const Case cases[] = {
      {Operation::kSigning, "Firmado fichero, espere por favor...", "Fin del proceso de firma",
       {"Error en el proceso de firma",
        "No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero \"aeatfact.dll\""}},
      {Operation::kVerification, "Verificando fichero, espere por favor...", "Fin del proceso de verificación",
       {"Error en el proceso de verificación",
        "No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero \"aeatfact.dll\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waiting);
    EXPECT_EQ(WaitingLine(c.operation), c.waiting);
    EXPECT_EQ(ClosingLine(c.operation), c.closing);
    EXPECT_EQ(ProcessErrorLines(c.operation), c.error);
  }
}

// The four endings of a call, and a cancelled call, which the component
// answers like any other refusal.
TEST(ResultReportTest, EndingLinesAndColour) {
  using Ending = CallOutcome::Ending;
  const std::string cannotCreate =
      "No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero \"aeatfact.dll\"";
  struct Case {
    const char* name;
    Operation operation;
    Ending ending;
    const char* answer;
    Lines lines;
    Colour colour;
  };
  // An answered call puts the closing line after the answer lines. A failed call puts it first,
  // then the process-error lines, and an object never created gets only the process-error lines. A
  // cancellation arrives as an ordinary refusal code, so it is shown as a failure.
  const Case cases[] = {
      {"signed", Operation::kSigning, Ending::kAnswered, "00CIF B12345674",
       {"El fichero se ha firmado de forma correcta.", "Datos del certificado: \"CIF B12345674\"",
        "Fin del proceso de firma"},
       kSuccessColour},
      {"signing cancelled", Operation::kSigning, Ending::kAnswered, "30Operación cancelada",
       {"Error en firma código \"30\"", "Error \"Operación cancelada\"", "Fin del proceso de firma"}, kFailureColour},
      {"signing call failed", Operation::kSigning, Ending::kCallFailed, "",
       {"Fin del proceso de firma", "Error en el proceso de firma", cannotCreate}, kFailureColour},
      {"signing object not created", Operation::kSigning, Ending::kNotCreated, "",
       {"Error en el proceso de firma", cannotCreate}, kFailureColour},
      {"verified", Operation::kVerification, Ending::kAnswered, "00NIF 12345678Z",
       {"La verificación del fichero es correcta", "Datos del firmante: \"NIF 12345678Z\"",
        "Fin del proceso de verificación"},
       kSuccessColour},
      {"verification cancelled", Operation::kVerification, Ending::kAnswered, "30Operación cancelada",
       {"Error en verificación código \"30\"", "Error \"Operación cancelada\"", "Fin del proceso de verificación"},
       kFailureColour},
      {"verification call failed", Operation::kVerification, Ending::kCallFailed, "",
       {"Fin del proceso de verificación", "Error en el proceso de verificación", cannotCreate}, kFailureColour},
      {"verification object not created", Operation::kVerification, Ending::kNotCreated, "",
       {"Error en el proceso de verificación", cannotCreate}, kFailureColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The failing endings carry an empty answer, which parses to an empty code and detail.
    const CallOutcome outcome{c.ending, ComponentResult::FromText(c.answer)};
    EXPECT_EQ(EndingLines(c.operation, outcome), c.lines);
    EXPECT_EQ(EndingColour(outcome), c.colour);
  }
}

TEST(ResultReportTest, Colours) {
  // The working colour is 255 in every channel. Success lowers the first and third values to 210,
  // and failure lowers the second and third to 191.
  EXPECT_EQ(kWorkingColour, (Colour{255, 255, 255}));
  EXPECT_EQ(kSuccessColour, (Colour{210, 255, 210}));
  EXPECT_EQ(kFailureColour, (Colour{255, 191, 191}));
}

}  // namespace
}  // namespace kwz::signing
