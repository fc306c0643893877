#include "taxagency/engine/operations.h"

// Placeholder until the signing engine lands: answers every call with a
// failure code so that the automation server can be built and tested.
namespace kwz::taxagency {

std::wstring Firma(const std::wstring&, const std::wstring&, const std::wstring&) {
  return L"99Firma no disponible todavía";
}

std::wstring Verifica(const std::wstring&, const std::wstring&) {
  return L"99Verificación no disponible todavía";
}

}  // namespace kwz::taxagency
