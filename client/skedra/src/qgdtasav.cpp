// A chart's set of files replaced as one (see qgdtasav.h).
//
// The hidden folder ".~NAME.saving" beside the chart (mode 0700) holds,
// during a save:
//   the new files under their final names;
//   "old/": a second name (a hard link, else a copy) of every old file that
//           the save replaces or removes;
//   "journal": written last, the list of the save's files; from then on the
//           save is done and is completed by whoever finds it;
//   "undo": the journal renamed when the files could not all be placed:
//           the files already placed are taken back;
//   "written-since/": a file written at a name of the chart that a move of
//           the save took out while it was written over again at its name
//           (the newest write stays at the name; this one is kept).
// A save that could not be completed is kept beside the chart as
// "NAME.interrupted-save": its own files under their names, the old files
// of the chart in "old/", never one as if it were another.
// While the files are placed, an old file that a new one replaced, or one
// that the save removes, lies in the hidden folder under its own name.
// The journal is a line "skedra save 3", then one entry per file: a kind
// ('+' new, '*' replacing an old file, '-' an old file removed, '=' a
// companion file left as it is), the file's name, the identity of the file
// found and that of the new file ("device inode size seconds nanoseconds",
// empty when there is none), each ended by a NUL byte; then the end
// record: '$', the number of entries, a space and the CRC-32 of every byte
// before it in eight hexadecimal digits, ended by a NUL byte. A journal
// without its end record, or whose count or checksum disagrees, is none;
// so is one "skedra save 2" (an earlier kind without the end record). A
// journal "skedra save 1" (kind and name only) cannot tell a file written
// since from the one it found: it is never carried out, its folder is kept.
// Nothing else of the folder is a save's: a recovery removes only these,
// and a folder that holds anything more stays. A record's name that holds
// anything but a regular file of the user's makes a record that is not
// whole. A recovery that cannot write in the chart's folder changes
// nothing and keeps the record; a move that fails keeps its file where it
// lies, and the folder with it.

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
#include <exception>
#include <filesystem>
#include <set>

#include "files/fileopen.h"
#include "qglibutl.h"

namespace {

constexpr char kJournalHeader[] = "skedra save 3\n";
constexpr char kJournalHeaderNamesOnly[] = "skedra save 1\n";
constexpr char kJournal[] = "journal";
constexpr char kJournalPart[] = "journal.part";
constexpr char kUndo[] = "undo";
constexpr char kOld[] = "old";
// The folder beside the chart that keeps a save that could not be
// completed over files written since.
constexpr char kKeptSuffix[] = ".interrupted-save";
// No save writes a journal this long: a longer one is none.
constexpr off_t kJournalLimit = 4 << 20;
// A save of the folder by another process is waited for this long, once.
constexpr int kLockTries = 150;
constexpr useconds_t kLockPause = 20000;
// Where a file lies that was written at a name of the chart, taken out by
// a move of the save and written over again at its name: kept with the
// save's folder, apart from the save's own files.
constexpr char kWrittenSince[] = "written-since";

using Identity = QGSChartFileSet::Identity;
using Entry = QGSChartFileSet::Entry;
using Recovery = QGSChartFileSet::Recovery;

// A descriptor, closed on every path out.
class Descriptor {
 public:
  explicit Descriptor(int prmFd = -1) : fd(prmFd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& prmOther) noexcept : fd(prmOther.Release()) {}
  Descriptor& operator=(Descriptor&& prmOther) noexcept {
    if (this != &prmOther) Reset(prmOther.Release());
    return *this;
  }
  int Get() const { return fd; }
  int Release() {
    const int kept = fd;
    fd = -1;
    return kept;
  }
  void Reset(int prmFd = -1) {
    if (fd >= 0) close(fd);
    fd = prmFd;
  }
  explicit operator bool() const { return fd >= 0; }

 private:
  int fd;
};

// A folder of a folder, opened as itself (never through a link).
Descriptor OpenFolderAt(int prmDir, const char* prmName) {
  return Descriptor(openat(prmDir, prmName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The same, made first (the user's alone) when it is not there.
Descriptor MakeFolderAt(int prmDir, const char* prmName) {
  if (mkdirat(prmDir, prmName, 0700) != 0 && errno != EEXIST) return Descriptor();
  return OpenFolderAt(prmDir, prmName);
}

std::string BaseName(const std::string& prmPath) {
  const size_t slash = prmPath.find_last_of('/');
  return slash == std::string::npos ? prmPath : prmPath.substr(slash + 1);
}

std::string FolderPath(const std::string& prmFolder) {
  return prmFolder.empty() ? std::string(".") : prmFolder;
}

bool ValidEntryName(const std::string& prmName) {
  return !prmName.empty() && prmName != "." && prmName != ".." &&
         prmName.find('/') == std::string::npos && prmName.find('\0') == std::string::npos;
}

// The identity of what stands at a name of a folder (never followed);
// unknown when nothing does.
Identity IdentityAt(int prmDir, const std::string& prmName) {
  struct stat status {};
  if (prmDir < 0 || fstatat(prmDir, prmName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return QGSFileIdentity::Of(status);
}

bool AbsentAt(int prmDir, const std::string& prmName) {
  struct stat status {};
  return fstatat(prmDir, prmName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Whether what stands at a name is a regular file or a link (the kinds a
// save puts in its folder).
bool FileOrLinkAt(int prmDir, const std::string& prmName, bool prmLinkToo) {
  struct stat status {};
  if (fstatat(prmDir, prmName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(status.st_mode) || (prmLinkToo && S_ISLNK(status.st_mode));
}

// The names of a folder's entries but "." and "..", read through a
// descriptor of its own.
std::vector<std::string> ListAt(int prmDir) {
  std::vector<std::string> names;
  const int fd = openat(prmDir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return names;
  }
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  }
  closedir(d);
  return names;
}

// Makes the entries of a folder durable.
void SyncAt(int prmDir) {
  if (prmDir >= 0) fsync(prmDir);
}

// Moves an entry to a name where nothing stands: 0, or the error (EEXIST
// when something stands there). On a file system that cannot rename
// without replacing, the name is looked at right before the move.
int MoveNew(int prmFromDir, const std::string& prmFrom, int prmToDir, const std::string& prmTo) {
  if (renameat2(prmFromDir, prmFrom.c_str(), prmToDir, prmTo.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (!AbsentAt(prmToDir, prmTo)) return EEXIST;
  if (renameat(prmFromDir, prmFrom.c_str(), prmToDir, prmTo.c_str()) == 0) return 0;
  return errno;
}

// Exchanges two entries: 0, or the error (EINVAL or ENOSYS where the file
// system cannot exchange, ENOENT when one of them is gone).
int Exchange(int prmDirA, const std::string& prmA, int prmDirB, const std::string& prmB) {
  if (renameat2(prmDirA, prmA.c_str(), prmDirB, prmB.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno;
}

bool CannotExchange(int prmError) { return prmError == EINVAL || prmError == ENOSYS; }

uint32_t Crc32(const std::string& prmText, size_t prmLength) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < prmLength; ++i) {
    crc ^= static_cast<unsigned char>(prmText[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// The temporary files that an earlier kind of save left beside their final
// names when it was cut short: ".~NAME.EXT.XXXXXX", EXT the main file's
// extension or a companion file's of the chart, the X six letters or
// digits. Each is garbage; nothing else beside the chart is.
bool IsOldTemporary(const std::string& prmEntry, const std::string& prmName,
                    const std::string& prmMainExt) {
  const std::string head = ".~" + prmName;
  if (prmEntry.size() < head.size() + 1 + 7 || prmEntry.compare(0, head.size(), head) != 0)
    return false;
  const size_t dot = prmEntry.size() - 7;
  if (prmEntry[dot] != '.') return false;
  for (size_t i = dot + 1; i < prmEntry.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(prmEntry[i])) == 0) return false;
  // The final name between ".~" and the random part.
  const std::string final = prmEntry.substr(2, dot - 2);
  return (!prmMainExt.empty() && final == prmName + prmMainExt) ||
         QGSChartFileSet::IsCompanion(final, prmName);
}

bool AnyOldTemporary(int prmFolder, const std::string& prmName, const std::string& prmMainExt) {
  for (const std::string& entry : ListAt(prmFolder))
    if (IsOldTemporary(entry, prmName, prmMainExt)) return true;
  return false;
}

// Under the folder's lock only: no save of the folder is writing them.
void RemoveOldTemporaries(int prmFolder, const std::string& prmName, const std::string& prmMainExt) {
  for (const std::string& entry : ListAt(prmFolder)) {
    if (IsOldTemporary(entry, prmName, prmMainExt) && FileOrLinkAt(prmFolder, entry, false))
      unlinkat(prmFolder, entry.c_str(), 0);
  }
}

}  // namespace

QGSFileIdentity QGSFileIdentity::Of(const struct stat& prmStatus) {
  QGSFileIdentity id;
  id.known = true;
  id.device = static_cast<unsigned long long>(prmStatus.st_dev);
  id.inode = static_cast<unsigned long long>(prmStatus.st_ino);
  id.size = static_cast<unsigned long long>(prmStatus.st_size);
  id.seconds = static_cast<long long>(prmStatus.st_mtim.tv_sec);
  id.nanoseconds = static_cast<long>(prmStatus.st_mtim.tv_nsec);
  return id;
}

QGSFileIdentity QGSFileIdentity::At(const std::string& prmPath) {
  struct stat status {};
  return stat(prmPath.c_str(), &status) == 0 ? Of(status) : QGSFileIdentity{};
}

QGSChartFileSet::QGSChartFileSet(std::string prmFolder, std::string prmName, std::string prmMainExt)
    : folder(std::move(prmFolder)), name(std::move(prmName)), mainExt(std::move(prmMainExt)) {}

std::string QGSChartFileSet::StagingName(const std::string& prmName) {
  return ".~" + prmName + ".saving";
}

size_t QGSChartFileSet::NameLimit(const std::string& prmFolder) {
  const long limit = pathconf(FolderPath(prmFolder).c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : static_cast<size_t>(NAME_MAX);
}

bool QGSChartFileSet::Fail(int prmError) {
  reason = std::strerror(prmError != 0 ? prmError : EIO);
  return false;
}

bool QGSChartFileSet::FailAt(const std::string& prmPath, int prmError) {
  reason = QGSNamedReason(prmPath, std::strerror(prmError != 0 ? prmError : EIO));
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


namespace {

std::string IdentityText(const Identity& prmId) {
  if (!prmId.known) return "";
  char text[128];
  std::snprintf(text, sizeof text, "%llu %llu %llu %lld %ld", prmId.device, prmId.inode,
                prmId.size, prmId.seconds, prmId.nanoseconds);
  return text;
}

// One decimal number, range-checked, followed by a space or the end; a
// sign only where allowed.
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

bool ParseIdentity(const std::string& prmText, Identity* prmIdP) {
  *prmIdP = {};
  if (prmText.empty()) return true;
  Identity id;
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

std::string JournalText(const std::vector<Entry>& prmEntries) {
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
  char end[48];
  std::snprintf(end, sizeof end, "$%zu %08x", prmEntries.size(),
                static_cast<unsigned>(Crc32(text, text.size())));
  text += end;
  text += '\0';
  return text;
}

// The chart's folder and the save's folder, as descriptors, and the names
// of the chart's own set: its main file and its companion files.
struct Place {
  int folder;  // the chart's folder
  int hidden;  // the save's folder
  int old;     // its "old/"; -1 when there is none
  std::string name;
  std::string main;
};

bool InSet(const Place& prmPlace, const std::string& prmEntry) {
  return prmEntry == prmPlace.main || QGSChartFileSet::IsCompanion(prmEntry, prmPlace.name);
}

// Whether the entries are those of a save of the chart: each a file of its
// own set, named once; its main file once, new or in place of an old one;
// each with the identities its kind has.
bool ValidEntries(const std::vector<Entry>& prmEntries, const std::string& prmName,
                  const std::string& prmMain) {
  std::set<std::string> seen;
  int mains = 0;
  for (const Entry& e : prmEntries) {
    if (!ValidEntryName(e.name) || !seen.insert(e.name).second) return false;
    const bool main = e.name == prmMain;
    if (!main && !QGSChartFileSet::IsCompanion(e.name, prmName)) return false;
    switch (e.kind) {
      case '+':
        if (!e.made.known || e.old.known) return false;
        break;
      case '*':
        if (!e.made.known || !e.old.known) return false;
        break;
      case '-':
        if (main || !e.old.known || e.made.known) return false;
        break;
      case '=':
        if (main || e.made.known) return false;
        break;
      default:
        return false;
    }
    if (main) ++mains;
  }
  return mains == 1;
}

enum class JournalKind {
  kAbsent,     // no journal: nothing at its name
  kWhole,      // whole, and a save's of this chart
  kNamesOnly,  // of the kind without identities
  kBad,        // cut, damaged, too long, or naming other files
  kNotOwn,     // another user's
};

// Reads the journal (or the undo list) of a save's folder: only a regular
// file of the user's own, within the length no save goes beyond, read
// within the length it had.
JournalKind ReadJournal(int prmDir, const char* prmFile, const std::string& prmName,
                        const std::string& prmMain, std::vector<Entry>* prmEntriesP) {
  struct stat found {};
  if (fstatat(prmDir, prmFile, &found, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? JournalKind::kAbsent : JournalKind::kBad;
  // Whatever else stands at its name (a link, a pipe, a folder) is no
  // record a save wrote: what the folder holds cannot be told, and stays.
  if (!S_ISREG(found.st_mode)) return JournalKind::kBad;
  if (found.st_uid != geteuid()) return JournalKind::kNotOwn;
  if (found.st_size > kJournalLimit) return JournalKind::kBad;
  Descriptor fd(openat(prmDir, prmFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return JournalKind::kBad;
  struct stat opened {};
  if (fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != found.st_dev ||
      opened.st_ino != found.st_ino)
    return JournalKind::kBad;
  if (opened.st_uid != geteuid()) return JournalKind::kNotOwn;
  if (opened.st_size > kJournalLimit) return JournalKind::kBad;
  std::string text(static_cast<size_t>(opened.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pread(fd.Get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  if (text.compare(0, std::strlen(kJournalHeaderNamesOnly), kJournalHeaderNamesOnly) == 0)
    return JournalKind::kNamesOnly;
  if (text.compare(0, std::strlen(kJournalHeader), kJournalHeader) != 0) return JournalKind::kBad;
  auto field = [&text](size_t* prmAtP, std::string* prmFieldP) {
    const size_t end = text.find('\0', *prmAtP);
    if (end == std::string::npos) return false;
    *prmFieldP = text.substr(*prmAtP, end - *prmAtP);
    *prmAtP = end + 1;
    return true;
  };
  std::vector<Entry> entries;
  size_t at = std::strlen(kJournalHeader);
  for (;;) {
    // A journal without its end record was cut: it is none.
    if (at >= text.size()) return JournalKind::kBad;
    const size_t start = at;
    std::string head;
    if (!field(&at, &head) || head.size() < 2) return JournalKind::kBad;
    if (head[0] == '$') {
      // The end record ends the journal: the number of entries and the
      // checksum of every byte before it.
      if (at != text.size()) return JournalKind::kBad;
      size_t pos = 1;
      unsigned long long count = 0;
      if (!ScanNumber(head, &pos, false, 1ULL << 32, nullptr, &count)) return JournalKind::kBad;
      const std::string sum = head.substr(pos);
      if (sum.size() != 8 || sum.find_first_not_of("0123456789abcdef") != std::string::npos)
        return JournalKind::kBad;
      const unsigned long value = std::strtoul(sum.c_str(), nullptr, 16);
      if (count != entries.size() || value != Crc32(text, start)) return JournalKind::kBad;
      break;
    }
    Entry entry{head[0], head.substr(1), {}, {}};
    std::string old, made;
    if (!field(&at, &old) || !field(&at, &made) || !ParseIdentity(old, &entry.old) ||
        !ParseIdentity(made, &entry.made))
      return JournalKind::kBad;
    entries.push_back(std::move(entry));
  }
  if (!ValidEntries(entries, prmName, prmMain)) return JournalKind::kBad;
  *prmEntriesP = std::move(entries);
  return JournalKind::kWhole;
}

// Where a file of the journal is at this point of the save.
enum class State {
  kWaiting,  // not placed yet: the chart holds what the save found
  kPlaced,   // placed (for '=': unchanged)
  kChanged,  // neither: written, replaced, added or removed since
};

State StateOf(const Place& prmPlace, const Entry& prmEntry) {
  const Identity final = IdentityAt(prmPlace.folder, prmEntry.name);
  const Identity hidden = IdentityAt(prmPlace.hidden, prmEntry.name);
  switch (prmEntry.kind) {
    case '+':
      if (hidden == prmEntry.made && !final.known) return State::kWaiting;
      if (final == prmEntry.made && !hidden.known) return State::kPlaced;
      break;
    case '*':
      if (hidden == prmEntry.made && final == prmEntry.old) return State::kWaiting;
      // The file it replaced lies in the save's folder, or is gone from it.
      if (final == prmEntry.made && (!hidden.known || hidden == prmEntry.old)) return State::kPlaced;
      break;
    case '-':
      if (final == prmEntry.old && !hidden.known) return State::kWaiting;
      if (!final.known && (!hidden.known || hidden == prmEntry.old)) return State::kPlaced;
      break;
    case '=':
      if (prmEntry.old.known ? final == prmEntry.old : !final.known) return State::kPlaced;
      break;
    default:
      break;
  }
  return State::kChanged;
}

// Whether a companion file of the chart has come that the journal does
// not name.
bool StrangerCompanion(const Place& prmPlace, const std::vector<Entry>& prmEntries) {
  std::set<std::string> named;
  for (const Entry& e : prmEntries) named.insert(e.name);
  for (const std::string& entry : ListAt(prmPlace.folder))
    if (QGSChartFileSet::IsCompanion(entry, prmPlace.name) && named.count(entry) == 0) return true;
  return false;
}

bool AnyChanged(const Place& prmPlace, const std::vector<Entry>& prmEntries) {
  for (const Entry& e : prmEntries)
    if (StateOf(prmPlace, e) == State::kChanged) return true;
  return StrangerCompanion(prmPlace, prmEntries);
}

// What the moves of a save, or of its taking back, met.
struct Moves {
  bool writtenSince = false;  // a file of the chart was written or removed since
  int error = 0;              // the first move that failed, and its file
  std::string errorName;
  bool cannotWrite = false;   // a move failed for want of the right to write
  bool setApart = false;      // a file written since lies in "written-since/"
  std::vector<std::string> missing;  // files of the chart moved and not put back
};

// The errors that say the folder cannot be written, whatever the file.
bool FolderError(int prmError) {
  return prmError == EACCES || prmError == EPERM || prmError == EROFS;
}

void MoveFailed(Moves* prmMovesP, const std::string& prmName, int prmError) {
  if (prmMovesP->error == 0) {
    prmMovesP->error = prmError;
    prmMovesP->errorName = prmName;
  }
  if (FolderError(prmError)) prmMovesP->cannotWrite = true;
}

// Moves a file that lies at a name of a folder of the save (the save's
// folder or its "old/") into "written-since/" of the save's folder: a file
// that was written at a name of the chart, taken out by a move, and then
// written over again at its name. It is kept with the save's folder, apart
// from the save's own files and from the old ones.
void SetApart(const Place& prmPlace, int prmFrom, const std::string& prmName, Moves* prmMovesP) {
  prmMovesP->setApart = true;
  const Descriptor apart = MakeFolderAt(prmPlace.hidden, kWrittenSince);
  if (!apart) return;
  for (int n = 0; n < 100; ++n) {
    const std::string to = n == 0 ? prmName : prmName + "." + std::to_string(n);
    if (MoveNew(prmFrom, prmName, apart.Get(), to) != EEXIST) return;
  }
}

// Puts the save's files in place, each move checked. A new file takes a
// name where nothing stands; a file in place of an old one is exchanged
// with it, and the file now in the save's folder must be the one the
// journal found, else the exchange is undone at once, unless the name has
// been written again since the exchange (the newest write stays); a file
// removed is moved into the save's folder and checked the same way. False
// when the save cannot be completed: what stopped it is in *prmMovesP.
bool Forward(const Place& prmPlace, const std::vector<Entry>& prmEntries, Moves* prmMovesP) {
  const int folder = prmPlace.folder, hidden = prmPlace.hidden;
  Moves& moves = *prmMovesP;
  for (const Entry& e : prmEntries) {
    const State state = StateOf(prmPlace, e);
    if (state == State::kChanged) {
      moves.writtenSince = true;
      return false;
    }
    if (state == State::kPlaced || e.kind == '=') continue;
    if (e.kind == '+') {
      const int r = MoveNew(hidden, e.name, folder, e.name);
      if (r == EEXIST) moves.writtenSince = true;
      else if (r != 0) MoveFailed(&moves, e.name, r);
      if (r != 0) return false;
    } else if (e.kind == '*') {
      const int r = Exchange(hidden, e.name, folder, e.name);
      if (r == 0) {
        if (IdentityAt(hidden, e.name) != e.old) {
          // Written since the look: it goes back to its name at once while
          // the name holds the save's file; written again, the newest stays.
          moves.writtenSince = true;
          if (IdentityAt(folder, e.name) == e.made) {
            const int back = Exchange(hidden, e.name, folder, e.name);
            if (back != 0) MoveFailed(&moves, e.name, back);
          } else {
            SetApart(prmPlace, hidden, e.name, &moves);
          }
          return false;
        }
      } else if (CannotExchange(r)) {
        // The old file keeps its second name in "old/".
        if (IdentityAt(folder, e.name) != e.old) {
          moves.writtenSince = true;
          return false;
        }
        if (renameat(hidden, e.name.c_str(), folder, e.name.c_str()) != 0) {
          MoveFailed(&moves, e.name, errno);
          return false;
        }
      } else {
        if (r == ENOENT) moves.writtenSince = true;  // removed since
        else MoveFailed(&moves, e.name, r);
        return false;
      }
    } else {
      const int r = MoveNew(folder, e.name, hidden, e.name);
      if (r == ENOENT) continue;  // gone already
      if (r != 0) {
        MoveFailed(&moves, e.name, r);
        return false;
      }
      if (IdentityAt(hidden, e.name) != e.old) {
        // Written since the look: back at its name at once.
        moves.writtenSince = true;
        const int back = MoveNew(hidden, e.name, folder, e.name);
        if (back != 0) SetApart(prmPlace, hidden, e.name, &moves);
        if (back != 0 && back != EEXIST) {
          MoveFailed(&moves, e.name, back);
          moves.missing.push_back(e.name);
        }
        return false;
      }
    }
  }
  if (StrangerCompanion(prmPlace, prmEntries)) {
    moves.writtenSince = true;
    return false;
  }
  return true;
}

// Moves a new file of the save out of the chart's folder, back into the
// save's folder; what is found to be a file written there meanwhile goes
// back at once, or is set apart when it cannot. Whether the name no
// longer holds the save's file.
bool TakeOut(const Place& prmPlace, const Entry& prmEntry, Moves* prmMovesP) {
  const int r = MoveNew(prmPlace.folder, prmEntry.name, prmPlace.hidden, prmEntry.name);
  if (r == ENOENT) {
    prmMovesP->writtenSince = true;  // removed in the moment
    return true;
  }
  if (r != 0) {
    MoveFailed(prmMovesP, prmEntry.name, r);
    return false;
  }
  if (IdentityAt(prmPlace.hidden, prmEntry.name) != prmEntry.made) {
    prmMovesP->writtenSince = true;
    const int back = MoveNew(prmPlace.hidden, prmEntry.name, prmPlace.folder, prmEntry.name);
    if (back != 0) SetApart(prmPlace, prmPlace.hidden, prmEntry.name, prmMovesP);
    if (back != 0 && back != EEXIST) {
      MoveFailed(prmMovesP, prmEntry.name, back);
      prmMovesP->missing.push_back(prmEntry.name);
    }
  }
  return true;
}

// Puts back the old file that a new file of the save replaced: by an
// exchange, checked, with the old file where the save's move left it (in
// the save's folder) or its second name in "old/"; the save's file joins
// the others in the save's folder. A file found written at the name is
// put back at once, unless the name was written again since (the newest
// write stays). Whether the name no longer holds the save's file.
bool PutBack(const Place& prmPlace, const Entry& prmEntry, Moves* prmMovesP) {
  const int folder = prmPlace.folder, hidden = prmPlace.hidden;
  const std::string& name = prmEntry.name;
  const bool inHidden = IdentityAt(hidden, name) == prmEntry.old;
  const int from = inHidden ? hidden : prmPlace.old;
  if (from < 0 || AbsentAt(from, name)) return TakeOut(prmPlace, prmEntry, prmMovesP);
  if (!inHidden && !AbsentAt(hidden, name)) {
    MoveFailed(prmMovesP, name, EEXIST);
    return false;
  }
  const Identity put = IdentityAt(from, name);
  const int r = Exchange(from, name, folder, name);
  if (r == 0) {
    if (IdentityAt(from, name) != prmEntry.made) {
      // Written since the look.
      prmMovesP->writtenSince = true;
      if (IdentityAt(folder, name) == put) {
        const int back = Exchange(from, name, folder, name);
        if (back != 0) {
          MoveFailed(prmMovesP, name, back);
          SetApart(prmPlace, from, name, prmMovesP);
          prmMovesP->missing.push_back(name);
        }
      } else {
        SetApart(prmPlace, from, name, prmMovesP);
      }
      return true;
    }
    if (from != hidden) MoveNew(from, name, hidden, name);
    return true;
  }
  if (!CannotExchange(r) || inHidden) {
    MoveFailed(prmMovesP, name, r);
    return false;
  }
  if (!TakeOut(prmPlace, prmEntry, prmMovesP)) return false;
  // A file written at the name in the moment between stays.
  const int back = MoveNew(from, name, folder, name);
  if (back == EEXIST) {
    prmMovesP->writtenSince = true;
  } else if (back != 0) {
    MoveFailed(prmMovesP, name, back);
    prmMovesP->missing.push_back(name);
  }
  return true;
}

// Takes back every file of the save that is in place and still the save's
// own, the last placed first. A file written since stays. A file the save
// removed is put back only from where the save moved it (its folder, the
// file it recorded): one gone from the chart that is not there was removed
// by someone else, and stays removed. A move that fails counts its file as
// not taken back; one that fails for want of the right to write stops it.
void TakeBack(const Place& prmPlace, const std::vector<Entry>& prmEntries, Moves* prmMovesP) {
  for (auto e = prmEntries.rbegin(); e != prmEntries.rend() && !prmMovesP->cannotWrite; ++e) {
    if (e->kind == '=') continue;
    const Identity final = IdentityAt(prmPlace.folder, e->name);
    if (e->kind == '-') {
      const bool moved = IdentityAt(prmPlace.hidden, e->name) == e->old;
      if (final.known) {
        // Not moved yet, or written at its name since.
        if (moved || final != e->old) prmMovesP->writtenSince = true;
        continue;
      }
      if (!moved) {
        prmMovesP->writtenSince = true;  // removed by someone else
        continue;
      }
      const int r = MoveNew(prmPlace.hidden, e->name, prmPlace.folder, e->name);
      if (r == EEXIST) {
        prmMovesP->writtenSince = true;  // written at its name in the moment
      } else if (r != 0) {
        MoveFailed(prmMovesP, e->name, r);
        prmMovesP->missing.push_back(e->name);
      }
      continue;
    }
    if (final != e->made) {
      // Not placed (the chart holds what the save found), or written or
      // removed since.
      const bool waiting = e->kind == '+'
                               ? !final.known && IdentityAt(prmPlace.hidden, e->name) == e->made
                               : final == e->old;
      if (!waiting) prmMovesP->writtenSince = true;
      continue;
    }
    if (e->kind == '+') TakeOut(prmPlace, *e, prmMovesP);
    else PutBack(prmPlace, *e, prmMovesP);
  }
}

// Whether the name of a folder still holds the folder of the descriptor.
bool StillThere(int prmFolder, const std::string& prmName, int prmDescriptor) {
  struct stat named {}, opened {};
  return fstatat(prmFolder, prmName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(prmDescriptor, &opened) == 0 && S_ISDIR(named.st_mode) &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Removes what a save put in its folder: the journal, its part and the
// undo list, and the files of the chart's own set that isSaves accepts,
// there and in "old/"; then "old/" and the folder, when nothing else is
// left in them. Whether the folder is gone.
template <typename IsSaves>
bool Cleanup(const Place& prmPlace, const std::string& prmStagingName, IsSaves prmIsSaves) {
  for (const std::string& n : ListAt(prmPlace.hidden)) {
    if (n == kJournal || n == kJournalPart || n == kUndo) {
      if (FileOrLinkAt(prmPlace.hidden, n, false)) unlinkat(prmPlace.hidden, n.c_str(), 0);
    } else if (n != kOld && InSet(prmPlace, n) && prmIsSaves(n) &&
               FileOrLinkAt(prmPlace.hidden, n, true)) {
      unlinkat(prmPlace.hidden, n.c_str(), 0);
    }
  }
  if (prmPlace.old >= 0) {
    for (const std::string& n : ListAt(prmPlace.old))
      if (InSet(prmPlace, n) && prmIsSaves(n) && FileOrLinkAt(prmPlace.old, n, true))
        unlinkat(prmPlace.old, n.c_str(), 0);
    if (StillThere(prmPlace.hidden, kOld, prmPlace.old)) unlinkat(prmPlace.hidden, kOld, AT_REMOVEDIR);
  }
  SyncAt(prmPlace.hidden);
  if (!StillThere(prmPlace.folder, prmStagingName, prmPlace.hidden) ||
      unlinkat(prmPlace.folder, prmStagingName.c_str(), AT_REMOVEDIR) != 0)
    return false;
  SyncAt(prmPlace.folder);
  return true;
}

// A test of the names a journal lists.
struct Named {
  std::set<std::string> names;
  explicit Named(const std::vector<Entry>& prmEntries) {
    for (const Entry& e : prmEntries) names.insert(e.name);
  }
  bool operator()(const std::string& prmName) const { return names.count(prmName) != 0; }
};

// A name cut to at most prmBytes bytes, never within a character.
std::string CutName(const std::string& prmName, size_t prmBytes) {
  if (prmName.size() <= prmBytes) return prmName;
  size_t end = prmBytes;
  while (end > 0 && (static_cast<unsigned char>(prmName[end]) & 0xC0) == 0x80) --end;
  return prmName.substr(0, end);
}

// Moves the save's folder beside the chart under a name that says what it
// holds, never over anything: "NAME.interrupted-save", else with "-2",
// "-3", ... after it; where such a name is too long for the folder, the
// chart's name cut, with a number ("NA~1.interrupted-save"). The new path,
// or "" when it could not be moved.
std::string KeepAside(const Place& prmPlace, const std::string& prmFolderPath,
                      const std::string& prmStagingName) {
  const size_t limit = QGSChartFileSet::NameLimit(prmFolderPath);
  for (int n = 1; n <= 999; ++n) {
    std::string kept = prmPlace.name + kKeptSuffix;
    if (n > 1) kept += "-" + std::to_string(n);
    if (kept.size() > limit) {
      const std::string tail = "~" + std::to_string(n) + kKeptSuffix;
      if (tail.size() >= limit) return "";
      kept = CutName(prmPlace.name, limit - tail.size()) + tail;
    }
    if (!StillThere(prmPlace.folder, prmStagingName, prmPlace.hidden)) return "";
    const int r = MoveNew(prmPlace.folder, prmStagingName, prmPlace.folder, kept);
    if (r == 0) {
      SyncAt(prmPlace.folder);
      return prmFolderPath + kept;
    }
    if (r != EEXIST && r != ENOTEMPTY) return "";
  }
  return "";
}

// In a kept folder, each old file of the chart that lies under its own
// name among the save's files goes into "old/", with the old files: the
// kept folder never holds an old file as if it were the save's. A second
// name of a file that "old/" already holds goes.
void SortKept(const Place& prmPlace, const std::vector<Entry>& prmEntries) {
  Descriptor old = OpenFolderAt(prmPlace.hidden, kOld);
  for (const Entry& e : prmEntries) {
    if ((e.kind != '*' && e.kind != '-') || IdentityAt(prmPlace.hidden, e.name) != e.old) continue;
    if (!old) old = MakeFolderAt(prmPlace.hidden, kOld);
    if (!old) return;
    if (MoveNew(prmPlace.hidden, e.name, old.Get(), e.name) != EEXIST) continue;
    struct stat here {}, there {};
    if (fstatat(prmPlace.hidden, e.name.c_str(), &here, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstatat(old.Get(), e.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        here.st_dev == there.st_dev && here.st_ino == there.st_ino)
      unlinkat(prmPlace.hidden, e.name.c_str(), 0);
  }
}

// The names of the files of the chart from before the save that are not
// at their names because the save moved them and they could not go back:
// those the moves counted; each old file that lies in the save's folder
// where it moved it while nothing stands at its name; and each old file
// whose name still holds the save's file.
std::vector<std::string> MissingNames(const Place& prmPlace, const std::vector<Entry>& prmEntries,
                                      const Moves& prmMoves) {
  std::set<std::string> names(prmMoves.missing.begin(), prmMoves.missing.end());
  for (const Entry& e : prmEntries) {
    const Identity final = IdentityAt(prmPlace.folder, e.name);
    if ((e.kind == '*' || e.kind == '-') && IdentityAt(prmPlace.hidden, e.name) == e.old &&
        !final.known)
      names.insert(e.name);
    if (e.kind == '*' && final == e.made) names.insert(e.name);
  }
  return {names.begin(), names.end()};
}

// Where each of the files named lies in the save's folder (at r.path):
// in "old/" where the old files are, among the save's files, or in
// "written-since/".
void Locate(const Place& prmPlace, const std::vector<std::string>& prmNames, Recovery* prmRecoveryP) {
  Descriptor old = OpenFolderAt(prmPlace.hidden, kOld);
  Descriptor apart = OpenFolderAt(prmPlace.hidden, kWrittenSince);
  const std::string& path = prmRecoveryP->path;
  for (const std::string& name : prmNames) {
    std::string where = path + "/" + name;
    if (old && !AbsentAt(old.Get(), name)) where = path + "/" + kOld + "/" + name;
    else if (AbsentAt(prmPlace.hidden, name) && apart && !AbsentAt(apart.Get(), name))
      where = path + "/" + kWrittenSince + "/" + name;
    prmRecoveryP->missing.push_back(where);
  }
}

// The files of the chart that are the save's.
std::vector<std::string> PlacedNames(const Place& prmPlace, const std::vector<Entry>& prmEntries) {
  std::vector<std::string> names;
  for (const Entry& e : prmEntries)
    if (e.made.known && IdentityAt(prmPlace.folder, e.name) == e.made) names.push_back(e.name);
  return names;
}

Recovery Failed(const std::string& prmPath, const std::string& prmReason) {
  Recovery r;
  r.outcome = Recovery::Outcome::kFailed;
  r.path = prmPath;
  r.reason = prmReason;
  return r;
}

Recovery Said(Recovery::Outcome prmOutcome, const std::string& prmPath) {
  Recovery r;
  r.outcome = prmOutcome;
  r.path = prmPath;
  return r;
}

// What a save that could not be completed left, once every file it could
// take back is back: its folder kept beside the chart (or where it is,
// when it cannot be moved), and what the chart holds of it.
Recovery Kept(const Place& prmPlace, const std::vector<Entry>& prmEntries, const Moves& prmMoves,
              const std::string& prmFolderPath, const std::string& prmStagingName) {
  Recovery r;
  r.writtenSince = prmMoves.writtenSince;
  if (prmMoves.error != 0)
    r.failedMove = QGSNamedReason(prmMoves.errorName, std::strerror(prmMoves.error));
  const std::vector<std::string> missing = MissingNames(prmPlace, prmEntries, prmMoves);
  const std::string kept = KeepAside(prmPlace, prmFolderPath, prmStagingName);
  if (!kept.empty()) SortKept(prmPlace, prmEntries);
  r.path = kept.empty() ? prmFolderPath + prmStagingName : kept;
  r.placed = PlacedNames(prmPlace, prmEntries);
  Locate(prmPlace, missing, &r);
  Descriptor old = OpenFolderAt(prmPlace.hidden, kOld);
  // A file of the save that is nowhere, at its name or in its folder, was
  // written over since.
  for (const Entry& e : prmEntries)
    if (e.made.known && IdentityAt(prmPlace.folder, e.name) != e.made &&
        IdentityAt(prmPlace.hidden, e.name) != e.made &&
        (!old || IdentityAt(old.Get(), e.name) != e.made))
      r.overwritten.push_back(e.name);
  r.outcome = r.ChangedChart() ? Recovery::Outcome::kMixed : Recovery::Outcome::kKeptAside;
  return r;
}

// A save whose files the chart's folder does not let be moved: nothing is
// done, its record stays for a recovery that can write.
Recovery CannotWrite(const Place& prmPlace, const std::vector<Entry>& prmEntries,
                     const std::string& prmPath, int prmError) {
  Recovery r;
  r.outcome = Recovery::Outcome::kCannotWrite;
  r.path = prmPath;
  r.reason = std::strerror(prmError != 0 ? prmError : EACCES);
  r.placed = PlacedNames(prmPlace, prmEntries);
  Locate(prmPlace, MissingNames(prmPlace, prmEntries, Moves{}), &r);
  return r;
}

// A save's folder without a record to carry out, in a chart's folder that
// cannot be written: it stays as it is, emptied of nothing.
Recovery CannotClear(const std::string& prmPath, int prmError) {
  Recovery r;
  r.outcome = Recovery::Outcome::kCannotClear;
  r.path = prmPath;
  r.reason = std::strerror(prmError != 0 ? prmError : EACCES);
  return r;
}

// A save whose journal could not become its undo list (prmError): nothing
// more is moved, its folder stays for the next recovery, and what the
// chart holds of it is said.
Recovery NotUndone(const Place& prmPlace, const std::vector<Entry>& prmEntries, const Moves& prmMoves,
                   const std::string& prmPath, int prmError) {
  Recovery r = Failed(prmPath, QGSNamedReason(kJournal, std::strerror(prmError)));
  r.writtenSince = prmMoves.writtenSince;
  if (prmMoves.error != 0)
    r.failedMove = QGSNamedReason(prmMoves.errorName, std::strerror(prmMoves.error));
  r.placed = PlacedNames(prmPlace, prmEntries);
  Locate(prmPlace, MissingNames(prmPlace, prmEntries, prmMoves), &r);
  return r;
}

// Whether the process may make, move and remove entries of a folder.
int WriteError(int prmFolder) {
  return faccessat(prmFolder, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A copy that is on the disk when it returns 0, else the error.
int CopyAt(int prmFromDir, const std::string& prmFrom, int prmToDir, const std::string& prmTo) {
  Descriptor in(openat(prmFromDir, prmFrom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in) return errno;
  struct stat status {};
  if (fstat(in.Get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  fcntl(in.Get(), F_SETFL, fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK);
  Descriptor out(openat(prmToDir, prmTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out) return errno;
  char buffer[65536];
  int error = 0;
  for (;;) {
    const ssize_t n = read(in.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = write(out.Get(), buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) error = w < 0 ? errno : EIO;
      else done += w;
    }
    if (error != 0) break;
  }
  if (error == 0 && fsync(out.Get()) != 0) error = errno;
  if (close(out.Release()) != 0 && error == 0) error = errno;
  if (error != 0) unlinkat(prmToDir, prmTo.c_str(), 0);
  return error;
}

// Takes the lock of a folder's descriptor, waiting a bounded time for
// another process's save. On a file system without locks the folder is
// used without one. False (errno set) when it stays locked.
bool LockDescriptor(int prmFd) {
  for (int tries = 0;; ++tries) {
    if (flock(prmFd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (tries >= kLockTries) {
      errno = EWOULDBLOCK;
      return false;
    }
    usleep(kLockPause);
  }
}

// The recovery of the chart's folder (locked): see Recover.
Recovery RecoverLocked(int prmFolder, const std::string& prmFolderPath, const std::string& prmName,
                       const std::string& prmMainExt, const std::string& prmStagingName) {
  using Outcome = Recovery::Outcome;
  const std::string main = prmName + prmMainExt;
  RemoveOldTemporaries(prmFolder, prmName, prmMainExt);
  const std::string stagingPath = prmFolderPath + prmStagingName;
  Descriptor hidden = OpenFolderAt(prmFolder, prmStagingName.c_str());
  if (!hidden) {
    // A name too long for the folder holds no save's folder.
    if (errno == ENOENT || errno == ENAMETOOLONG) return {};
    // A file, a link or a pipe at the name is none of a save's: it stays,
    // in the way of a save.
    if (errno == ENOTDIR || errno == ELOOP) return Said(Outcome::kInTheWay, stagingPath);
    return Failed(stagingPath, std::strerror(errno));
  }
  struct stat status {};
  if (fstat(hidden.Get(), &status) != 0) return Failed(stagingPath, std::strerror(errno));
  // Only a folder of the user's own, that no one else may write in, is
  // acted on.
  if (status.st_uid != geteuid() || (status.st_mode & 022) != 0)
    return Said(Outcome::kNotOwn, stagingPath);
  Descriptor old = OpenFolderAt(hidden.Get(), kOld);
  const Place place{prmFolder, hidden.Get(), old.Get(), prmName, main};
  // A recovery that cannot write changes nothing, and empties nothing.
  int writeError = WriteError(prmFolder);
  if (writeError == 0) writeError = WriteError(hidden.Get());

  std::vector<Entry> entries;
  bool undo = true;
  JournalKind kind = ReadJournal(place.hidden, kUndo, prmName, main, &entries);
  if (kind == JournalKind::kAbsent) {
    undo = false;
    kind = ReadJournal(place.hidden, kJournal, prmName, main, &entries);
  }
  switch (kind) {
    case JournalKind::kNotOwn:
      return Said(Outcome::kNotOwn, stagingPath);
    case JournalKind::kBad:
      return Said(Outcome::kUntrusted, stagingPath);
    case JournalKind::kNamesOnly: {
      if (writeError != 0) return CannotClear(stagingPath, writeError);
      const std::string kept = KeepAside(place, prmFolderPath, prmStagingName);
      return Said(Outcome::kNamesOnly, kept.empty() ? stagingPath : kept);
    }
    case JournalKind::kAbsent:
      // Without a journal the save never got as far as changing a file.
      if (writeError != 0) return CannotClear(stagingPath, writeError);
      if (Cleanup(place, prmStagingName, [](const std::string&) { return true; })) return {};
      return Said(Outcome::kLeft, stagingPath);
    case JournalKind::kWhole:
      break;
  }
  if (writeError != 0) return CannotWrite(place, entries, stagingPath, writeError);
  Moves moves;
  if (!undo) {
    if (AnyChanged(place, entries)) {
      moves.writtenSince = true;
    } else if (Forward(place, entries, &moves)) {
      SyncAt(place.folder);
      if (Cleanup(place, prmStagingName, Named(entries))) return {};
      return Said(Outcome::kDoneLeft, stagingPath);
    }
    if (moves.cannotWrite) return CannotWrite(place, entries, stagingPath, moves.error);
    // It cannot be completed as a whole: what it placed is taken back, and
    // the next recovery goes on taking back. A record that cannot become
    // the undo list stops everything: the folder stays as it is.
    if (renameat(place.hidden, kJournal, place.hidden, kUndo) != 0)
      return NotUndone(place, entries, moves, stagingPath, errno);
    SyncAt(place.hidden);
  }
  TakeBack(place, entries, &moves);
  SyncAt(place.folder);
  SyncAt(place.hidden);
  if (moves.cannotWrite) return CannotWrite(place, entries, stagingPath, moves.error);
  return Kept(place, entries, moves, prmFolderPath, prmStagingName);
}

std::string Why(const std::exception* prmError) {
  if (prmError == nullptr) return std::strerror(EIO);
  if (dynamic_cast<const std::bad_alloc*>(prmError) != nullptr) return std::strerror(ENOMEM);
  return prmError->what();
}

}  // namespace

QGSChartFileSet::~QGSChartFileSet() {
  try {
    // A save not committed is abandoned: its files go, unless its journal
    // says it is done (the next recovery completes it).
    if (begun && stagingDescriptor >= 0 && !FileOrLinkAt(stagingDescriptor, kJournal, false) &&
        !FileOrLinkAt(stagingDescriptor, kUndo, false)) {
      const Place place{folderDescriptor, stagingDescriptor, oldDescriptor, name, name + mainExt};
      Cleanup(place, StagingName(name), [](const std::string&) { return true; });
    }
  } catch (...) {
    // What is left is the next recovery's.
  }
  for (int fd : {oldDescriptor, stagingDescriptor, folderDescriptor})
    if (fd >= 0) close(fd);  // the lock ends with the folder's descriptor
}

bool QGSChartFileSet::Begin() {
  if (folderDescriptor >= 0) return Fail(EINVAL);
  const std::string stagingName = StagingName(name);
  staging = folder + stagingName;
  folderDescriptor = open(FolderPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor < 0) return FailAt(FolderPath(folder), errno);
  if (!LockDescriptor(folderDescriptor)) {
    reason = QGSGetFormat(550651, "", "Another save of this chart is under way: try again when it ends.");
    return false;
  }
  try {
    recovered = RecoverLocked(folderDescriptor, folder, name, mainExt, stagingName);
  } catch (const std::exception& error) {
    recovered = Failed(staging, Why(&error));
  } catch (...) {
    recovered = Failed(staging, Why(nullptr));
  }
  if (mkdirat(folderDescriptor, stagingName.c_str(), 0700) != 0) return FailAt(staging, errno);
  stagingDescriptor = OpenFolderAt(folderDescriptor, stagingName.c_str()).Release();
  if (stagingDescriptor < 0) {
    const int error = errno;
    unlinkat(folderDescriptor, stagingName.c_str(), AT_REMOVEDIR);
    return FailAt(staging, error);
  }
  begun = true;
  return true;
}

FILE* QGSChartFileSet::Create(const std::string& prmFinal, std::string* prmStagedP) {
  const std::string base = BaseName(prmFinal);
  if (!begun || !ValidEntryName(base)) {
    Fail(EINVAL);
    return nullptr;
  }
  // The file gets the permissions of the file it replaces, else those a
  // new file gets.
  mode_t mode;
  struct stat status {};
  if (fstatat(folderDescriptor, base.c_str(), &status, 0) == 0) {
    mode = status.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const int fd = openat(stagingDescriptor, base.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Fail(errno);
    return nullptr;
  }
  fchmod(fd, mode);
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    Fail(errno);
    close(fd);
    unlinkat(stagingDescriptor, base.c_str(), 0);
    return nullptr;
  }
  *prmStagedP = staging + "/" + base;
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
  if (oldDescriptor < 0) {
    oldDescriptor = MakeFolderAt(stagingDescriptor, kOld).Release();
    if (oldDescriptor < 0) return FailAt(staging + "/" + kOld, errno);
  }
  // A hard link; a link is kept as itself, and what it names is never
  // opened (it may be a pipe or a device).
  if (linkat(folderDescriptor, prmName.c_str(), oldDescriptor, prmName.c_str(), 0) == 0) return true;
  // A file system without hard links: a copy.
  struct stat status {};
  if (fstatat(folderDescriptor, prmName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  if (S_ISLNK(status.st_mode)) {
    std::string target(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t n = readlinkat(folderDescriptor, prmName.c_str(), target.data(), target.size());
      if (n < 0) return Fail(errno);
      if (static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (symlinkat(target.c_str(), oldDescriptor, prmName.c_str()) != 0) return Fail(errno);
    return true;
  }
  const int error = CopyAt(folderDescriptor, prmName, oldDescriptor, prmName);
  return error == 0 || Fail(error);
}

bool QGSChartFileSet::WriteJournal(const std::vector<Entry>& prmEntries) {
  const std::string text = JournalText(prmEntries);
  const int fd = openat(stagingDescriptor, kJournalPart, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
  if (error == 0 && renameat(stagingDescriptor, kJournalPart, stagingDescriptor, kJournal) != 0)
    error = errno;
  if (error != 0) {
    unlinkat(stagingDescriptor, kJournalPart, 0);
    return Fail(error);
  }
  SyncAt(stagingDescriptor);
  return true;
}

bool QGSChartFileSet::Commit(const std::vector<std::pair<std::string, std::string>>& prmFiles,
                             const std::vector<std::string>& prmLeave,
                             const std::map<std::string, QGSFileIdentity>* prmRead) {
  if (!begun) return Fail(EINVAL);
  const std::string main = name + mainExt;
  std::vector<Entry> entries;
  std::set<std::string> finals;
  // Only a file that can be read is replaced: a folder, a pipe, a device
  // or a link to nothing of that name stays, and so does a file whose
  // content this process cannot keep to put it back. Any of them stops the
  // commit before the first second name is made.
  for (const auto& file : prmFiles) {
    const std::string obstacle = Obstacle(file.second);
    if (!obstacle.empty()) {
      reason = QGSNamedReason(BaseName(file.second), obstacle);
      return false;
    }
  }
  // A save onto the chart that was read replaces only the files read: the
  // file found at each name must be the one read, through its links, and
  // no companion file may have come or gone since. What each placing move
  // then checks is the file found here.
  std::vector<std::string> changed;
  // Stops the commit, naming each file changed since it was read.
  auto changedSince = [this, &changed]() {
    reason.clear();
    for (const std::string& entry : changed)
      reason += (reason.empty() ? "" : "\n") +
                QGSNamedReason(entry, QGSGetFormat(550641, "", "it changed since the chart was opened"));
    return false;
  };
  auto asRead = [this, prmRead, &changed](const std::string& prmEntry, const struct stat* prmFoundP) {
    if (prmRead == nullptr) return;
    const auto read = prmRead->find(prmEntry);
    if (prmFoundP == nullptr) {
      if (read != prmRead->end()) changed.push_back(prmEntry);  // removed since
      return;
    }
    struct stat through {};
    const bool same = read != prmRead->end() &&
                      (S_ISLNK(prmFoundP->st_mode)
                           ? fstatat(folderDescriptor, prmEntry.c_str(), &through, 0) == 0 &&
                                 QGSFileIdentity::Of(through) == read->second
                           : QGSFileIdentity::Of(*prmFoundP) == read->second);
    if (!same) changed.push_back(prmEntry);
  };
  std::vector<std::pair<std::string, struct stat>> found;
  for (const auto& file : prmFiles) {
    const std::string base = BaseName(file.second);
    finals.insert(base);
    struct stat status {};
    if (fstatat(folderDescriptor, base.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return Fail(errno);
      asRead(base, nullptr);
      continue;
    }
    asRead(base, &status);
    found.emplace_back(base, status);
  }
  if (prmRead != nullptr) {
    for (const auto& [entry, identity] : *prmRead)
      if (finals.count(entry) == 0 && (entry == main || IsCompanion(entry, name)) &&
          AbsentAt(folderDescriptor, entry))
        changed.push_back(entry);
    for (const std::string& entry : CompanionEntries(folder, name))
      if (finals.count(entry) == 0 && prmRead->count(entry) == 0 &&
          std::find(prmLeave.begin(), prmLeave.end(), entry) == prmLeave.end())
        changed.push_back(entry);
  }
  if (!changed.empty()) return changedSince();
  for (const auto& file : prmFiles) {
    const std::string base = BaseName(file.second);
    const Identity made = IdentityAt(stagingDescriptor, base);
    const auto at = std::find_if(found.begin(), found.end(),
                                 [&base](const auto& prmFound) { return prmFound.first == base; });
    if (at == found.end()) {
      entries.push_back({'+', base, {}, made});
      continue;
    }
    if (!Keep(base)) return false;
    entries.push_back({'*', base, QGSFileIdentity::Of(at->second), made});
  }
  // The chart's companion files that the new set lacks would join it the
  // next time it is read. One whose content was never read is no part of
  // what is saved, and nothing else holds it: it stays.
  for (const std::string& entry : CompanionEntries(folder, name)) {
    if (finals.count(entry) != 0) continue;
    struct stat status {};
    const bool found = fstatat(folderDescriptor, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    const bool file = found && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode));
    if (!file || std::find(prmLeave.begin(), prmLeave.end(), entry) != prmLeave.end() ||
        !CanRead(folder + entry)) {
      entries.push_back({'=', entry, found ? QGSFileIdentity::Of(status) : Identity{}, {}});
      continue;
    }
    asRead(entry, &status);
    if (!changed.empty()) return changedSince();
    if (!Keep(entry)) return false;
    entries.push_back({'-', entry, QGSFileIdentity::Of(status), {}});
  }
  // A save writes the chart's own set only: the journal says nothing else.
  if (!ValidEntries(entries, name, main)) return Fail(EINVAL);
  SyncAt(oldDescriptor);
  SyncAt(stagingDescriptor);
  if (!WriteJournal(entries)) return false;
  // Done: from here on the save is completed, now or at the next opening.
  const Place place{folderDescriptor, stagingDescriptor, oldDescriptor, name, main};
  Moves moves;
  if (Forward(place, entries, &moves)) {
    SyncAt(folderDescriptor);
    begun = false;
    Cleanup(place, StagingName(name), Named(entries));
    return true;
  }
  begun = false;
  // What this save left is said as a whole: why it stopped, what the chart
  // holds of it, where its files are.
  auto said = [this](Recovery prmLeft) {
    prmLeft.ofThisSave = true;
    left = prmLeft;
    reason = QGSRecoveryNotice(left);
    return false;
  };
  // A folder that cannot be written keeps the journal: the save is
  // completed, or taken back, when the chart is next opened where it can.
  if (moves.cannotWrite) return said(CannotWrite(place, entries, staging, moves.error));
  // Not as a whole: the files placed are taken back. A journal that cannot
  // become the undo list stops it: the next recovery acts on the journal.
  if (renameat(stagingDescriptor, kJournal, stagingDescriptor, kUndo) != 0)
    return said(NotUndone(place, entries, moves, staging, errno));
  TakeBack(place, entries, &moves);
  SyncAt(folderDescriptor);
  SyncAt(stagingDescriptor);
  if (moves.cannotWrite) return said(CannotWrite(place, entries, staging, moves.error));
  if (!moves.setApart && MissingNames(place, entries, moves).empty() &&
      PlacedNames(place, entries).empty()) {
    // Every file is as it was, or as written since: nothing of the save
    // is worth keeping.
    Cleanup(place, StagingName(name), Named(entries));
    if (moves.error != 0) return FailAt(moves.errorName, moves.error);
    reason = QGSGetFormat(550628, "", "a file of the chart was written by another program during the save");
    return false;
  }
  // Files of the save stand among the chart's, or a file of the chart lies
  // in the save's folder: all of it is kept beside the chart, and said.
  return said(Kept(place, entries, moves, folder, StagingName(name)));
}

QGSChartFileSet::Recovery QGSChartFileSet::Recover(const std::string& prmFolder,
                                                   const std::string& prmName,
                                                   const std::string& prmMainExt) {
  const std::string stagingName = StagingName(prmName);
  try {
    Descriptor folder(open(FolderPath(prmFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return {};
    // Nothing to do: no save's folder (a name too long for the folder has
    // none), and no temporary file of an earlier kind of save.
    struct stat status {};
    const bool staged = fstatat(folder.Get(), stagingName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
                        (errno != ENOENT && errno != ENAMETOOLONG);
    if (!staged && !AnyOldTemporary(folder.Get(), prmName, prmMainExt)) return {};
    // A save of the folder that is still running is waited for, once; the
    // lock goes with the descriptor, whatever happens.
    if (!LockDescriptor(folder.Get())) return Said(Recovery::Outcome::kBusy, prmFolder + stagingName);
    return RecoverLocked(folder.Get(), prmFolder, prmName, prmMainExt, stagingName);
  } catch (const std::exception& error) {
    return Failed(prmFolder + stagingName, Why(&error));
  } catch (...) {
    return Failed(prmFolder + stagingName, Why(nullptr));
  }
}

namespace {

// A path as a person finds it again: whole, from the root.
std::string Whole(const std::string& prmPath) {
  if (prmPath.empty() || prmPath[0] == '/') return prmPath;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(prmPath, error);
  return error ? prmPath : whole.lexically_normal().string();
}

}  // namespace

std::string QGSRecoveryNotice(const QGSChartFileSet::Recovery& prmRecovery) {
  using Outcome = QGSChartFileSet::Recovery::Outcome;
  // The folders and files it names, whole.
  QGSChartFileSet::Recovery r = prmRecovery;
  r.path = Whole(r.path);
  for (std::string& where : r.missing) where = Whole(where);
  // Each text is fetched and copied at once: the next fetch reuses its buffer.
  auto text = [](long prmMessage) { return std::string(QGSGetString(prmMessage)); };
  auto lines = [](const std::vector<std::string>& prmNames) {
    std::string all;
    for (const std::string& name : prmNames) all += "\n" + name;
    return all;
  };
  // Why a save was not completed.
  auto causes = [&]() {
    std::string all;
    if (r.writtenSince) all += "\n" + text(r.ofThisSave ? 550628 : 550631);
    if (!r.failedMove.empty()) all += "\n" + text(550629) + "\n" + r.failedMove;
    return all;
  };
  // What the chart holds of a save that may have placed some of its files.
  auto placed = [&]() {
    std::string all;
    if (!r.placed.empty()) all += "\n" + text(r.ofThisSave ? 550637 : 550625) + lines(r.placed);
    if (!r.missing.empty()) all += "\n" + text(550633) + lines(r.missing);
    return all;
  };
  long message = 0;  // the text before the folder, for the outcomes said in one
  switch (r.outcome) {
    case Outcome::kNone:
      return "";
    case Outcome::kKeptAside:
    case Outcome::kMixed: {
      // Why it was not completed, then what became of its files.
      std::string all = text(r.ofThisSave ? 550636 : 550620) + causes() + "\n";
      if (r.placed.empty()) all += "\n" + text(550632);
      all += placed();
      if (!r.overwritten.empty()) all += "\n" + text(550634) + lines(r.overwritten);
      return all + "\n" + text(r.overwritten.empty() ? 550626 : 550635) + "\n" + r.path;
    }
    case Outcome::kCannotWrite:
      return text(r.ofThisSave ? 550650 : 550639) + "\n" + r.path + "\n" + r.reason + placed();
    case Outcome::kFailed: {
      std::string all = text(r.ofThisSave ? 550636 : 550627);
      if (r.ofThisSave) all += causes() + "\n" + text(550659);
      all += "\n" + r.path;
      if (!r.reason.empty()) all += "\n" + r.reason;
      return all + placed();
    }
    case Outcome::kCannotClear:
      return text(550656) + "\n" + r.path + "\n" + r.reason;
    case Outcome::kBusy: message = 550652; break;
    case Outcome::kLeft: message = 550621; break;
    case Outcome::kDoneLeft: message = 550654; break;
    case Outcome::kUntrusted: message = 550622; break;
    case Outcome::kNotOwn: message = 550623; break;
    case Outcome::kNamesOnly: message = 550624; break;
    case Outcome::kInTheWay: message = 550653; break;
  }
  return message != 0 ? text(message) + "\n" + r.path : std::string();
}
