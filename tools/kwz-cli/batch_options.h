#pragma once
// The command lines of "firmar" and "verificar": the single-file forms of
// old, kept as they were, and the batch forms with their options. Portable.
//
//   firmar FICHERO CIF DESTINO                  single file (no options)
//   firmar --cif CIF [opciones] FICHERO...      batch
//   verificar FIRMADO DESTINO                   single file (no options, and
//                                               DESTINO not a signed file's name)
//   verificar [opciones] FIRMADO...             batch
//
// Options: --cif CIF and --sello URL (firmar only), --nif NIF (verificar only), --dir
// CARPETA, --lista FICHERO ("-": standard input), --hilos N (files worked
// on at once, 1 to 8), --json, --quiet; "--" ends them. A value may also
// follow "=" (--dir=C:\firmados).

#include <string>
#include <string_view>
#include <vector>

namespace kwz::cli {

enum class BatchOperation { kSign, kVerify };

struct BatchOptions {
  BatchOperation operation = BatchOperation::kSign;
  std::string cifNif;       // firmar: the signer's CIF/NIF
  std::string expectedNif;  // verificar: the CIF/NIF every file must be signed by
  std::string timeStampUrl; // firmar: the time-stamping authority asked for a token per file
  std::string folder;       // where destinations go; empty: beside each file
  std::string listFile;     // more names, one a line; "-" is standard input
  size_t workers = 0;       // files worked on at once; 0: as many as suit the machine
  bool json = false;
  bool quiet = false;
  std::vector<std::string> files;
};

struct ParsedCommand {
  enum class Form { kSingle, kBatch, kUsageError };
  Form form = Form::kUsageError;
  std::vector<std::string> operands;  // kSingle: the operands after the command
  BatchOptions batch;                 // kBatch
  std::string error;                  // kUsageError: why, in Spanish
};

// Reads `args`, whose first element is "firmar" or "verificar".
ParsedCommand ParseCommand(const std::vector<std::string>& args);

// True for a name ending in ".kwz" or ".fp3kwz", whatever the case.
bool IsSignedFileName(std::string_view name);

}  // namespace kwz::cli
