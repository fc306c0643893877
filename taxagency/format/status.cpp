/*
 * Turns a Status into the text handed back to the caller. StatusMessage maps each enumerator to a
 * fixed Spanish sentence. Answer puts the status's two-digit number in front of that sentence and
 * appends the detail in parentheses. Success is the exception: there, the detail follows the
 * number directly and StatusMessage is never consulted.
 */
#include "taxagency/format/status.h"

#include <cwchar>

namespace kwz::taxagency {

// Every enumerator has its own case and each case returns. An integer cast to Status that matches
// no enumerator falls through to the generic message after the switch.
const wchar_t* StatusMessage(Status status) {
  switch (status) {
    // Success has no message. Answer never asks for it, and a caller that prints it gets an empty
    // string.
    case Status::kOk: return L"";
    case Status::kSourceMissingName:
      return L"No se ha indicado el fichero de origen.";
    case Status::kSourceNotFound:
      return L"El fichero de origen no existe o es una carpeta. Compruebe el nombre y la carpeta del fichero.";
    case Status::kSourceUnreadable:
      return L"No se puede leer el fichero de origen. Compruebe que tiene permiso para leerlo y que ningún otro "
             L"programa lo está modificando.";
    case Status::kDestinationMissingName:
      return L"No se ha indicado el fichero de destino.";
    case Status::kDestinationUnwritable:
      return L"No se puede escribir el fichero de destino. Compruebe que la carpeta existe, que tiene permiso para "
             L"escribir en ella y que el fichero no es de solo lectura ni está abierto en otro programa.";
    case Status::kCifNifMissing:
      return L"No se ha indicado el CIF/NIF del firmante.";
    case Status::kNoCertificate:
      return L"No hay ningún certificado instalado para ese CIF/NIF. Compruebe el CIF/NIF o instale el certificado "
             L"en el almacén personal de Windows.";
    case Status::kNoPrivateKey:
      return L"El certificado de ese CIF/NIF está instalado sin su clave privada, y sin ella no se puede firmar. "
             L"Instálelo desde la copia con clave privada (fichero .pfx o .p12) o conecte su tarjeta.";
    case Status::kSigningCertificateExpired:
      return L"El certificado de ese CIF/NIF está caducado o todavía no es válido. Renueve el certificado.";
    case Status::kSigningFailed:
      return L"No se ha podido firmar con la clave del certificado. Si usa una tarjeta, compruebe que está "
             L"conectada y que el PIN es correcto, y vuelva a intentarlo.";
    case Status::kTimeStampFailed:
      return L"La autoridad de sellado de tiempo no ha dado un sello válido (no responde, lo ha denegado o su "
             L"respuesta no es correcta). Compruebe su dirección en la configuración y la conexión a Internet. "
             L"No se ha escrito el fichero firmado.";
    // This one message covers every structural failure of the signed file, including a malformed
    // OCSP response, whose EngineError carries this status.
    case Status::kNotSignedDocument:
      return L"El fichero no es un documento firmado válido (Base64 con una firma CMS) o está dañado.";
    case Status::kUnsupportedAlgorithm:
      return L"La firma usa un algoritmo que este componente no admite (se admite RSA con SHA-256).";
    case Status::kContentModified:
      return L"El documento se ha modificado después de firmarlo: su contenido no coincide con la firma. "
             L"No se fíe de él y pida al firmante una copia nueva.";
    case Status::kSignatureInvalid:
      return L"La firma no es válida: no corresponde al certificado del firmante o se ha alterado. No se fíe "
             L"del documento y pida al firmante una copia nueva.";
    case Status::kUntrustedIssuer:
      return L"El certificado del firmante no procede de una autoridad de certificación admitida (emisor "
             L"desconocido o no de confianza). La firma no se puede dar por válida.";
    case Status::kCertificateExpired:
      return L"El certificado del firmante, o el de la autoridad que lo emitió, está caducado o todavía no es "
             L"válido. La firma no se puede dar por válida.";
    case Status::kCertificateRevoked:
      return L"El certificado del firmante está revocado: su autoridad lo ha anulado. La firma no es válida.";
    case Status::kRevocationNotChecked:
      return L"No se ha podido comprobar si el certificado del firmante está revocado, porque no se ha podido "
             L"obtener la lista de revocación de su autoridad. Compruebe la conexión a Internet y vuelva a "
             L"intentarlo. La firma no se ha dado por válida.";
    case Status::kSignerCertificateMissing:
      return L"El fichero firmado no contiene el certificado del firmante, y sin él no se puede verificar.";
    case Status::kContentMissing:
      return L"El fichero firmado no contiene el documento (es una firma separada del documento).";
    case Status::kCancelled:
      return L"Operación cancelada";
    case Status::kUnexpectedSigner:
      return L"El fichero no está firmado por el CIF/NIF que se esperaba. No se ha extraído el documento.";
    case Status::kKeyUsageNotForSigning:
      return L"El certificado no sirve para firmar documentos: su uso de clave no permite la firma digital. Una "
             L"firma hecha con él no es válida; use un certificado de firma.";
    case Status::kTimeStampInvalid:
      return L"El sello de tiempo de la firma no es válido: no corresponde a esta firma, no lo ha firmado una "
             L"autoridad de sellado de tiempo de confianza o no se ha podido comprobar. La firma no se ha dado "
             L"por válida.";
    case Status::kInternalError:
      return L"Error interno del componente de firma.";
  }
  // Reached only for a value outside the enumerators, so the clerk still gets a sentence rather
  // than nothing.
  return L"Error desconocido.";
}

std::wstring Answer(Status status, const std::wstring& detail) {
  // Room for three wide characters: two digits and the terminating null.
  wchar_t code[3];
  // %02d pads to two digits, so kSourceMissingName gives "01" and kInternalError gives "99". Every
  // enumerator lies in 0..99 and so fits the buffer.
  std::swprintf(code, 3, L"%02d", static_cast<int>(status));
  // On success the detail is the payload itself, so it follows the code with no message and no
  // parentheses: a detail of "abc" gives "00abc".
  if (status == Status::kOk) return code + detail;
  std::wstring answer = code;
  answer += StatusMessage(status);
  // For example, kSourceNotFound with detail "a.txt" yields "02", then the message, then "
  // (a.txt)". An empty detail adds nothing after the message.
  if (!detail.empty()) answer += L" (" + detail + L")";
  return answer;
}

}  // namespace kwz::taxagency
