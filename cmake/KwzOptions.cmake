# Compiler settings shared by every target of the project.

option(KWZ_SANITIZE "Build with AddressSanitizer and UBSan (native test builds)" OFF)
option(KWZ_WERROR "Treat warnings as errors" ON)
option(KWZ_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)

if(KWZ_SANITIZE)
  # Applied globally, so GoogleTest and every library are instrumented alike.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KWZ_FUZZ)
  # Coverage for the fuzzer everywhere; only the fuzz targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Our own targets link this to get the warning level; third-party code does not.
add_library(kwz_warnings INTERFACE)
target_compile_options(kwz_warnings INTERFACE -Wall -Wextra $<$<BOOL:${KWZ_WERROR}>:-Werror>)

if(WIN32)
  # ANSI ("A") Win32 API on purpose: the program's texts are 8-bit Windows text.
  target_compile_definitions(kwz_warnings INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()
