// A chart's set of files replaced as one (see qgdtasav.h).
//
// The hidden folder ".~NAME.saving" beside the chart holds, during a save:
//   the new files under their final names;
//   "old/": a second name (a hard link, else a copy) of every old file that
//           the save replaces or removes;
//   "journal": written last, the list of the save's files; from then on the
//           save is done and is completed by whoever finds it;
//   "undo": the journal renamed when the files could not be placed: the
//           old files are put back.
// The journal is a line "skedra save 2", then one entry per file: a kind
// ('+' new, '*' replacing an old file, '-' an old file removed, '=' a
// companion file left as it is), the file's name, the identity of the file
// found and that of the new file ("device inode size seconds nanoseconds",
// empty when there is none), each ended by a NUL byte. A journal "skedra
// save 1" (kind and name only) is still read: there, a file is unchanged
// when its second name in "old/" is the same file.
// Nothing else of the folder is a save's: a recovery removes only these,
// and a folder that holds anything more stays.

#include "qgdtasav.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "files/fileopen.h"
#include "qglibutl.h"

namespace {

constexpr char kJournalHeader[] = "skedra save 2\n";
constexpr char kJournalHeaderNamesOnly[] = "skedra save 1\n";
constexpr char kJournal[] = "journal";
constexpr char kJournalPart[] = "journal.part";
// The folder beside the chart that keeps a save that could not be
// completed over files written since.
constexpr char kKeptSuffix[] = ".interrupted-save";
constexpr char kUndo[] = "undo";
constexpr char kOld[] = "old";
// A save of the folder by another process is waited for this long.
constexpr int kLockTries = 500;
constexpr useconds_t kLockPause = 20000;

bool Exists(const std::string& prmPath) {
  struct stat status {};
  return lstat(prmPath.c_str(), &status) == 0;
}

std::string BaseName(const std::string& prmPath) {
  const size_t slash = prmPath.find_last_of('/');
  return slash == std::string::npos ? prmPath : prmPath.substr(slash + 1);
}

std::string FolderPath(const std::string& prmFolder) {
  return prmFolder.empty() ? std::string(".") : prmFolder;
}

// Makes the entries of a folder durable.
void SyncFolder(const std::string& prmFolder) {
  const int fd = open(FolderPath(prmFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Opens the folder and takes its lock, waiting a bounded time for another
// process's save. On a file system without locks the folder is used
// without one. -1 (errno set) when the folder cannot be opened or stays
// locked.
int LockFolder(const std::string& prmFolder) {
  const int fd = open(FolderPath(prmFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (int tries = 0;; ++tries) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return fd;
    if (tries >= kLockTries) {
      close(fd);
      errno = EWOULDBLOCK;
      return -1;
    }
    usleep(kLockPause);
  }
}

void Unlock(int prmDescriptor) {
  if (prmDescriptor >= 0) close(prmDescriptor);  // the lock ends with it
}

// Whether an entry of the save's folder is one that a save puts there: the
// journal, its part and the undo list, the new files (the chart's name, or
// the name, a dot and more), and in "old/" the second names of old files.
bool IsSaveEntry(const std::string& prmEntry, mode_t prmMode, const std::string& prmName,
                 bool prmInOld) {
  if (!prmInOld && (prmEntry == kJournal || prmEntry == kJournalPart || prmEntry == kUndo))
    return S_ISREG(prmMode);
  const bool named = prmEntry == prmName || (prmEntry.size() > prmName.size() + 1 &&
                                             prmEntry.compare(0, prmName.size(), prmName) == 0 &&
                                             prmEntry[prmName.size()] == '.');
  return named && (S_ISREG(prmMode) || (prmInOld && S_ISLNK(prmMode)));
}

// Removes what a save put in its folder ("old/" first), then the folder
// when nothing else is left. Whether the folder is gone.
bool RemoveSaveFiles(const std::string& prmPath, const std::string& prmName, bool prmInOld = false) {
  if (DIR* d = opendir(prmPath.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.emplace_back(e->d_name);
    }
    closedir(d);
    for (const std::string& n : names) {
      const std::string path = prmPath + "/" + n;
      struct stat status {};
      if (lstat(path.c_str(), &status) != 0) continue;
      if (!prmInOld && n == kOld && S_ISDIR(status.st_mode)) RemoveSaveFiles(path, prmName, true);
      else if (IsSaveEntry(n, status.st_mode, prmName, prmInOld)) ::unlink(path.c_str());
    }
  }
  ::rmdir(prmPath.c_str());
  struct stat status {};
  return lstat(prmPath.c_str(), &status) != 0 && errno == ENOENT;
}

// A copy that is on the disk when it returns true.
bool CopyFile(const std::string& prmFrom, const std::string& prmTo) {
  fileopen::Fault fault;
  const int in = fileopen::OpenRegular(prmFrom.c_str(), O_RDONLY, 0, &fault);
  if (in < 0) {
    errno = fault.error != 0 ? fault.error : EINVAL;
    return false;
  }
  const int out = open(prmTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    close(in);
    errno = error;
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && ok;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  int error = ok ? 0 : errno;
  if (ok && fsync(out) != 0) {
    ok = false;
    error = errno;
  }
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(prmTo.c_str());
    errno = error != 0 ? error : EIO;
  }
  return ok;
}

// The temporary files that an earlier kind of save left beside their final
// names (".~NAME.EXT.XXXXXX", the X being letters and digits) when it was
// cut short. Each is garbage.
bool IsOldTemporary(const char* prmEntry, const std::string& prmName) {
  const std::string entry = prmEntry;
  const std::string head = ".~" + prmName + ".";
  if (entry.size() < head.size() + 1 + 7 || entry.compare(0, head.size(), head) != 0) return false;
  const size_t dot = entry.size() - 7;
  if (entry[dot] != '.') return false;
  for (size_t i = dot + 1; i < entry.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(entry[i])) == 0) return false;
  // One extension between the name and the random part.
  return entry.find('.', head.size()) == dot && dot > head.size();
}

void RemoveOldTemporaries(const std::string& prmFolder, const std::string& prmName) {
  std::vector<std::string> found;
  if (DIR* d = opendir(FolderPath(prmFolder).c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.' && e->d_name[1] == '~' && IsOldTemporary(e->d_name, prmName))
        found.emplace_back(e->d_name);
    }
    closedir(d);
  }
  for (const std::string& f : found) {
    struct stat status {};
    const std::string path = prmFolder + f;
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
  }
}

bool ValidEntryName(const std::string& prmName) {
  return !prmName.empty() && prmName != "." && prmName != ".." &&
         prmName.find('/') == std::string::npos;
}

}  // namespace

QGSChartFileSet::QGSChartFileSet(std::string prmFolder, std::string prmName)
    : folder(std::move(prmFolder)), name(std::move(prmName)) {}

QGSChartFileSet::~QGSChartFileSet() {
  if (begun) RemoveSaveFiles(staging, name);
  Unlock(lockDescriptor);
}

std::string QGSChartFileSet::StagingFolder(const std::string& prmFolder,
                                           const std::string& prmName) {
  return prmFolder + ".~" + prmName + ".saving";
}

bool QGSChartFileSet::Fail(int prmError) {
  reason = std::strerror(prmError != 0 ? prmError : EIO);
  return false;
}

bool QGSChartFileSet::IsCompanion(const std::string& prmEntry, const std::string& prmName) {
  // On Linux "Plan" and "plan" are two charts: the name is compared
  // exactly. The extension is the scheduler's, whose letters may come in
  // either case and whose numbers have as many digits as it gives them.
  const size_t n = prmName.size();
  if (prmEntry.size() < n + 3 || prmEntry.compare(0, n, prmName) != 0 || prmEntry[n] != '.')
    return false;
  const std::string ext = prmEntry.substr(n + 1);
  if (strcasecmp(ext.c_str(), "sch") == 0) return true;
  if (std::strchr("VvCcLlNn", ext[0]) == nullptr) return false;
  return std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// The order of a chart's companion entries (the chart's name and its dot
// stripped): the letter of the extension in either case, then the value of
// its number ("V1" < "v02" < "V03" < "V10"), then the name itself.
bool CompanionBefore(const std::string& prmA, const std::string& prmB, size_t prmSkip) {
  const std::string a = prmA.substr(prmSkip);
  const std::string b = prmB.substr(prmSkip);
  const int la = std::tolower(static_cast<unsigned char>(a[0]));
  const int lb = std::tolower(static_cast<unsigned char>(b[0]));
  if (la != lb) return la < lb;
  auto digits = [](const std::string& prmExt) {
    const size_t first = prmExt.find_first_not_of('0', 1);
    return first == std::string::npos ? std::string() : prmExt.substr(first);
  };
  const std::string da = digits(a);
  const std::string db = digits(b);
  if (da.size() != db.size()) return da.size() < db.size();
  if (da != db) return da < db;
  return prmA < prmB;
}

}  // namespace

std::vector<std::string> QGSChartFileSet::CompanionEntries(const std::string& prmFolder,
                                                           const std::string& prmName) {
  std::vector<std::string> found;
  if (DIR* d = opendir(FolderPath(prmFolder).c_str())) {
    while (dirent* e = readdir(d)) {
      if (IsCompanion(e->d_name, prmName)) found.emplace_back(e->d_name);
    }
    closedir(d);
  }
  const size_t skip = prmName.size() + 1;
  std::sort(found.begin(), found.end(), [skip](const std::string& a, const std::string& b) {
    return CompanionBefore(a, b, skip);
  });
  return found;
}

std::vector<std::string> QGSChartFileSet::Companions(const std::string& prmFolder,
                                                     const std::string& prmName) {
  std::vector<std::string> found;
  for (const std::string& entry : CompanionEntries(prmFolder, prmName)) {
    struct stat status {};
    const std::string path = prmFolder + entry;
    if (lstat(path.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
      found.push_back(path);
  }
  return found;
}

namespace {

// Whether the content of a file can be read: a regular file (through any
// links) that opens for reading. A pipe or a device is never opened.
bool CanRead(const std::string& prmPath) {
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(prmPath.c_str(), O_RDONLY, 0, &fault);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

std::string QGSChartFileSet::Obstacle(const std::string& prmPath) {
  struct stat status {};
  if (lstat(prmPath.c_str(), &status) != 0)
    return errno == ENOENT ? std::string() : std::string(std::strerror(errno));
  if (S_ISLNK(status.st_mode) && stat(prmPath.c_str(), &status) != 0 && errno == ENOENT)
    return QGSGetFormat(550610, "", "it is a link to no file");
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(prmPath.c_str(), O_RDONLY, 0, &fault);
  if (fd < 0) return QGSFaultText(fault);
  close(fd);
  return std::string();
}

std::vector<std::string> QGSChartFileSet::Unreadable(const std::string& prmFolder,
                                                     const std::string& prmName) {
  std::vector<std::string> found;
  for (const std::string& entry : CompanionEntries(prmFolder, prmName))
    if (!CanRead(prmFolder + entry)) found.push_back(entry);
  return found;
}

bool QGSChartFileSet::Begin() {
  lockDescriptor = LockFolder(folder);
  if (lockDescriptor < 0) return Fail(errno);
  recovered = RecoverLocked(folder, name);
  staging = StagingFolder(folder, name);
  if (mkdir(staging.c_str(), 0700) != 0) return Fail(errno);
  begun = true;
  return true;
}

FILE* QGSChartFileSet::Create(const std::string& prmFinal, std::string* prmStagedP) {
  if (!begun) {
    Fail(EINVAL);
    return nullptr;
  }
  const std::string staged = staging + "/" + BaseName(prmFinal);
  // The file gets the permissions of the file it replaces, else those a
  // new file gets.
  mode_t mode;
  struct stat status {};
  if (stat(prmFinal.c_str(), &status) == 0) {
    mode = status.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    Fail(errno);
    return nullptr;
  }
  fchmod(fd, mode);
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    Fail(errno);
    close(fd);
    ::unlink(staged.c_str());
    return nullptr;
  }
  *prmStagedP = staged;
  return file;
}

bool QGSChartFileSet::Close(FILE* prmFileP, bool prmWritten) {
  int error = 0;
  if (!prmWritten || std::ferror(prmFileP) != 0) error = errno != 0 ? errno : EIO;
  if (std::fflush(prmFileP) != 0 && error == 0) error = errno;
  if (fsync(fileno(prmFileP)) != 0 && error == 0) error = errno;
  if (std::fclose(prmFileP) != 0 && error == 0) error = errno;
  if (error != 0 || !prmWritten) return Fail(error);
  return true;
}

bool QGSChartFileSet::Keep(const std::string& prmName) {
  const std::string old = staging + "/" + kOld;
  if (!Exists(old) && mkdir(old.c_str(), 0700) != 0) return Fail(errno);
  const std::string from = folder + prmName;
  const std::string to = old + "/" + prmName;
  struct stat status {};
  if (lstat(from.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // A link is kept as itself: what it names is never opened (it may be a
    // pipe or a device).
    std::string target(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t n = readlink(from.c_str(), target.data(), target.size());
      if (n < 0) return Fail(errno);
      if (static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (::symlink(target.c_str(), to.c_str()) != 0) return Fail(errno);
    return true;
  }
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (!CopyFile(from, to)) return Fail(errno);
  return true;
}

namespace {

QGSChartFileSet::Identity IdentityOf(const struct stat& prmStatus) {
  QGSChartFileSet::Identity id;
  id.known = true;
  id.device = static_cast<unsigned long long>(prmStatus.st_dev);
  id.inode = static_cast<unsigned long long>(prmStatus.st_ino);
  id.size = static_cast<unsigned long long>(prmStatus.st_size);
  id.seconds = static_cast<long long>(prmStatus.st_mtim.tv_sec);
  id.nanoseconds = static_cast<long>(prmStatus.st_mtim.tv_nsec);
  return id;
}

// The identity of what stands at a path (never followed); unknown when
// nothing does.
QGSChartFileSet::Identity IdentityAt(const std::string& prmPath) {
  struct stat status {};
  if (lstat(prmPath.c_str(), &status) != 0) return {};
  return IdentityOf(status);
}

std::string IdentityText(const QGSChartFileSet::Identity& prmId) {
  if (!prmId.known) return "";
  char text[128];
  std::snprintf(text, sizeof text, "%llu %llu %llu %lld %ld", prmId.device, prmId.inode,
                prmId.size, prmId.seconds, prmId.nanoseconds);
  return text;
}

// One decimal number of an identity, range-checked; a sign only where
// allowed.
bool ScanNumber(const std::string& prmText, size_t* prmAtP, bool prmSigned,
                unsigned long long prmMaximum, long long* prmSignedP, unsigned long long* prmValueP) {
  size_t at = *prmAtP;
  bool negative = false;
  if (prmSigned && at < prmText.size() && prmText[at] == '-') {
    negative = true;
    ++at;
  }
  const size_t first = at;
  unsigned long long value = 0;
  while (at < prmText.size() && prmText[at] >= '0' && prmText[at] <= '9') {
    const unsigned digit = static_cast<unsigned>(prmText[at] - '0');
    if (value > (prmMaximum - digit) / 10) return false;
    value = value * 10 + digit;
    ++at;
  }
  if (at == first || at - first > 20) return false;
  if (at < prmText.size()) {
    if (prmText[at] != ' ') return false;
    ++at;
  }
  *prmAtP = at;
  if (prmValueP != nullptr) *prmValueP = value;
  if (prmSignedP != nullptr)
    *prmSignedP = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  return true;
}

bool ParseIdentity(const std::string& prmText, QGSChartFileSet::Identity* prmIdP) {
  *prmIdP = {};
  if (prmText.empty()) return true;
  QGSChartFileSet::Identity id;
  size_t at = 0;
  long long seconds = 0, nanoseconds = 0;
  constexpr unsigned long long kAny = ~0ULL;
  constexpr unsigned long long kSeconds = static_cast<unsigned long long>(INT64_MAX);
  if (!ScanNumber(prmText, &at, false, kAny, nullptr, &id.device) ||
      !ScanNumber(prmText, &at, false, kAny, nullptr, &id.inode) ||
      !ScanNumber(prmText, &at, false, kSeconds, nullptr, &id.size) ||
      !ScanNumber(prmText, &at, true, kSeconds, &seconds, nullptr) ||
      !ScanNumber(prmText, &at, false, 999999999ULL, &nanoseconds, nullptr) ||
      at != prmText.size() || prmText.back() == ' ')
    return false;
  id.seconds = seconds;
  id.nanoseconds = static_cast<long>(nanoseconds);
  id.known = true;
  *prmIdP = id;
  return true;
}

}  // namespace

bool QGSChartFileSet::WriteJournal(const std::vector<Entry>& prmEntries) {
  std::string text = kJournalHeader;
  for (const Entry& e : prmEntries) {
    text += e.kind;
    text += e.name;
    text += '\0';
    text += IdentityText(e.old);
    text += '\0';
    text += IdentityText(e.made);
    text += '\0';
  }
  const std::string part = staging + "/" + kJournalPart;
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(errno);
  size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(part.c_str(), (staging + "/" + kJournal).c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(part.c_str());
    return Fail(error);
  }
  SyncFolder(staging);
  return true;
}

namespace {

// The entries of a journal; false when it is no regular file, cannot be
// read or is not one. prmIdentifiedP tells whether it carries the files'
// identities (else only their names).
bool ReadJournal(const std::string& prmPath, std::vector<QGSChartFileSet::Entry>* prmEntriesP,
                 bool* prmIdentifiedP) {
  std::string text;
  fileopen::Fault fault;
  // A pipe or a device standing at the name is never opened, and a file
  // is read within the length it had.
  if (!fileopen::ReadRegular(prmPath.c_str(), &text, &fault)) return false;
  bool identified;
  size_t at;
  if (text.compare(0, std::strlen(kJournalHeader), kJournalHeader) == 0) {
    identified = true;
    at = std::strlen(kJournalHeader);
  } else if (text.compare(0, std::strlen(kJournalHeaderNamesOnly), kJournalHeaderNamesOnly) == 0) {
    identified = false;
    at = std::strlen(kJournalHeaderNamesOnly);
  } else {
    return false;
  }
  auto field = [&text](size_t* prmAtP, std::string* prmFieldP) {
    const size_t end = text.find('\0', *prmAtP);
    if (end == std::string::npos) return false;
    *prmFieldP = text.substr(*prmAtP, end - *prmAtP);
    *prmAtP = end + 1;
    return true;
  };
  while (at < text.size()) {
    std::string head;
    if (!field(&at, &head) || head.size() < 2) return false;
    QGSChartFileSet::Entry entry{head[0], head.substr(1), {}, {}};
    const bool kindKnown = entry.kind == '+' || entry.kind == '*' || entry.kind == '-' ||
                           (identified && entry.kind == '=');
    if (!kindKnown || !ValidEntryName(entry.name)) return false;
    if (identified) {
      std::string old, made;
      if (!field(&at, &old) || !field(&at, &made) || !ParseIdentity(old, &entry.old) ||
          !ParseIdentity(made, &entry.made))
        return false;
    }
    prmEntriesP->push_back(std::move(entry));
  }
  *prmIdentifiedP = identified;
  return true;
}

bool Absent(const std::string& prmPath) {
  struct stat status {};
  return lstat(prmPath.c_str(), &status) != 0 && errno == ENOENT;
}

// Whether the file at a path is the one of the identity, unchanged.
bool IsFile(const std::string& prmPath, const QGSChartFileSet::Identity& prmId) {
  return prmId.known && IdentityAt(prmPath) == prmId;
}

// Whether two names are one file.
bool SameFile(const std::string& prmA, const std::string& prmB) {
  struct stat a {}, b {};
  return lstat(prmA.c_str(), &a) == 0 && lstat(prmB.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

bool QGSChartFileSet::Forward(const std::string& prmFolder, const std::string& prmStaging,
                              const std::vector<Entry>& prmEntries) {
  for (const Entry& e : prmEntries) {
    const std::string final = prmFolder + e.name;
    if (e.kind == '=') continue;
    if (e.kind == '-') {
      if (::unlink(final.c_str()) != 0 && errno != ENOENT) return false;
      continue;
    }
    const std::string staged = prmStaging + "/" + e.name;
    if (!Exists(staged)) continue;  // in place already
    if (::rename(staged.c_str(), final.c_str()) != 0) return false;
  }
  return true;
}

bool QGSChartFileSet::Backward(const std::string& prmFolder, const std::string& prmStaging,
                               const std::vector<Entry>& prmEntries) {
  bool whole = true;
  for (auto e = prmEntries.rbegin(); e != prmEntries.rend(); ++e) {
    const std::string final = prmFolder + e->name;
    if (e->kind == '=') continue;
    if (e->kind == '+') {
      // Placed when it has left the save's folder.
      if (!Exists(prmStaging + "/" + e->name) && ::unlink(final.c_str()) != 0 && errno != ENOENT)
        whole = false;
      continue;
    }
    const std::string old = prmStaging + "/" + kOld + "/" + e->name;
    // The old file still in place stays itself (its second name may be a
    // copy).
    if (!Exists(old) || SameFile(old, final) || IsFile(final, e->old)) continue;
    if (::rename(old.c_str(), final.c_str()) != 0) whole = false;
  }
  return whole;
}

// Whether the chart's files are still those a save found or put in place:
// every file the journal names is the one it should be at this point of
// the save, or of its undoing, and no companion file has come that the
// journal does not name. A journal without identities decides by the
// second names in "old/"; what it cannot decide counts as unchanged only
// where it is the save's own file already placed.
bool QGSChartFileSet::Unchanged(const std::string& prmFolder, const std::string& prmName,
                                const std::string& prmStaging, const std::vector<Entry>& prmEntries,
                                bool prmIdentified, bool prmUndo) {
  std::set<std::string> named;
  for (const Entry& e : prmEntries) {
    named.insert(e.name);
    const std::string final = prmFolder + e.name;
    const std::string staged = prmStaging + "/" + e.name;
    const std::string old = prmStaging + "/" + kOld + "/" + e.name;
    // The file found is there, unchanged.
    const bool found = prmIdentified ? IsFile(final, e.old) : SameFile(final, old);
    // The save's new file is there, unchanged.
    const bool placed = !prmIdentified || IsFile(final, e.made);
    bool ok = false;
    switch (e.kind) {
      case '+':
        if (Exists(staged)) ok = Absent(final);
        else ok = placed || (prmUndo && Absent(final));
        break;
      case '*':
        if (Exists(staged)) ok = found;
        else if (!prmUndo || Exists(old)) ok = placed || (prmUndo && found);
        else ok = !prmIdentified || found;  // put back already
        break;
      case '-':
        if (!prmUndo || Exists(old)) ok = Absent(final) || found;
        else ok = !prmIdentified || found;  // put back already
        break;
      case '=':
        ok = e.old.known ? found : Absent(final);
        break;
      default:
        break;
    }
    if (!ok) return false;
  }
  for (const std::string& entry : CompanionEntries(prmFolder, prmName))
    if (named.count(entry) == 0) return false;
  return true;
}

bool QGSChartFileSet::Commit(const std::vector<std::pair<std::string, std::string>>& prmFiles,
                             const std::vector<std::string>& prmLeave) {
  if (!begun) return Fail(EINVAL);
  std::vector<Entry> entries;
  std::set<std::string> finals;
  // Only a file that can be read is replaced: a folder, a pipe, a device
  // or a link to nothing of that name stays, and so does a file whose
  // content this process cannot keep to put it back. Any of them stops the
  // commit before the first second name is made.
  for (const auto& file : prmFiles) {
    const std::string obstacle = Obstacle(file.second);
    if (!obstacle.empty()) {
      reason = BaseName(file.second) + ": " + obstacle;
      return false;
    }
  }
  for (const auto& file : prmFiles) {
    const std::string base = BaseName(file.second);
    finals.insert(base);
    const Identity made = IdentityAt(file.first);
    struct stat status {};
    if (lstat(file.second.c_str(), &status) != 0) {
      if (errno != ENOENT) return Fail(errno);
      entries.push_back({'+', base, {}, made});
      continue;
    }
    if (!Keep(base)) return false;
    entries.push_back({'*', base, IdentityOf(status), made});
  }
  // The chart's companion files that the new set lacks would join it the
  // next time it is read. One whose content was never read is no part of
  // what is saved, and nothing else holds it: it stays.
  for (const std::string& entry : CompanionEntries(folder, name)) {
    if (finals.count(entry) != 0) continue;
    const std::string path = folder + entry;
    const Identity found = IdentityAt(path);
    struct stat status {};
    const bool file = lstat(path.c_str(), &status) == 0 &&
                      (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode));
    if (!file || std::find(prmLeave.begin(), prmLeave.end(), entry) != prmLeave.end() ||
        !CanRead(path)) {
      entries.push_back({'=', entry, found, {}});
      continue;
    }
    if (!Keep(entry)) return false;
    entries.push_back({'-', entry, found, {}});
  }
  if (Exists(staging + "/" + kOld)) SyncFolder(staging + "/" + kOld);
  SyncFolder(staging);
  if (!WriteJournal(entries)) return false;
  // Done: from here on the save is completed, now or at the next opening.
  if (!Forward(folder, staging, entries)) {
    const int error = errno;
    // The old files go back. What cannot go back yet stays in the save's
    // folder, with the journal, for the next recovery: nothing is dropped.
    begun = false;
    if (::rename((staging + "/" + kJournal).c_str(), (staging + "/" + kUndo).c_str()) == 0 &&
        Backward(folder, staging, entries)) {
      SyncFolder(folder);
      RemoveSaveFiles(staging, name);
    }
    return Fail(error);
  }
  SyncFolder(folder);
  RemoveSaveFiles(staging, name);
  begun = false;
  return true;
}

namespace {

bool IsRegularFile(const std::string& prmPath) {
  struct stat status {};
  return lstat(prmPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Moves the save's folder beside the chart under a name that says what it
// holds, never over anything: "NAME.interrupted-save", else with "-2",
// "-3", ... after it. The new path, or "" when it could not be moved.
std::string KeepAside(const std::string& prmFolder, const std::string& prmName,
                      const std::string& prmStaging) {
  for (int n = 1; n <= 999; ++n) {
    std::string kept = prmFolder + prmName + kKeptSuffix;
    if (n > 1) kept += "-" + std::to_string(n);
    if (renameat2(AT_FDCWD, prmStaging.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
      SyncFolder(prmFolder);
      return kept;
    }
    if (errno == EEXIST || errno == ENOTEMPTY) continue;
    if (errno != EINVAL && errno != ENOSYS) return "";
    // A file system that cannot rename without replacing.
    if (Exists(kept)) continue;
    if (::rename(prmStaging.c_str(), kept.c_str()) != 0) return "";
    SyncFolder(prmFolder);
    return kept;
  }
  return "";
}

}  // namespace

QGSChartFileSet::Recovery QGSChartFileSet::RecoverLocked(const std::string& prmFolder,
                                                         const std::string& prmName) {
  RemoveOldTemporaries(prmFolder, prmName);
  Recovery result;
  const std::string staging = StagingFolder(prmFolder, prmName);
  struct stat status {};
  if (lstat(staging.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return result;
  const Recovery left{Recovery::Outcome::kLeft, staging};
  // The chart changed since the journal: nothing of it is touched, and the
  // save's files are kept where the planner finds them.
  auto keepAside = [&]() {
    const std::string kept = KeepAside(prmFolder, prmName, staging);
    return kept.empty() ? left : Recovery{Recovery::Outcome::kKeptAside, kept};
  };
  std::vector<Entry> entries;
  bool identified = false;
  const std::string journal = staging + "/" + kJournal;
  const std::string undo = staging + "/" + kUndo;
  // Only a regular file is a journal: whatever else stands at its name is
  // none of a save's, and is left.
  if (IsRegularFile(undo)) {
    // Kept for whoever can read it: nothing is thrown away on a guess.
    if (!ReadJournal(undo, &entries, &identified)) return left;
    if (!Unchanged(prmFolder, prmName, staging, entries, identified, true)) return keepAside();
    if (!Backward(prmFolder, staging, entries)) return left;
  } else if (IsRegularFile(journal)) {
    if (!ReadJournal(journal, &entries, &identified)) return left;
    if (!Unchanged(prmFolder, prmName, staging, entries, identified, false)) return keepAside();
    if (!Forward(prmFolder, staging, entries)) {
      // A file could not take its place: the old set goes back, when this
      // process may change the folder at all.
      if (::rename(journal.c_str(), undo.c_str()) != 0 || !Backward(prmFolder, staging, entries))
        return left;
    }
  }
  // Without a journal the save never got as far as changing a file.
  SyncFolder(prmFolder);
  if (!RemoveSaveFiles(staging, prmName)) return left;
  return result;
}

QGSChartFileSet::Recovery QGSChartFileSet::Recover(const std::string& prmFolder,
                                                   const std::string& prmName) {
  RemoveOldTemporaries(prmFolder, prmName);
  if (!Exists(StagingFolder(prmFolder, prmName))) return {};
  // A save of the folder that is still running is waited for; when the wait
  // ends without the lock, that save completes itself.
  const int lock = LockFolder(prmFolder);
  if (lock < 0) return {};
  const Recovery result = RecoverLocked(prmFolder, prmName);
  Unlock(lock);
  return result;
}
