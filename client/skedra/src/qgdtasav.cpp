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
//           the files already placed are taken back.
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
#include <exception>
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
// A save of the folder by another process is waited for this long.
constexpr int kLockTries = 500;
constexpr useconds_t kLockPause = 20000;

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
// names (".~NAME.EXT.XXXXXX", the X being letters and digits) when it was
// cut short. Each is garbage.
bool IsOldTemporary(const std::string& prmEntry, const std::string& prmName) {
  const std::string head = ".~" + prmName + ".";
  if (prmEntry.size() < head.size() + 1 + 7 || prmEntry.compare(0, head.size(), head) != 0)
    return false;
  const size_t dot = prmEntry.size() - 7;
  if (prmEntry[dot] != '.') return false;
  for (size_t i = dot + 1; i < prmEntry.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(prmEntry[i])) == 0) return false;
  // One extension between the name and the random part.
  return prmEntry.find('.', head.size()) == dot && dot > head.size();
}

void RemoveOldTemporaries(int prmFolder, const std::string& prmName) {
  for (const std::string& entry : ListAt(prmFolder)) {
    if (entry.compare(0, 2, ".~") == 0 && IsOldTemporary(entry, prmName) &&
        FileOrLinkAt(prmFolder, entry, false))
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

bool QGSChartFileSet::Fail(int prmError) {
  reason = std::strerror(prmError != 0 ? prmError : EIO);
  return false;
}

bool QGSChartFileSet::FailAt(const std::string& prmPath, int prmError) {
  reason = prmPath + ": " + std::strerror(prmError != 0 ? prmError : EIO);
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
  kAbsent,     // no journal: nothing, or no regular file, at its name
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
  // Whatever else stands at its name is none of a save's, and is left.
  if (!S_ISREG(found.st_mode)) return JournalKind::kAbsent;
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

// Puts the save's files in place, each move checked. A new file takes a
// name where nothing stands; a file in place of an old one is exchanged
// with it, and the file now in the save's folder must be the one the
// journal found, else the exchange is undone at once; a file removed is
// moved into the save's folder and checked the same way. False when the
// save cannot be completed: a file of the chart changed since
// (*prmErrorP 0), or a move failed (its error).
bool Forward(const Place& prmPlace, const std::vector<Entry>& prmEntries, int* prmErrorP) {
  *prmErrorP = 0;
  const int folder = prmPlace.folder, hidden = prmPlace.hidden;
  for (const Entry& e : prmEntries) {
    const State state = StateOf(prmPlace, e);
    if (state == State::kChanged) return false;
    if (state == State::kPlaced || e.kind == '=') continue;
    if (e.kind == '+') {
      const int r = MoveNew(hidden, e.name, folder, e.name);
      if (r == EEXIST) return false;
      if (r != 0) {
        *prmErrorP = r;
        return false;
      }
    } else if (e.kind == '*') {
      const int r = Exchange(hidden, e.name, folder, e.name);
      if (r == 0) {
        if (IdentityAt(hidden, e.name) != e.old) {
          // Written since the look: it is back at its name at once.
          Exchange(hidden, e.name, folder, e.name);
          return false;
        }
      } else if (CannotExchange(r)) {
        // The old file keeps its second name in "old/".
        if (IdentityAt(folder, e.name) != e.old) return false;
        if (renameat(hidden, e.name.c_str(), folder, e.name.c_str()) != 0) {
          *prmErrorP = errno;
          return false;
        }
      } else if (r == ENOENT) {
        return false;  // removed since
      } else {
        *prmErrorP = r;
        return false;
      }
    } else {
      const int r = MoveNew(folder, e.name, hidden, e.name);
      if (r == ENOENT) continue;  // gone already
      if (r != 0) {
        *prmErrorP = r;
        return false;
      }
      if (IdentityAt(hidden, e.name) != e.old) {
        MoveNew(hidden, e.name, folder, e.name);
        return false;
      }
    }
  }
  return !StrangerCompanion(prmPlace, prmEntries);
}

// Moves a new file of the save out of the chart's folder, back into the
// save's folder; what is found to be a file written there meanwhile goes
// back at once. Whether the name no longer holds the save's file.
bool TakeOut(const Place& prmPlace, const Entry& prmEntry) {
  if (MoveNew(prmPlace.folder, prmEntry.name, prmPlace.hidden, prmEntry.name) != 0) return false;
  if (IdentityAt(prmPlace.hidden, prmEntry.name) != prmEntry.made)
    MoveNew(prmPlace.hidden, prmEntry.name, prmPlace.folder, prmEntry.name);
  return true;
}

// Puts back the old file that a new file of the save replaced: by an
// exchange, checked, with the old file where the save's move left it (in
// the save's folder) or its second name in "old/"; the save's file joins
// the others in the save's folder. Whether the name no longer holds the
// save's file.
bool PutBack(const Place& prmPlace, const Entry& prmEntry) {
  const int folder = prmPlace.folder, hidden = prmPlace.hidden;
  const bool inHidden = IdentityAt(hidden, prmEntry.name) == prmEntry.old;
  const int from = inHidden ? hidden : prmPlace.old;
  if (from < 0 || AbsentAt(from, prmEntry.name)) return TakeOut(prmPlace, prmEntry);
  if (!inHidden && !AbsentAt(hidden, prmEntry.name)) return false;
  const int r = Exchange(from, prmEntry.name, folder, prmEntry.name);
  if (r == 0) {
    if (IdentityAt(from, prmEntry.name) != prmEntry.made) {
      // Written since the look: it is back at its name at once.
      Exchange(from, prmEntry.name, folder, prmEntry.name);
      return true;
    }
    if (from != hidden) MoveNew(from, prmEntry.name, hidden, prmEntry.name);
    return true;
  }
  if (!CannotExchange(r) || inHidden) return false;
  if (!TakeOut(prmPlace, prmEntry)) return false;
  // A file written at the name in the moment between stays.
  MoveNew(from, prmEntry.name, folder, prmEntry.name);
  return true;
}

// Takes back every file of the save that is in place and still the save's
// own, the last placed first. A file written since stays. The names of the
// chart's files that are still the save's are given back.
std::vector<std::string> TakeBack(const Place& prmPlace, const std::vector<Entry>& prmEntries) {
  std::vector<std::string> stuck;
  for (auto e = prmEntries.rbegin(); e != prmEntries.rend(); ++e) {
    if (e->kind == '=') continue;
    if (e->kind == '-') {
      if (!AbsentAt(prmPlace.folder, e->name)) continue;
      const int from = IdentityAt(prmPlace.hidden, e->name) == e->old ? prmPlace.hidden : prmPlace.old;
      // A file written at the name since stays; the old one is kept.
      if (from >= 0) MoveNew(from, e->name, prmPlace.folder, e->name);
      continue;
    }
    if (IdentityAt(prmPlace.folder, e->name) != e->made) continue;  // not placed, or written since
    const bool back = e->kind == '+' ? TakeOut(prmPlace, *e) : PutBack(prmPlace, *e);
    if (!back) stuck.push_back(e->name);
  }
  return stuck;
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

// Moves the save's folder beside the chart under a name that says what it
// holds, never over anything: "NAME.interrupted-save", else with "-2",
// "-3", ... after it. The new path, or "" when it could not be moved.
std::string KeepAside(const Place& prmPlace, const std::string& prmFolderPath,
                      const std::string& prmStagingName) {
  for (int n = 1; n <= 999; ++n) {
    std::string kept = prmPlace.name + kKeptSuffix;
    if (n > 1) kept += "-" + std::to_string(n);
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

Recovery Failed(const std::string& prmPath, const std::string& prmReason) {
  Recovery r;
  r.outcome = Recovery::Outcome::kFailed;
  r.path = prmPath;
  r.reason = prmReason;
  return r;
}

// The recovery of the chart's folder (locked): see Recover.
Recovery RecoverLocked(int prmFolder, const std::string& prmFolderPath, const std::string& prmName,
                       const std::string& prmMain, const std::string& prmStagingName) {
  using Outcome = Recovery::Outcome;
  RemoveOldTemporaries(prmFolder, prmName);
  const std::string stagingPath = prmFolderPath + prmStagingName;
  Descriptor hidden(
      openat(prmFolder, prmStagingName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!hidden) {
    if (errno == ENOENT) return {};
    // A file, a link or a pipe at the name is none of a save's: it stays.
    return {Outcome::kLeft, stagingPath, {}, {}};
  }
  struct stat status {};
  if (fstat(hidden.Get(), &status) != 0) return {Outcome::kLeft, stagingPath, {}, {}};
  // Only a folder of the user's own, that no one else may write in, is
  // acted on.
  if (status.st_uid != geteuid() || (status.st_mode & 022) != 0)
    return {Outcome::kNotOwn, stagingPath, {}, {}};
  Descriptor old(openat(hidden.Get(), kOld, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const Place place{prmFolder, hidden.Get(), old.Get(), prmName, prmMain};

  std::vector<Entry> entries;
  bool undo = true;
  JournalKind kind = ReadJournal(place.hidden, kUndo, prmName, prmMain, &entries);
  if (kind == JournalKind::kAbsent) {
    undo = false;
    kind = ReadJournal(place.hidden, kJournal, prmName, prmMain, &entries);
  }
  switch (kind) {
    case JournalKind::kNotOwn:
      return {Outcome::kNotOwn, stagingPath, {}, {}};
    case JournalKind::kBad:
      return {Outcome::kUntrusted, stagingPath, {}, {}};
    case JournalKind::kNamesOnly: {
      const std::string kept = KeepAside(place, prmFolderPath, prmStagingName);
      return {Outcome::kNamesOnly, kept.empty() ? stagingPath : kept, {}, {}};
    }
    case JournalKind::kAbsent:
      // Without a journal the save never got as far as changing a file.
      if (Cleanup(place, prmStagingName, [](const std::string&) { return true; })) return {};
      return {Outcome::kLeft, stagingPath, {}, {}};
    case JournalKind::kWhole:
      break;
  }
  if (!undo) {
    int error = 0;
    if (!AnyChanged(place, entries) && Forward(place, entries, &error)) {
      SyncAt(place.folder);
      if (Cleanup(place, prmStagingName, Named(entries))) return {};
      return {Outcome::kLeft, stagingPath, {}, {}};
    }
    // It cannot be completed as a whole: what it placed is taken back, and
    // the next recovery goes on taking back.
    renameat(place.hidden, kJournal, place.hidden, kUndo);
  }
  const std::vector<std::string> stuck = TakeBack(place, entries);
  SyncAt(place.folder);
  SyncAt(place.hidden);
  const std::string kept = KeepAside(place, prmFolderPath, prmStagingName);
  return {stuck.empty() ? Outcome::kKeptAside : Outcome::kMixed, kept.empty() ? stagingPath : kept,
          stuck, {}};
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
  if (!LockDescriptor(folderDescriptor)) return FailAt(FolderPath(folder), errno);
  try {
    recovered = RecoverLocked(folderDescriptor, folder, name, name + mainExt, stagingName);
  } catch (const std::exception& error) {
    recovered = Failed(staging, Why(&error));
  } catch (...) {
    recovered = Failed(staging, Why(nullptr));
  }
  if (mkdirat(folderDescriptor, stagingName.c_str(), 0700) != 0) return FailAt(staging, errno);
  stagingDescriptor =
      openat(folderDescriptor, stagingName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    if (mkdirat(stagingDescriptor, kOld, 0700) != 0 && errno != EEXIST)
      return FailAt(staging + "/" + kOld, errno);
    oldDescriptor = openat(stagingDescriptor, kOld, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
                             const std::vector<std::string>& prmLeave) {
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
      reason = BaseName(file.second) + ": " + obstacle;
      return false;
    }
  }
  for (const auto& file : prmFiles) {
    const std::string base = BaseName(file.second);
    finals.insert(base);
    const Identity made = IdentityAt(stagingDescriptor, base);
    struct stat status {};
    if (fstatat(folderDescriptor, base.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return Fail(errno);
      entries.push_back({'+', base, {}, made});
      continue;
    }
    if (!Keep(base)) return false;
    entries.push_back({'*', base, QGSFileIdentity::Of(status), made});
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
  int error = 0;
  if (Forward(place, entries, &error)) {
    SyncAt(folderDescriptor);
    begun = false;
    Cleanup(place, StagingName(name), Named(entries));
    return true;
  }
  // Not as a whole: the files placed are taken back. What cannot go back
  // stays in the save's folder, with its undo list, for the next recovery.
  begun = false;
  renameat(stagingDescriptor, kJournal, stagingDescriptor, kUndo);
  const std::vector<std::string> stuck = TakeBack(place, entries);
  SyncAt(folderDescriptor);
  if (stuck.empty()) {
    Cleanup(place, StagingName(name), Named(entries));
    if (error != 0) return Fail(error);
    reason = QGSGetFormat(550628, "", "a file of the chart was written by another program during the save");
    return false;
  }
  // Files of the save stand among the chart's: all of them are kept beside
  // the chart, and said.
  const std::string kept = KeepAside(place, folder, StagingName(name));
  recovered = {Recovery::Outcome::kMixed, kept.empty() ? staging : kept, stuck, {}};
  reason = QGSRecoveryNotice(recovered);
  return false;
}

QGSChartFileSet::Recovery QGSChartFileSet::Recover(const std::string& prmFolder,
                                                   const std::string& prmName,
                                                   const std::string& prmMainExt) {
  const std::string stagingName = StagingName(prmName);
  try {
    Descriptor folder(open(FolderPath(prmFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return {};
    RemoveOldTemporaries(folder.Get(), prmName);
    if (AbsentAt(folder.Get(), stagingName)) return {};
    // A save of the folder that is still running is waited for; when the
    // wait ends without the lock, that save completes itself. The lock goes
    // with the descriptor, whatever happens.
    if (!LockDescriptor(folder.Get())) return {};
    return RecoverLocked(folder.Get(), prmFolder, prmName, prmName + prmMainExt, stagingName);
  } catch (const std::exception& error) {
    return Failed(prmFolder + stagingName, Why(&error));
  } catch (...) {
    return Failed(prmFolder + stagingName, Why(nullptr));
  }
}
