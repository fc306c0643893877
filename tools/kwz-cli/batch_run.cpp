#include "tools/kwz-cli/batch_run.h"

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/destination_listing.h"
#include "runtime/file_identity.h"
#include "runtime/scoped_win.h"
#include "runtime/slim_sync.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "signing/component_error.h"
#include "tools/kwz-cli/batch_component.h"
#include "tools/kwz-cli/batch_destination.h"
#include "tools/kwz-cli/batch_workers.h"
#include "tools/kwz-cli/commands.h"
#include "tools/kwz-cli/concat.h"
#include "tools/kwz-cli/console_text.h"
#include "tools/kwz-cli/file_outcome.h"
#include "tools/kwz-cli/name_list.h"
#include "tools/kwz-cli/progress_line.h"

namespace kwz::cli {
namespace {

// Outcomes decided here, before the component is asked.
constexpr char kNotWritable[] = "05";  // as the component's "cannot write the destination"
constexpr char kNoSource[] = "02";     // as its "no such file"
constexpr char kCallFailed[] = "99";   // as a call to the object that failed

double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / frequency;
}

// The system drops spaces and dots at the end of a name: "C:\X\ " would
// pass for "C:\X", and every file written into it would then fail.
bool IsFolder(const std::string& path) {
  const std::string last = path.substr(path.find_last_of("\\/:") + 1);
  if (!last.empty() && last != "." && last != ".." && (last.back() == ' ' || last.back() == '.')) return false;
  const DWORD attributes = GetFileAttributesW(LongPathForm(Utf8ToWide(path)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CannotStart(const std::string& why) {
  PrintError(Concat({"Error: ", why, "\r\n"}));
  return kExitUnavailable;
}

// The batch's bookkeeping, shared by the thread that reads the names and
// the workers: which destinations are being written or have been, the
// answers not yet printed (they go out in the order of the names), the
// progress line and the counts.
class Batch {
 public:
  Batch(const BatchOptions& options, BatchWorkers& workers)
      : options_(options), workers_(workers), outputIsConsole_(OutputIsConsole()),
        listOpen_(!options.listFile.empty()) {
    for (const std::string& file : options.files) inputs_.Insert(places_.Find(Utf8ToWide(file), false));
    if (!options.quiet && ErrorIsConsole()) {
      const bool signing = options.operation == BatchOperation::kSign;
      // Names from a list are not counted beforehand.
      const size_t total = options.listFile.empty() ? options.files.size() : 0;
      progress_.emplace(signing ? "Firmando" : "Verificando", total, ErrorConsoleWidth(80) - 1);
    }
  }

  // The workers' jobs refer to this batch: they end first.
  ~Batch() { workers_.Finish(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Decides what to do with the next file, and hands it to a worker when
  // the component has work to do. While a list is being read, a file that
  // would replace an existing file waits for the list's end: a name read
  // later may be that file, which is then protected as every source is.
  void Process(const std::string& file) {
    Named named;
    named.number = ++count_;
    named.file = file;
    named.destination = BatchDestination(options_.operation, file, options_.folder);
    named.source = places_.Find(Utf8ToWide(file), false);
    const std::wstring destination = Utf8ToWide(named.destination);
    named.target = places_.Find(destination, false);
    inputs_.Insert(named.source);
    // Whether the destination exists, from its folder's listing: a name
    // that does not exist costs a scan of its folder under Wine.
    if (listOpen_ && !listing_->KnownAbsent(destination)) {
      std::unique_lock<SlimMutex> lock(mutex_);
      ended_.wait(lock, [&] { return underWay_.count(named.target.place) == 0; });
      const auto writer = written_.find(named.target.place);
      // What this batch wrote from the same file may be written again.
      if (writer == written_.end() || !SameFile(writer->second, named.source)) {
        if (progress_) inFlight_[named.number].name = file;
        held_.push_back(std::move(named));
        return;
      }
    }
    Decide(named);
  }

  // The list has ended: every source is known, the files held go on.
  void ListEnded() {
    listOpen_ = false;
    for (const Named& named : held_) Decide(named);
    held_.clear();
  }

  // The list could not be read to its end: a file held may be a source
  // nobody has named, so none is replaced.
  void ListFailed() {
    listOpen_ = false;
    for (const Named& named : held_) {
      FileOutcome outcome = Decided(kNotWritable,
                                    "No se ha leído la lista entera: el destino podría ser otro de los ficheros "
                                    "del lote, y no se sobrescribe.");
      outcome.file = named.file;
      outcome.destination = named.destination;
      const std::lock_guard lock(mutex_);
      Ended(named.number, std::move(outcome));
    }
    held_.clear();
  }

  // A line of the list too long to be a name.
  void ProcessTooLong(const std::string& shown) {
    const size_t number = ++count_;
    FileOutcome outcome =
        Decided(kNoSource, "La línea de la lista es demasiado larga para ser el nombre de un fichero.");
    outcome.file = shown;
    const std::lock_guard lock(mutex_);
    Ended(number, std::move(outcome));
  }

  int Finish() {
    workers_.Finish();
    const std::lock_guard lock(mutex_);
    if (progress_) ShowProgress(progress_->Clear());
    if (!options_.quiet) {
      const bool signing = options_.operation == BatchOperation::kSign;
      const std::string failed = failed_ > 0 ? Concat({"; con error: ", std::to_string(failed_)}) : std::string();
      PrintError(Concat({signing ? "Firmados " : "Verificados ", std::to_string(count_ - failed_), " de ",
                         std::to_string(count_), " ficheros", failed, ".\r\n"}));
    }
    return failed_ > 0 ? kExitFailure : kExitSuccess;
  }

 private:
  // A file named to the batch: its number, its names and where they lead.
  struct Named {
    size_t number = 0;
    std::string file;
    std::string destination;
    FilePlace source;
    FilePlace target;
  };

  void Decide(const Named& named) {
    const size_t number = named.number;
    const std::string& file = named.file;
    const std::string& destination = named.destination;
    const FilePlace& source = named.source;
    const auto key = named.target.place;
    std::unique_lock<SlimMutex> lock(mutex_);
    // A file bound for the destination of one under way waits for its
    // outcome: whether that one wrote the destination decides this one's.
    ended_.wait(lock, [&] { return underWay_.count(key) == 0; });
    const auto writer = written_.find(key);
    const char* refusal = nullptr;
    if (IsReservedDeviceName(Utf8ToWide(destination))) {
      refusal = "El destino es un nombre que Windows reserva para un dispositivo (CON, NUL, COM1, AUX...), no un "
                "fichero.";
    } else if (SameFile(named.target, source)) {
      refusal = "El destino sería el propio fichero; indique otra carpeta con --dir.";
    } else if (inputs_.Contains(named.target)) {
      refusal = "El destino es otro de los ficheros del lote, que no se sobrescribe.";
    } else if (writer != written_.end() && !SameFile(writer->second, source)) {
      refusal = "Otro fichero del lote ya se ha escrito en ese destino.";
    }
    if (refusal) {
      FileOutcome outcome = Decided(kNotWritable, refusal);
      outcome.file = file;
      outcome.destination = destination;
      Ended(number, std::move(outcome));
      return;
    }
    underWay_.insert(key);
    if (progress_) inFlight_[number].name = file;
    lock.unlock();
    workers_.Submit([this, number, file, destination, key, source](BatchComponent& component) {
      FileOutcome outcome = Run(component, number, file, destination);
      outcome.file = file;
      outcome.destination = destination;
      const std::lock_guard done(mutex_);
      underWay_.erase(key);
      if (outcome.Succeeded()) written_[key] = source;
      Ended(number, std::move(outcome));
    });
  }

  // On a worker's thread.
  FileOutcome Run(BatchComponent& component, size_t number, const std::string& file, const std::string& destination) {
    try {
      if (progress_) {
        const std::lock_guard lock(mutex_);
        inFlight_[number].started = Seconds();
        ShowOldestInFlight();
      }
      // The line follows one file, the others' reading would make its
      // percentage jump.
      const BatchComponent::Progress observe = [this, number](uint64_t done, uint64_t size) {
        const std::lock_guard lock(mutex_);
        if (number == shownFile_) ShowProgress(progress_->InputRead(done, size, Seconds()));
      };
      const BatchComponent::Progress none;
      const BatchComponent::Progress& progress = progress_ ? observe : none;
      return options_.operation == BatchOperation::kSign
                 ? component.Sign(file, options_.cifNif, destination, progress)
                 : component.Verify(file, destination, options_.expectedNif, progress);
    } catch (const std::exception& e) {
      return Decided(kCallFailed, Concat({"Error: ", e.what()}));
    }
  }

  // An outcome decided here, without the component's answer. Its signers
  // are listed (none) as the component's would be.
  FileOutcome Decided(const char* code, std::string why) const {
    FileOutcome outcome;
    outcome.code = code;
    outcome.message = std::move(why);
    outcome.signersKnown = workers_.Batched();
    return outcome;
  }

  // File `number` has its outcome; prints every answer now due, in order.
  // Called with mutex_ held.
  void Ended(size_t number, FileOutcome outcome) {
    if (progress_ && inFlight_.erase(number) > 0) ShowOldestInFlight();
    unreported_.emplace(number, std::move(outcome));
    for (auto next = unreported_.find(reported_ + 1); next != unreported_.end();
         next = unreported_.find(reported_ + 1)) {
      Report(next->second);
      unreported_.erase(next);
      ++reported_;
    }
    ended_.notify_all();
  }

  void Report(const FileOutcome& outcome) {
    if (!outcome.Succeeded()) ++failed_;
    // The progress line and the answers share the terminal.
    if (progress_ && outputIsConsole_) ShowProgress(progress_->Clear());
    PrintOut(options_.json ? JsonLine(outcome) : TextLine(outcome));
  }

  // The progress line shows the oldest file under way: the one the next
  // answer waits for. Called with mutex_ held.
  void ShowOldestInFlight() {
    if (inFlight_.empty() || inFlight_.begin()->first == shownFile_) return;
    const auto& [number, file] = *inFlight_.begin();
    shownFile_ = number;
    const double now = Seconds();
    ShowProgress(progress_->FileStarted(number, file.name, now, file.started >= 0 ? file.started : now));
  }

  static void ShowProgress(const std::string& text) {
    if (!text.empty()) PrintError(text);
  }

  const BatchOptions& options_;
  BatchWorkers& workers_;
  const bool outputIsConsole_;
  // Kept by the reading thread only:
  // Where names lead: their folder's identity and their name, which tell
  // one file whatever the spelling (the component itself compares an
  // existing destination with its source by the files' identities). While
  // a list is read, the listing tells whether a destination exists: a file
  // that would replace one waits for the list's end.
  FilePlaceFinder places_;
  std::shared_ptr<DestinationListing> listing_ = DestinationListing::Shared();
  FilePlaceSet inputs_;     // every source named so far
  size_t count_ = 0;        // names taken so far
  bool listOpen_ = false;   // a list is being read
  std::vector<Named> held_;  // files that wait for the list's end

  SlimMutex mutex_;  // guards what follows
  SlimConditionVariable ended_;
  std::optional<ProgressLine> progress_;
  struct FileInFlight {
    std::string name;
    double started = -1;  // when a worker took it; -1 before
  };
  std::map<size_t, FileInFlight> inFlight_;       // files handed to the workers and not ended, by number
  size_t shownFile_ = 0;                          // the file the progress line shows
  using Place = std::pair<FileIdentity, std::wstring>;
  std::set<Place> underWay_;            // destinations being written
  std::map<Place, FilePlace> written_;  // destinations written by this batch, and from which file
  std::map<size_t, FileOutcome> unreported_;      // outcomes waiting for an earlier file's
  size_t reported_ = 0;
  size_t failed_ = 0;
};

// How reading a list ended.
enum class ListEnd { kComplete, kUnopened, kReadError, kUndecodable };

// Feeds the names of the list file `name` ("-": standard input) to `list`
// as they arrive. Only the real end of the list (or of a pipe whose writer
// has gone) completes it.
ListEnd ReadList(const std::string& name, NameList& list) {
  ScopedFile owned;
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (name != "-") {
    owned.reset(CreateFileW(LongPathForm(Utf8ToWide(name)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!owned) return ListEnd::kUnopened;
    handle = owned.get();
  }
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ListEnd::kUnopened;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      // A pipe ends with ERROR_BROKEN_PIPE once the writer is gone.
      if (GetLastError() == ERROR_BROKEN_PIPE) break;
      return ListEnd::kReadError;
    }
    if (got == 0) break;
    list.Feed(std::string_view(buffer, got));
    if (list.undecodable()) return ListEnd::kUndecodable;
  }
  list.Finish();
  return ListEnd::kComplete;
}

// Why a list ended before its end, for the message.
std::string ListFailure(ListEnd end, const std::string& name) {
  const std::string list = name == "-" ? std::string("la lista de la entrada estándar") : Concat({"la lista \"", name, "\""});
  switch (end) {
    case ListEnd::kUnopened:
      return Concat({"no se puede abrir ", list});
    case ListEnd::kReadError:
      return Concat({"no se ha podido leer ", list, " hasta el final; su última línea no se ha usado"});
    case ListEnd::kUndecodable:
      return Concat({list, " no está en UTF-8 (tiene bytes nulos; ¿está en UTF-16?); no se ha leído más"});
    case ListEnd::kComplete:
      break;
  }
  return {};
}

}  // namespace

int RunBatch(const BatchOptions& options) {
  if (!options.folder.empty() && !IsFolder(options.folder)) {
    return CannotStart(Concat({"la carpeta de destino \"", options.folder, "\" no existe"}));
  }
  if (!options.listFile.empty() && options.listFile != "-" &&
      !IsExistingFile(Utf8ToWide(options.listFile))) {
    return CannotStart(Concat({"no se encuentra la lista \"", options.listFile, "\""}));
  }
  std::optional<BatchWorkers> workers;
  try {
    workers.emplace(options.workers > 0 ? options.workers : BatchWorkers::DefaultCount(),
                    options.operation == BatchOperation::kSign, options.timeStampUrl);
  } catch (const signing::EComponentCreateError& e) {
    PrintError(ComponentUnavailableText(e.Message()));
    return kExitUnavailable;
  }
  if (!options.expectedNif.empty() && !workers->Batched()) {
    return CannotStart("el componente AEAT instalado no permite exigir un firmante (--nif)");
  }

  Batch batch(options, *workers);
  for (const std::string& file : options.files) batch.Process(file);
  if (!options.listFile.empty()) {
    NameList list([&](const std::string& name, bool tooLong) {
      if (tooLong) {
        batch.ProcessTooLong(name);
      } else {
        batch.Process(name);
      }
    });
    const ListEnd end = ReadList(options.listFile, list);
    if (end != ListEnd::kComplete) {
      batch.ListFailed();
      batch.Finish();
      return CannotStart(ListFailure(end, options.listFile));
    }
    batch.ListEnded();
  }
  return batch.Finish();
}

}  // namespace kwz::cli
