/*
 * Holds every caption, filter and message that the main window shows, as constexpr narrow strings.
 * Each is declared inline, so every file that includes this header shares one definition. The
 * layout code hands the page, group and button texts to the widgets it creates. The window code
 * uses the messages and builds the title from the version text. The two introduction arrays give
 * the first lines of the result boxes on the signing and verification pages.
 */
#pragma once
// Captions and messages of the main window, exactly as the user sees them.

#include "app/information_addresses.h"
#include "app/version.h"

namespace kwz::app::texts {

inline constexpr char kApplicationTitle[] = "Zentrava Kwz: Firmador y verificador según AEAT";
// KWZ_VERSION_TEXT is joined by string-literal concatenation at compile time, so it must expand to
// a string literal; the version ends up inside the parentheses.
inline constexpr char kWindowCaption[] = "Zentrava Kwz: Firmador y verificador según AEAT (" KWZ_VERSION_TEXT ")";

// The one face that CreateFonts passes to all four fonts; they differ only in scaled size and
// boldness.
inline constexpr char kFontName[] = "MS Sans Serif";

// Pages.
inline constexpr char kSigningTab[] = "&Firmar";
// The letter after & is the page's Alt accelerator; PreTranslateMessage passes WM_SYSCHAR to the
// tab control, which selects the page by it.
inline constexpr char kVerificationTab[] = "&Verificar";
inline constexpr char kConfigurationTab[] = "&Configurar";
inline constexpr char kClose[] = "&Salir";

// Signing page.
inline constexpr char kSigningHeader[] = "Firma de documento";
inline constexpr char kSourceGroup[] = "Fichero Origen";
inline constexpr char kDestinationGroup[] = "Fichero Destino";
inline constexpr char kCertificateGroup[] = "Certificado";
inline constexpr char kDestinationOptions[] = "&Destino";
inline constexpr char kBesideSourceDocument[] = "Directorio del documento origen";
inline constexpr char kBesideSignedDocument[] = "Directorio del documento firmado";
inline constexpr char kUserTemporaryFolder[] = "Directorio temporal de usuario";
inline constexpr char kCifNifLabel[] = "CIF/NIF:";
inline constexpr char kSignButton[] = "Firmar";

// Verification page.
inline constexpr char kVerificationHeader[] = "Verificación de documento firmado";
inline constexpr char kVerifyGroup[] = "Verificar";
inline constexpr char kVerifyButton[] = "Verificar";
inline constexpr char kViewButton[] = "Visualizar";

// Configuration page.
inline constexpr char kExtensionHeader[] = "Extensión";
// As on the tabs, & marks the keyboard accelerator of each configuration button.
inline constexpr char kAssociateExtension[] = "Asociar &extensión \".kwz\"";
inline constexpr char kRemoveAssociation[] = "&Quitar asociación extensión \".kwz\"";
inline constexpr char kLibraryHeader[] = "Librería AEAT para firmado y verificación";
inline constexpr char kRegisterLibrary[] =
    "Crear y &Registrar librería \"aeatfact.dll\" para firmar y verificar archivos fp3 firmados por método AEAT";
inline constexpr char kUnregisterLibrary[] = "&Desregistrar (no la borra) librería \"aeatfact.dll\"";
inline constexpr char kLinksHeader[] = "Enlaces";
inline constexpr char kCreateSendToLink[] = "Crear enlace en \"Enviar a\"";
inline constexpr char kRemoveSendToLink[] = "Quitar enlace de \"Enviar a\"";
inline constexpr char kCreateDesktopLink[] = "Crear enlace en \"Escritorio\"";
inline constexpr char kRemoveDesktopLink[] = "Quitar enlace de \"Escritorio\"";
// && shows one ampersand in the header instead of marking an accelerator.
inline constexpr char kDragAndDropHeader[] = "Está activado el Drag && Drop (arrastrar ficheros)";
inline constexpr char kTimeStampHeader[] = "Sello de tiempo al firmar (opcional, necesita conexión a Internet)";
inline constexpr char kTimeStampLabel[] = "Autoridad:";
inline constexpr char kSaveTimeStamp[] = "&Guardar dirección";

// File fields: filters and dialog titles.
inline constexpr char kAllFilesFilter[] = "Todos los ficheros (*.*)|*.*";
// Filters alternate a description and its pattern, split by |; this one offers .kwz first and then
// any file.
inline constexpr char kSignedFilesFilter[] = "Documentos firmados (*.kwz)|*.kwz|Todos los ficheros (*.*)|*.*";
inline constexpr char kChooseSignedReport[] = "Seleccionar informe firmado";
inline constexpr char kDecipheredReportDestination[] = "Destino del informe descifrado";

// Initial texts of the result boxes.
inline constexpr const char* kSigningIntroduction[] = {
    "La firma genera un segundo fichero que contiene el documento firmado mas la parte pública del certificado de "
    "usuario. ",
    "Es necesario que esté instalado el certificado de usuario a utilizar (se busca por CIF/NIF).",
    "Para firmar no es necesaria conexión a Internet.",
    "Si quiere ampliar esta información o firmar externamente el documento puede hacerlo en ",  // + the address
};
// Unlike the signing text, the address is its own last element; BuildVerificationPage copies the
// array line by line as is, while BuildSigningPage appends the address to the fourth signing line
// itself.
inline constexpr const char* kVerificationIntroduction[] = {
    "La verificación asegura que el documento recibido está emitido con firma correcta, validando así la "
    "autenticidad e ",
    "integridad del documento. Se comprueba la idoneidad del certificado verificando que es de una Autoridad de ",
    "Certificación admitida por la  AEAT , y su fecha de posible revocación, suspensión o caducidad.",
    "Para realizar este proceso es necesario conectarse a internet.",
    "Si quiere ampliar esta información o verificar externamente el documento puede hacerlo en ",
    kTaxAgencyInfoAddress,
};

// Messages.
inline constexpr char kShowFailed[] = "Error al mostrar: ";
// Callers append the quoted address that failed to open, for both this and kShowFailed.
inline constexpr char kEmailFailed[] = "Error al enviar email a: ";

}  // namespace kwz::app::texts
