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
// a save puts there is ever removed. A file the save removed is put back
// only from where the save moved it: one deleted by someone else stays
// deleted. A take-back move that fails keeps its file, and the save's
// folder is kept with it. Saves and recoveries of one folder take turns
// through a lock on the folder, held by an object that lets go of it on
// every path out; another process's save is waited for once, a few
// seconds.
#pragma once

#include <cstdio>
#include <map>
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
  // With prmRead (a save onto the chart that was read: each file's name and
  // the identity it had when it was read), a file of the chart that is not
  // the one read, or one added or removed since, stops the commit before
  // anything changes (Reason names them); the file found then is the one
  // each placing move checks.
  bool Commit(const std::vector<std::pair<std::string, std::string>>& prmFiles,
              const std::vector<std::string>& prmLeave = {},
              const std::map<std::string, QGSFileIdentity>* prmRead = nullptr);
  // The system's reason for the last failure.
  const std::string& Reason() const { return reason; }

  // What became of a save of the chart that was cut short, or of this
  // save when it could not place its files as a whole.
  struct Recovery {
    enum class Outcome {
      kNone,        // there was none, or it was completed or undone
      kKeptAside,   // not completed: every file it had placed was taken
                    // back, and its files are kept at path
      kMixed,       // not completed, and some files could not be taken
                    // back or put back (placed, missing); kept at path
      kLeft,        // cut before its record: the hidden folder at path
                    // holds what no save put there, or what cannot be
                    // read: it stays as it is; no file of the chart changed
      kDoneLeft,    // completed, but its folder at path holds what no save
                    // put there: it stays as it is
      kUntrusted,   // its record is damaged, too long, no regular file or
                    // names files that are not the chart's: the folder
                    // stays as it is
      kNotOwn,      // the folder or its record is another user's, or
                    // others may write in it: it stays as it is
      kNamesOnly,   // a record of names only, which cannot tell a file
                    // written since: not acted on, kept at path
      kFailed,      // the recovery itself failed (reason): left at path
      kCannotWrite, // the chart's folder cannot be written: nothing done,
                    // the record kept at path for a later recovery
      kCannotClear, // a folder without a record to carry out (cut before
                    // it, or of names only), and the chart's folder cannot
                    // be written: left at path as it is
      kBusy,        // another process's save of the folder holds its lock
      kInTheWay,    // no folder stands at the hidden folder's name (path)
    };
    Outcome outcome = Outcome::kNone;
    std::string path;
    bool writtenSince = false;             // files of the chart were written
                                           // or removed since the save began
    std::string failedMove;                // a move that failed: "name: why"
    std::vector<std::string> placed;       // files of the chart still the save's
    std::vector<std::string> missing;      // where each file of the chart from
                                           // before the save lies that is not
                                           // at its name
    std::vector<std::string> overwritten;  // files of the save written over since
    std::string reason;                    // kFailed, kCannotWrite: why
    bool ofThisSave = false;               // the failure of this save (Commit),
                                           // not of one cut short before
    // Whether files of the chart are not as they were before the save.
    bool ChangedChart() const { return !placed.empty() || !missing.empty(); }
  };
  // Completes or undoes a save of the chart that was cut short and removes
  // what it left. Nothing happens when there is none. A save of the folder
  // by another process is waited for once, a few seconds (kBusy after). It
  // never throws.
  static Recovery Recover(const std::string& prmFolder, const std::string& prmName,
                          const std::string& prmMainExt);
  // What Begin found of an earlier save.
  const Recovery& Recovered() const { return recovered; }
  // What a Commit that could not place the files as a whole left of this
  // save (ofThisSave), when it left anything: kNone otherwise.
  const Recovery& Left() const { return left; }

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
  // The most bytes a name of an entry of the folder may have: the folder's
  // own limit, else the system's.
  static size_t NameLimit(const std::string& prmFolder);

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
  Recovery left;
};

// The text that says once what a recovery did and did not do (empty for
// kNone); for the failure of a save of its own (ofThisSave), what that
// save left.
std::string QGSRecoveryNotice(const QGSChartFileSet::Recovery& prmRecovery);
