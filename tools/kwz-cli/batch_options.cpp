/*
 * Parses the firmar and verificar arguments. Words not starting with "--", or coming after "--",
 * are files. Flags set booleans, value options are found in kValueOptions and stored through
 * member pointers, and --hilos is read apart. With no options, exact operand counts select the
 * single-file form. Otherwise the options are checked against the operation, and the first problem
 * returns a usage error.
 */
#include "tools/kwz-cli/batch_options.h"

#include "tools/kwz-cli/concat.h"

#include <algorithm>
#include <cctype>

namespace kwz::cli {
namespace {

// Pairs an option name with the BatchOptions string it fills, so one lookup handles every value
// option.
struct ValueOption {
  std::string_view name;
  std::string BatchOptions::*field;
};

constexpr ValueOption kValueOptions[] = {
    {"--cif", &BatchOptions::cifNif},
    {"--nif", &BatchOptions::expectedNif},
    {"--sello", &BatchOptions::timeStampUrl},
    {"--dir", &BatchOptions::folder},
    {"--lista", &BatchOptions::listFile},
};

// Compares case-insensitively with tolower; the unsigned char cast keeps negative chars out of
// tolower.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

constexpr std::string_view kWorkersOption = "--hilos";
constexpr size_t kMaxWorkers = 8;

// The number of --hilos, 1 to kMaxWorkers; 0 for anything else.
size_t WorkerCount(std::string_view text) {
  // Only one digit is accepted: "10" and "05" give 0, and so does "9", being above kMaxWorkers.
  if (text.size() != 1 || text[0] < '1' || text[0] > '9') return 0;
  const size_t count = static_cast<size_t>(text[0] - '0');
  return count <= kMaxWorkers ? count : 0;
}

ParsedCommand UsageError(std::string error) {
  ParsedCommand parsed;
  parsed.error = std::move(error);
  return parsed;
}


}  // namespace

bool IsSignedFileName(std::string_view name) { return EndsWithNoCase(name, ".kwz") || EndsWithNoCase(name, ".fp3kwz"); }

ParsedCommand ParseCommand(const std::vector<std::string>& args) {
  // at(0) throws std::out_of_range on empty args. Any word but "firmar" means verifying.
  const bool signing = args.at(0) == "firmar";
  ParsedCommand parsed;
  BatchOptions& batch = parsed.batch;
  batch.operation = signing ? BatchOperation::kSign : BatchOperation::kVerify;
  bool anyOption = false;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters or lacks "--", so it counts as a file name.
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      batch.files.push_back(arg);
      continue;
    }
    anyOption = true;
    // "--" itself counts as an option, so "verificar -- a.kwz b" takes the batch form, not the
    // single form.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--json" || arg == "--quiet") {
      (arg == "--json" ? batch.json : batch.quiet) = true;
      continue;
    }
    // For example, "--dir=C:\x" gives the name "--dir" and the value "C:\x". Without "=", the next
    // argument is the value even if it starts with "--".
    const size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const auto option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                     [&](const ValueOption& o) { return o.name == name; });
    const bool workers = name == kWorkersOption;
    if (option == std::end(kValueOptions) && !workers) {
      return UsageError(Concat({"opción desconocida \"", arg, "\""}));
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return UsageError(Concat({name, " necesita un valor"}));
    }
    // "--dir=" and an empty next argument are both refused, which lets an empty field mean unset
    // below.
    if (value.empty()) return UsageError(Concat({name, " necesita un valor"}));
    if (workers) {
      // workers starts at 0, and 0 is never stored, so a nonzero value means --hilos was already
      // seen.
      if (batch.workers != 0) return UsageError(Concat({name, " aparece dos veces"}));
      batch.workers = WorkerCount(value);
      if (batch.workers == 0) return UsageError(Concat({name, " necesita un número del 1 al ", std::to_string(kMaxWorkers)}));
      continue;
    }
    std::string& field = batch.*(option->field);
    if (!field.empty()) return UsageError(Concat({name, " aparece dos veces"}));
    field = std::move(value);
  }

  if (!anyOption) {
    // The single-file forms, exactly as before. Two names of signed files
    // are a batch: the second would otherwise be overwritten with the
    // first one's document.
    const bool single = signing ? batch.files.size() == 3
                                : batch.files.size() == 2 && !IsSignedFileName(batch.files[1]);
    // For example, "verificar a.kwz b.kwz" is not single, because b.kwz is a signed file's name,
    // so it runs as a batch of two.
    if (single) {
      parsed.form = ParsedCommand::Form::kSingle;
      parsed.operands = std::move(batch.files);
      return parsed;
    }
    // verificar with other counts goes on to the batch checks; firmar cannot, having no --cif.
    if (signing) return UsageError("firmar necesita FICHERO, CIF y DESTINO, o --cif CIF y los ficheros");
  }
  if (signing && batch.cifNif.empty()) return UsageError("firmar por lotes necesita --cif CIF");
  if (signing && !batch.expectedNif.empty()) return UsageError("--nif es una opción de verificar");
  if (!signing && !batch.timeStampUrl.empty()) return UsageError("--sello es una opción de firmar");
  if (!signing && !batch.cifNif.empty()) return UsageError("--cif es una opción de firmar; para exigir un firmante, --nif");
  // A --lista alone is enough, as its names arrive later.
  if (batch.files.empty() && batch.listFile.empty()) {
    return UsageError(signing ? "faltan los ficheros que firmar" : "faltan los ficheros que verificar");
  }
  parsed.form = ParsedCommand::Form::kBatch;
  return parsed;
}

}  // namespace kwz::cli
