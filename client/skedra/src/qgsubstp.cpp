// The settings file "skedra.stp": the state of the control bar's controls
// and the values of the Settings menu, shared by every chart window of the
// installation. It lies in the program's directory; where that directory
// cannot be written, the window saves it in the user's configuration folder
// ($XDG_CONFIG_HOME/skedra, else ~/.config/skedra) and reads it from there
// once it is there, else from the program's directory.
//
// The file is text: four header lines, then sections, each a line
// "[NAME]\tNUMBER" and a line of decimal values separated by blanks. The
// reader goes by the section numbers; it reads at most kMaxFileBytes,
// passes over lines it cannot read and keeps the window's value for every
// value out of its range. The writer writes a temporary file beside the
// settings file and renames it into place.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "files/fileopen.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubapp.h"
#include "qgsubbar.h"
#include "qgsubpal.h"

namespace {

constexpr char kFileName[] = "skedra.stp";
constexpr char kVersion[] = "1.02";
constexpr long kMsgNotice = 550240;     // the product's notice line
constexpr long kMsgTitle = 550245;      // "Gantt Setup"
constexpr long kMsgWriteFailed = 550341;  // "The settings file could not be written:"
constexpr long kMsgFolderNotMade = 550342;  // "The folder %s could not be made: %s."

constexpr int kSettingsSection = QGS_MENU_SETTINGS;
constexpr size_t kHeaderLines = 4;
constexpr size_t kMaxHeaderText = 79;
// Bounds of the reader: a longer line cannot be read; the rest of a longer
// file is not read.
constexpr size_t kMaxLineBytes = 256;
constexpr size_t kMaxFileBytes = 1024 * 1024;

struct Section {
  const char* name;
  int number;
  std::vector<int> controls;  // empty for the Settings section
};

const std::vector<Section>& Sections() {
  static const std::vector<Section> sections = {
      {"[CTREDT]",
       QGS_MENU_EDIT,
       {QGS_MENU_EDIT, QGS_CMD_UNDO, QGS_CMD_TIME_FENCE, QGS_CMD_SEQUENCES, QGS_CMD_MOVE_BLOCK,
        QGS_CMD_SAVE_TO_DATABASE, QGS_CMD_FIND, QGS_CMD_GOTO_CURRENT}},
      {"[CTRDDT]",
       QGS_MENU_DISPLAY_DATE,
       {QGS_MENU_DISPLAY_DATE, QGS_CMD_DATE_CONFIRMED, QGS_CMD_DATE_PLANNED, QGS_CMD_DATE_LEVELED,
        QGS_CMD_DATE_SCHEDULED}},
      {"[CTRCMP]",
       QGS_CTRL_COMPARE,
       {QGS_CTRL_COMPARE, QGS_CMD_COMPARE_DATE, QGS_CMD_COMPARE_CONFIRMED, QGS_CMD_COMPARE_PLANNED,
        QGS_CMD_COMPARE_LEVELED, QGS_CMD_COMPARE_SCHEDULED, QGS_CMD_COMPARE_BACKUP,
        QGS_CMD_COMPARE_START, QGS_CMD_COMPARE_END, QGS_CMD_COMPARE_DURATION,
        QGS_MENU_SYNCHRONISATION, QGS_CMD_SYNCH_JOBS, QGS_CMD_SYNCH_WAIT}},
      {"[CTRCST]",
       QGS_CTRL_CONSTRAINTS,
       {QGS_CTRL_CONSTRAINTS, QGS_CMD_CONSTRAINTS, QGS_CMD_CONSTRAINT_MARKERS,
        QGS_CMD_CONSTRAINT_LEGEND, QGS_CMD_CONSTRAINTS_FIRST, QGS_CMD_CONSTRAINTS_LAST,
        QGS_CMD_CONSTRAINTS_LONGEST}},
      {"[CTROTH]", QGS_MENU_OPTIONS, {QGS_CMD_SHOW_INFORMATION}},
      {"[CTRFOC]",
       QGS_MENU_FOCUS,
       {QGS_MENU_FOCUS, QGS_CMD_FOCUS_SAME_COLOR, QGS_CMD_FOCUS_SAME_LINKS}},
      {"[CTRFLT]",
       QGS_MENU_FILTERS,
       {QGS_MENU_FILTERS, QGS_CMD_FILTER_UPDATE, QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS,
        QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS}},
      {"[MNUSTP]", kSettingsSection, {}},
  };
  return sections;
}

const Section* FindSection(int prmNumber) {
  for (const Section& s : Sections())
    if (s.number == prmNumber) return &s;
  return nullptr;
}

// The seven settings of the Settings section, with the values each takes.
struct SettingRange {
  int minimum;
  int maximum;
};
constexpr SettingRange kSettingRanges[7] = {
    {0, 3},     // calendar: month marks, weekends
    {0, 0x7F},  // borders: five styles, light, dark
    {0, 0x7F},  // grid: days, hours, labels, rows; solid, dot, dash
    {1, 3},     // colour scale: green, red; never 0
    {1, 3},     // link width
    {1, 4},     // information box height mode
    {0, 1},     // information box opens forms
};

// The palette's scale for a colour-scale word.
int PaletteScale(int prmColorScale) {
  switch (prmColorScale) {
    case 1: return -1;
    case 2: return 1;
    default: return 2;
  }
}

// A whole decimal int, nothing else.
bool ParseInt(const std::string& prmToken, int* prmValueP) {
  const char* begin = prmToken.data();
  const char* end = begin + prmToken.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, *prmValueP);
  return ec == std::errc() && ptr == end && begin != end;
}

std::vector<std::string> Tokens(const std::string& prmLine) {
  std::istringstream in(prmLine);
  in.imbue(std::locale::classic());
  std::vector<std::string> tokens;
  std::string token;
  while (in >> token) tokens.push_back(token);
  return tokens;
}

// A text on one line of at most kMaxHeaderText bytes.
std::string HeaderLine(const char* prmTextP) {
  std::string text = prmTextP != nullptr ? prmTextP : "";
  text = text.substr(0, text.find_first_of("\r\n"));
  if (text.size() > kMaxHeaderText) text.resize(kMaxHeaderText);
  return text;
}

// Lines of one file reported at most; a file of garbage fills no log.
constexpr int kMaxReports = 10;

// Reports a line of the file that is passed over: logged through the
// check hook without a location (no box), and reading goes on.
void ReportLine(const std::string& prmPath, size_t prmLine, const char* prmWhatP,
                int* prmReportsP) {
  if (++*prmReportsP > kMaxReports) return;
  char text[1200];
  snprintf(text, sizeof text, "%s, line %zu: %s; the line is passed over", prmPath.c_str(),
           prmLine, prmWhatP);
  hvfatalhook("%s", text);
}

bool Writable(const std::string& prmFolder) {
  return faccessat(AT_FDCWD, prmFolder.c_str(), W_OK, AT_EACCESS) == 0;
}

// The user's configuration folder for the settings, with its final "/";
// "" when neither XDG_CONFIG_HOME (absolute) nor HOME names one.
std::string UserFolder() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/skedra/";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/skedra/";
  return "";
}

// Writes the whole text to the path through a temporary file in the same
// folder; false (with the reason) when any step failed, the old file then
// being left as it was.
bool ReplaceFile(const std::string& prmPath, const std::string& prmText, std::string* prmWhyP) {
  std::string temporary = prmPath + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *prmWhyP = strerror(errno);
    return false;
  }
  bool ok = fchmod(fd, 0644) == 0;
  size_t done = 0;
  while (ok && done < prmText.size()) {
    const ssize_t n = write(fd, prmText.data() + done, prmText.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) *prmWhyP = strerror(errno != 0 ? errno : EIO);
  if (close(fd) != 0 && ok) {
    ok = false;
    *prmWhyP = strerror(errno);
  }
  if (ok && rename(temporary.c_str(), prmPath.c_str()) != 0) {
    ok = false;
    *prmWhyP = strerror(errno);
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace

// ---- Where the file lies ----

std::string QGSGanttSubview::SettingsPath(int prmForWriting) const {
  QGS_TRACE("QGSGanttSubview::SettingsPath", HV_RET_NONE);
  QGSChartDocument* doc = QGSChartDocumentOf(this);
  const char* programDirectory = doc != nullptr ? doc->GetProgramDirectory() : nullptr;
  if (programDirectory == nullptr || programDirectory[0] == '\0') return "";
  const std::string own = std::string(programDirectory) + kFileName;
  if (Writable(programDirectory)) return own;
  const std::string folder = UserFolder();
  std::error_code ec;
  if (prmForWriting == 0) {
    // The user's file, which the saves of this installation wrote; else
    // the installation's own, which may be read without being writable.
    if (!folder.empty() && std::filesystem::exists(folder + kFileName, ec)) return folder + kFileName;
    return own;
  }
  if (folder.empty()) return "";
  return folder + kFileName;  // its folder is made when the file is written
}

// ---- Writing ----

void QGSGanttSubview::SaveControlValue(std::ostream& prmOut, int prmCommand, int prmLast) {
  QGS_TRACE("QGSGanttSubview::SaveControlValue", HV_RET_NONE);
  int value = 0;
  if (ganttCtrlBarP->GetFull(prmCommand) == 0) value |= 1;
  if (ganttCtrlBarP->GetHide(prmCommand) != 0) value |= 2;
  prmOut << value << (prmLast != 0 ? "\n" : " ");
}

int QGSGanttSubview::SaveSettings() {
  QGS_TRACE("QGSGanttSubview::SaveSettings", HV_RET_INT);
  const std::string path = SettingsPath(1);
  if (path.empty()) HV_RETURN(0);

  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << HeaderLine(QGSGetString(kMsgNotice)) << "\n";
  out << kVersion << "\n";
  out << "0\n";
  out << HeaderLine(QGSGetString(kMsgTitle)) << "\n";
  for (const Section& s : Sections()) {
    out << s.name << "\t" << s.number << "\n";
    if (s.number == kSettingsSection) {
      out << calendarMode << " " << borderStyle << " " << gridMode << " " << colorScale << " "
          << ganttGraphP->GetLinkWidth() << " " << textBoxHeightMode << " " << infoBoxOpensForms
          << "\n";
      continue;
    }
    for (size_t i = 0; i < s.controls.size(); ++i)
      SaveControlValue(out, s.controls[i], i + 1 == s.controls.size() ? 1 : 0);
  }

  // The user's folder is made when it is missing; a folder that cannot be
  // made is the reason given, not the missing file that follows from it.
  // What stands at the path and is no regular file (a folder, a pipe, a
  // device) is said and left as it is.
  std::string why;
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  std::error_code made;
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &fault);
  if (fd >= 0) close(fd);
  if (fault.kind != fileopen::Kind::None) {
    why = QGSFaultText(fault);
  } else if (!std::filesystem::create_directories(folder, made) && made) {
    char text[1200];
    hvsnfmt(text, sizeof text,
            QGSGetFormat(kMsgFolderNotMade, "s,s", "The folder %s could not be made: %s."),
            folder.c_str(), made.message().c_str());
    why = text;
  } else if (ReplaceFile(path, out.str(), &why)) {
    HV_RETURN(1);
  }
  // The fetched text is copied: the box fetches its caption word.
  const std::string text = std::string(QGSGetString(kMsgWriteFailed)) + "\n" + path + "\n" + why;
  QGSFormsLibrary forms;
  forms.ErrorBox("", text.c_str());
  HV_RETURN(0);
}

// ---- Reading ----

void QGSGanttSubview::LoadControlValue(std::istream& prmIn, int prmCommand) {
  QGS_TRACE("QGSGanttSubview::LoadControlValue", HV_RET_NONE);
  std::string token;
  int value = 0;
  // A value that cannot be read counts as 0: expanded and visible.
  if (prmIn >> token && !ParseInt(token, &value)) value = 0;
  if (value < 0 || value > 3) return;  // out of range: the control keeps its state
  ganttCtrlBarP->SetFull(prmCommand, (value & 1) == 0 ? 1 : 0, 0);
  ganttCtrlBarP->SetHide(prmCommand, (value & 2) != 0 ? 1 : 0, 0);
}

int QGSGanttSubview::LoadSettings() {
  QGS_TRACE("QGSGanttSubview::LoadSettings", HV_RET_INT);
  const std::string path = SettingsPath(0);
  if (path.empty()) HV_RETURN(0);
  // Opened without waiting: a pipe, a device or a folder in the file's
  // place is logged and the window keeps its defaults, as without a file.
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &fault);
  if (fd < 0) {
    if (fault.error != ENOENT || fault.kind != fileopen::Kind::None) {
      char text[1200];
      snprintf(text, sizeof text, "%s: %s; the settings are not read", path.c_str(),
               fileopen::Describe(fault).c_str());
      hvfatalhook("%s", text);
    }
    HV_RETURN(0);
  }
  std::string bytes;
  {
    char chunk[8192];
    while (bytes.size() < kMaxFileBytes) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // a read error ends the file there: what was read is used
      bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
  }
  std::istringstream file(bytes);

  // The lines, each read up to kMaxLineBytes; a longer one is marked and
  // read no further. Reading stops after kMaxFileBytes.
  std::vector<std::string> lines;
  std::vector<bool> tooLong;
  size_t total = 0;
  std::string line;
  bool overlong = false;
  bool any = false;
  std::streambuf* in = file.rdbuf();
  try {
    for (int c = in->sbumpc(); c != std::char_traits<char>::eof() && total < kMaxFileBytes;
         c = in->sbumpc(), ++total) {
      any = true;
      if (c != '\n') {
        if (line.size() <= kMaxLineBytes) line.push_back(static_cast<char>(c));
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      overlong = line.size() > kMaxLineBytes;
      lines.push_back(overlong ? std::string() : line);
      tooLong.push_back(overlong);
      line.clear();
      any = false;
    }
  } catch (const std::exception&) {
    // A read error ends the file there: what was read is used.
  }
  if (any) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    overlong = line.size() > kMaxLineBytes;
    lines.push_back(overlong ? std::string() : line);
    tooLong.push_back(overlong);
  }

  int settings[7] = {calendarMode,    borderStyle,       gridMode,         colorScale,
                     ganttGraphP->GetLinkWidth(), textBoxHeightMode, infoBoxOpensForms};
  int reports = 0;
  for (size_t i = kHeaderLines; i < lines.size(); ++i) {
    if (tooLong[i]) {
      ReportLine(path, i + 1, "the line is too long", &reports);
      continue;
    }
    const std::vector<std::string> words = Tokens(lines[i]);
    if (words.empty()) continue;
    int number = 0;
    if (words.size() != 2 || !ParseInt(words[1], &number)) {
      ReportLine(path, i + 1, "no section line", &reports);
      continue;
    }
    const Section* section = FindSection(number);
    if (section == nullptr) {
      ReportLine(path, i + 1, "unknown section", &reports);
      continue;
    }
    // The values line; a line that starts with no number is not one (the
    // section has none, and that line is read on its own).
    if (i + 1 >= lines.size() || tooLong[i + 1]) continue;
    const std::vector<std::string> values = Tokens(lines[i + 1]);
    int first = 0;
    if (values.empty() || !ParseInt(values[0], &first)) continue;
    ++i;
    if (section->number == kSettingsSection) {
      for (size_t k = 0; k < 7 && k < values.size(); ++k) {
        int value = 0;
        if (ParseInt(values[k], &value) && value >= kSettingRanges[k].minimum &&
            value <= kSettingRanges[k].maximum)
          settings[k] = value;
      }
      continue;
    }
    std::istringstream in(lines[i]);
    in.imbue(std::locale::classic());
    for (int command : section->controls) LoadControlValue(in, command);
  }

  calendarMode = settings[0];
  borderStyle = settings[1];
  gridMode = settings[2];
  colorScale = settings[3];
  ganttGraphP->SetLinkWidth(settings[4]);
  textBoxHeightMode = settings[5];
  textBoxHeightFraction =
      textBoxHeightMode == 4 ? 0.25f : static_cast<float>(textBoxHeightMode) * 0.25f;
  infoBoxOpensForms = settings[6];
  ganttColorPaletteP->SetColorScale(PaletteScale(colorScale));
  HV_RETURN(1);
}
