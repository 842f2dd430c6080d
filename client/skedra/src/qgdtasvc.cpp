// Default bodies of the services the chart data call (see qgdtasvc.h).
#include "qgdtasvc.h"

#include <clocale>
#include <cstring>
#include <string>

namespace {

struct TextEntry {
  long number;
  const char* text;
};

// English texts of the messages the chart data use.
const TextEntry kTexts[] = {
    {550171, "Backup"},
    {550174, "Code"},
    {550176, "Customer Orders"},
    {550177, "Customer Order Lines"},
    {550183, "Comparison"},
    {550195, "Schedule Constraints"},
    {550196, "Loading schedule constraints..."},
    {550202, "Customers"},
    {550209, "Default"},
    {550211, "Duration"},
    {550215, "Employees"},
    {550236, "From"},
    {550241, "Loading Gantt files..."},
    {550242, "Load Gantt"},
    {550243, "ZELVO Manufacturing Scheduling - Gantt Chart"},
    {550244, "ZELVO Gantt"},
    {550250, "Historical"},
    {550252, "Item"},
    {550254, "Leveled"},
    {550256,
     "File: %s    at line %5d    from block: %ld    to block: %ld    Warning: No link possible "
     "beetween these blocks"},
    {550257, "Leveled Work Team Links"},
    {550258, "Scheduled Work Team Links"},
    {550259, "Historical Work Team Links"},
    {550261, "Loading custom link files..."},
    {550262, "Loading link files..."},
    {550263, "Customer Order Links"},
    {550264, "Manufacturing Order Step Links"},
    {550265, "Manufacturing Order Links"},
    {550266, "Customer Order Line Links"},
    {550267, "Resource Links"},
    {550268, "Machine"},
    {550270, "Manufacturing Orders"},
    {550272, "Manufacturing Order Steps"},
    {550279, "Operation"},
    {550282, "Planned"},
    {550283, "Process"},
    {550284, "Processed"},
    {550285, "Production"},
    {550293, "Quantity"},
    {550296, "Reject"},
    {550297, "Rejected"},
    {550298, "Resources"},
    {550300, "Scheduled"},
    {550303, "Setup"},
    {550304, "Setup States"},
    {550305, "Status"},
    {550309, "To"},
    {550311, "Tools"},
    {550312, "To Process"},
    {550313, "To Reject"},
    {550314, "Type"},
    {550321, "File: %s at line %5d: %s Warning: %ld invalid block id"},
    {550322, "Loading custom view files..."},
    {550323, "Loading view files..."},
    {550326, "Work Team"},
    {550327, "Work Teams"},
};

long objectKindMessage(int kind) {
  switch (kind) {
    case 3: return 550270;
    case 4: return 550272;
    case 5:
    case 6:
    case 7: return 550326;
    default: return 0;
  }
}

long lineKindMessage(int kind) {
  switch (kind) {
    case 0: return 550202;
    case 1: return 550176;
    case 2: return 550177;
    case 8: return 550298;
    default: return 0;
  }
}

long scheduleKindMessage(int kind) {
  switch (kind) {
    case 0: return 550250;
    case 1: return 550300;
    case 2: return 550254;
    default: return 0;
  }
}

char* nameOf(long message) { return message != 0 ? hvstrdup(QGSGetString(message)) : nullptr; }

struct LanguageLocale {
  const char* code;
  const char* locale;
};

const LanguageLocale kLocales[] = {
    {"ENU", "en_US.UTF-8"}, {"FRA", "fr_FR.UTF-8"}, {"ESP", "es_ES.UTF-8"},
    {"ESM", "es_MX.UTF-8"}, {"PTB", "pt_BR.UTF-8"}, {"DEU", "de_DE.UTF-8"},
    {"NLD", "nl_NL.UTF-8"}, {"KOR", "ko_KR.UTF-8"}, {"JPN", "ja_JP.UTF-8"},
    {"CHS", "zh_CN.UTF-8"}, {"CHT", "zh_TW.UTF-8"},
};

std::string dataLanguage;

void useLanguage(const std::string& code) {
  for (const LanguageLocale& entry : kLocales) {
    if (hvstricm(entry.code, code.c_str()) == 0) {
      if (std::setlocale(LC_COLLATE, entry.locale) != nullptr) return;
      break;
    }
  }
  std::setlocale(LC_COLLATE, "C.UTF-8");
}

// Copies at most QGS_MAX_PATH - 1 bytes of [begin, end) into buffer.
void copyPart(char* buffer, const char* begin, const char* end) {
  if (buffer == nullptr) return;
  size_t n = static_cast<size_t>(end - begin);
  if (n > static_cast<size_t>(QGS_MAX_PATH - 1)) n = QGS_MAX_PATH - 1;
  std::memcpy(buffer, begin, n);
  buffer[n] = '\0';
}

}  // namespace

const char* QGSGetString(long prmMessage) {
  for (const TextEntry& entry : kTexts) {
    if (entry.number == prmMessage) return entry.text;
  }
  return "";
}

void QGSGetChartTypeNames(int prmObjectKind, char** prmObjectNameP, int prmLineKind,
                          char** prmLineNameP, int prmScheduleKind, char** prmScheduleNameP) {
  if (prmObjectNameP != nullptr) *prmObjectNameP = nameOf(objectKindMessage(prmObjectKind));
  if (prmLineNameP != nullptr) *prmLineNameP = nameOf(lineKindMessage(prmLineKind));
  if (prmScheduleNameP != nullptr) {
    *prmScheduleNameP = nameOf(scheduleKindMessage(prmScheduleKind));
  }
}

void QGSSetDataLanguage(const char* prmCodeP) { dataLanguage = prmCodeP != nullptr ? prmCodeP : ""; }

void QGSUseDataLocale() { useLanguage(dataLanguage.empty() ? "ENU" : dataLanguage); }

void QGSUseInterfaceLocale() { useLanguage("ENU"); }

void QGSSplitPath(const char* prmPathP, char* prmDriveP, char* prmDirP, char* prmNameP,
                  char* prmExtP) {
  const char* path = prmPathP != nullptr ? prmPathP : "";
  const char* end = path + std::strlen(path);
  const char* nameBegin = path;
  for (const char* p = path; p < end; ++p) {
    if (*p == '/' || *p == '\\') nameBegin = p + 1;
  }
  const char* dot = nullptr;
  for (const char* p = nameBegin; p < end; ++p) {
    if (*p == '.') dot = p;
  }
  if (dot == nullptr) dot = end;
  copyPart(prmDriveP, path, path);
  copyPart(prmDirP, path, nameBegin);
  copyPart(prmNameP, nameBegin, dot);
  copyPart(prmExtP, dot, end);
}

const char* QGSGetLanguageFont() { return "DejaVu Sans"; }
