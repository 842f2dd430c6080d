// A chart's set of files replaced as one. A save writes every new file into
// a hidden folder beside the chart (".~NAME.saving", its user's alone),
// keeps a second name for each old file it replaces or removes, and then
// writes a journal that names them with what identifies each file: that
// journal is the moment the save counts as done. The files are then moved
// into place. A process that ends at any moment leaves either no journal
// (the old files are all still in place) or a journal that the next save,
// opening or deletion of the chart completes; the hidden folder goes away
// then. Every move is made relative to the two folders' descriptors and
// checked: a file takes its place by an exchange, after which the file it
// replaced must be the one the journal recorded, else the exchange is
// undone at once. When the save cannot be completed as a whole (a file of
// the chart was written, replaced, added or removed since, or a move
// fails), every file it already placed is taken back, so the chart is the
// set from before the save plus what was written since, and the save's
// files are kept beside the chart as "NAME.interrupted-save". A journal is
// whole or none (an end record with its count of entries and a checksum),
// names only files of the chart's own set, and is acted on only when the
// folder and the journal are the user's own. Of the hidden folder only what
// a save puts there is ever removed. Saves and recoveries of one folder
// take turns through a lock on the folder, held by an object that lets go
// of it on every path out.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct stat;

// What tells one file from another and from itself rewritten: where it
// lies, its size and the time of its last change.
struct QGSFileIdentity {
  bool known = false;  // false: nothing stood there
  unsigned long long device = 0, inode = 0, size = 0;
  long long seconds = 0;
  long nanoseconds = 0;
  bool operator==(const QGSFileIdentity&) const = default;
  static QGSFileIdentity Of(const struct stat& prmStatus);
  // The file at the path, through its links; unknown when there is none
  // (nothing, or a link to nothing).
  static QGSFileIdentity At(const std::string& prmPath);
};

class QGSChartFileSet {
 public:
  // The chart of the folder (with its final separator; empty for the
  // current folder), its base name and its main file's extension (".gna",
  // or empty for a main file without one).
  QGSChartFileSet(std::string prmFolder, std::string prmName, std::string prmMainExt = ".gna");
  // A save not committed is abandoned: the old files stay as they were.
  ~QGSChartFileSet();
  QGSChartFileSet(const QGSChartFileSet&) = delete;
  QGSChartFileSet& operator=(const QGSChartFileSet&) = delete;

  // Takes the folder's lock, completes or undoes an earlier save of this
  // chart that was cut short, and makes the folder of the new files.
  bool Begin();
  // A new file for a final path of the chart's folder; its path is given
  // back. nullptr when it cannot be made.
  FILE* Create(const std::string& prmFinal, std::string* prmStagedP);
  // Closes a file of Create: flushed to the disk; false when anything
  // failed, the written flag included.
  bool Close(FILE* prmFileP, bool prmWritten);
  // Puts every new file (staged, final) in place and removes the chart's
  // companion files that are not among them: all of it or, on a failure,
  // none of it. A final name where something stands that cannot be
  // replaced (see Obstacle) fails the commit before anything changes, its
  // name and why given by Reason. A companion file whose content could not
  // be read stays as it is: one named in prmLeave (the entries that the
  // reader of the open chart could not read), and one that cannot be
  // opened for reading now.
  bool Commit(const std::vector<std::pair<std::string, std::string>>& prmFiles,
              const std::vector<std::string>& prmLeave = {});
  // The system's reason for the last failure.
  const std::string& Reason() const { return reason; }

  // What became of a save of the chart that was cut short.
  struct Recovery {
    enum class Outcome {
      kNone,        // there was none, or it was completed or undone
      kKeptAside,   // not completed: every file it had placed was taken
                    // back, and all its files are kept at path
      kMixed,       // not completed, and the files of the chart in placed
                    // could not be taken back; its files are kept at path
      kLeft,        // the hidden folder at path holds what no save put
                    // there, or what cannot be read: it stays as it is
      kUntrusted,   // its journal is damaged, too large or names files
                    // that are not the chart's: the folder stays as it is
      kNotOwn,      // the folder or its journal is another user's, or
                    // others may write in it: it stays as it is
      kNamesOnly,   // a journal of names only, which cannot tell a file
                    // written since: not acted on, kept at path
      kFailed,      // the recovery itself failed (reason): left at path
    };
    Outcome outcome = Outcome::kNone;
    std::string path;
    std::vector<std::string> placed;  // kMixed: files of the chart that are the save's
    std::string reason;               // kFailed: why
  };
  // Completes or undoes a save of the chart that was cut short and removes
  // what it left. Nothing happens when there is none. It never throws.
  static Recovery Recover(const std::string& prmFolder, const std::string& prmName,
                          const std::string& prmMainExt);
  // What Begin found of an earlier save.
  const Recovery& Recovered() const { return recovered; }

  // The journal's entries.
  using Identity = QGSFileIdentity;
  struct Entry {
    // '+' new file, '*' new file in place of an old one, '-' old file
    // removed, '=' a companion file that the save leaves as it is.
    char kind;
    std::string name;
    Identity old;   // the file found ('*', '-', '=')
    Identity made;  // the new file ('+', '*')
  };

  // The name of the hidden folder in which a save of the chart makes its
  // files (".~NAME.saving").
  static std::string StagingName(const std::string& prmName);

  // Whether a file name of a folder is one of the chart's own companion
  // files: the chart's name exactly, case included, a dot, then "sch" in
  // any case, or V, C, L or N in either case followed by one or more ASCII
  // digits ("plan.V01", "plan.v2", "plan.N001", "plan.SCH"). This is the
  // one definition of the files beside a chart's main file: the reader,
  // Save As and Delete all go by it, so that no other file of the folder
  // ("plan.log", "plan.V01.bak", "plan.Vx", "Plan.V01" of the chart
  // "Plan") is ever read, replaced or deleted as the chart's.
  static bool IsCompanion(const std::string& prmEntry, const std::string& prmName);
  // The names of the folder's entries, of any kind (files, links, folders,
  // pipes), that are companion files of the chart, in the order the reader
  // takes them: by the letter of the extension (either case), then by the
  // number of its digits' value, then by the name.
  static std::vector<std::string> CompanionEntries(const std::string& prmFolder,
                                                   const std::string& prmName);
  // The chart's own companion files in the folder (files and symbolic
  // links), as paths, sorted.
  static std::vector<std::string> Companions(const std::string& prmFolder,
                                             const std::string& prmName);
  // The chart's companion entries of the folder whose content cannot be
  // read: those that are no regular file (a folder, a pipe, a device, a
  // link to none of these) or that cannot be opened for reading.
  static std::vector<std::string> Unreadable(const std::string& prmFolder,
                                             const std::string& prmName);
  // Why the entry at a path cannot take a new file of a save ("it is a
  // named pipe", "Permission denied", "it is a link to no file"); empty
  // when it can: nothing is there, or a regular file, or a link to one,
  // that can be read. What is no regular file is never opened.
  static std::string Obstacle(const std::string& prmPath);

 private:
  bool Fail(int prmError);
  bool FailAt(const std::string& prmPath, int prmError);
  bool Keep(const std::string& prmName);
  bool WriteJournal(const std::vector<Entry>& prmEntries);

  std::string folder;
  std::string name;
  std::string mainExt;
  std::string staging;
  std::string reason;
  int folderDescriptor = -1;   // the chart's folder, which holds the lock
  int stagingDescriptor = -1;  // the hidden folder
  int oldDescriptor = -1;      // its "old/"
  bool begun = false;
  Recovery recovered;
};

// The text that says once what a recovery did not do (empty for kNone).
std::string QGSRecoveryNotice(const QGSChartFileSet::Recovery& prmRecovery);
