// The information panel's texts: the details of the selected block from the
// suite's database, the chart's load warnings, the chart's global metrics
// and the schedule metrics, and the suite's forms of the selected object.
#include <cstdio>
#include <string>

#include "hvlib.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsqlinf.h"
#include "qgsub.h"
#include "qgsubapp.h"
#include "qgsubbar.h"
#include "qgsubinf.h"

namespace {

constexpr long kOutdatedMessage = 550005;

// Object kinds that have details in the database and forms in the suite.
bool HasDetails(int prmObjectKind) {
  return prmObjectKind >= QGSMO && prmObjectKind <= QGSLVLWORKTEAM;
}

// A class's share of the blocks counted, "%3.2f%%"; 0 without dividing when
// the class is empty.
std::string Share(int prmCount, int prmTotal) {
  const double share = prmCount == 0 || prmTotal == 0 ? 0.0 : prmCount * 100.0 / prmTotal;
  char text[64];
  std::snprintf(text, sizeof text, "%3.2f%%", share);
  return text;
}

}  // namespace

int QGSGanttSubview::UpdateInfoBox(int prmBlockId) {
  QGS_TRACE("QGSGanttSubview::UpdateInfoBox", HV_RET_INT);
  int result = 1;
  if (infoBoxShown == 0) {
    ganttTextBoxP->ClearText();
  } else {
    switch (infoMode) {
      case 1:
        result = ShowBlockDetails(prmBlockId);
        break;
      case 2:
        if (QGSGanttData* data = GetGanttData()) ShowInfoTable(data->GetLoadWarnings());
        break;
      case 3:
        ShowGlobalMetrics();
        break;
      case 4:
        // Without a connection the panel keeps what it showed.
        if (connection != nullptr) {
          QGSInfoStruct table;
          hvvecini(&table, 10);
          QGSQueryGlobalScheduleMetrics(connection, 1, &table);
          ShowInfoTable(&table);
          QGSFreeInfoTable(&table);
          hvvecfre(&table);
        }
        break;
      default:
        break;
    }
  }
  if (infoBoxOpensForms == 1) OpenSuiteForm(prmBlockId);
  HV_RETURN(result);
}

void QGSGanttSubview::ShowInfoTable(const HVVector* prmTableP) {
  QGS_TRACE("QGSGanttSubview::ShowInfoTable", HV_RET_NONE);
  ganttTextBoxP->ClearText();
  if (prmTableP != nullptr) ganttTextBoxP->SetText(prmTableP);
  if (ganttTextBoxP->IsVisible()) ganttTextBoxP->Draw(ganttTextBoxP->GetClientRect());
}

int QGSGanttSubview::ShowBlockDetails(int prmBlockId) {
  QGS_TRACE("QGSGanttSubview::ShowBlockDetails", HV_RET_INT);
  QGSGanttData* data = GetGanttData();
  QGSGraph* graph = ganttGraphP;
  const int blockIndex = graph->CntCurrentBlock() > 0 ? graph->GetCurrentBlock(0) : -1;
  const QGSGanttBlock* block =
      data != nullptr && blockIndex >= 0 && blockIndex < data->CntBlock() ? data->GetBlock(blockIndex)
                                                                          : nullptr;
  const int blockKind = block != nullptr ? block->GetType() : -1;
  if (connection == nullptr || prmBlockId == 0 || blockKind != QGSWORKBLOCK) {
    ShowInfoTable(nullptr);
    HV_RETURN(1);
  }

  const int objectKind = data->GetObjectKind();
  QGSChartDocument* doc = QGSChartDocumentOf(this);
  const char* language = doc != nullptr ? doc->GetLanguage() : nullptr;
  QGSInfoStruct table;
  hvvecini(&table, 10);
  // Charts of other object kinds (read from the chart file) have no details
  // in the database: they are treated like a chart without a kind.
  const int found = HasDetails(objectKind)
                        ? QGSQueryInfo(connection, objectKind, language != nullptr ? language : "ENU",
                                       prmBlockId, block->GetCode(), &table)
                        : 0;
  int result = 1;
  if (found != 0) {
    ShowInfoTable(&table);
  } else {
    ganttTextBoxP->ClearText();
    const char* text = QGSGetString(kOutdatedMessage);
    const std::string message = std::string(text != nullptr ? text : "") + "\n";
    QGSFormsLibrary forms;
    forms.WarningBox("", message.c_str());
    CloseInfoBox();
    result = 0;
  }
  QGSFreeInfoTable(&table);
  hvvecfre(&table);
  HV_RETURN(result);
}

void QGSGanttSubview::ShowLoadWarnings() {
  QGS_TRACE("QGSGanttSubview::ShowLoadWarnings", HV_RET_NONE);
  // The Show Information submenu marks the warnings, as choosing them does.
  SetItem(QGS_CMD_SHOW_INFORMATION + infoMode, -1, 0, false);
  infoMode = 2;
  SetItem(QGS_CMD_INFO_LOAD_WARNINGS, -1, 1, false);
  RedrawMenuBar(1);
  infoBoxShown = 1;
  if (textBoxHeightFraction <= 0) textBoxHeightFraction = 0.25f;
  ganttCtrlBarP->Checked(QGS_CMD_SHOW_INFORMATION, 1, 1);
  ganttTextBoxP->Show();
  Size(GetFrame());
  UpdateInfoBox(0);
  Invalidate();
}

void QGSGanttSubview::CloseInfoBox() {
  QGS_TRACE("QGSGanttSubview::CloseInfoBox", HV_RET_NONE);
  infoBoxShown = 0;
  ganttCtrlBarP->Checked(QGS_CMD_SHOW_INFORMATION, 0, 1);
  if (ganttTextBoxP->IsVisible()) {
    ganttTextBoxP->Hide();
    Size(GetFrame());
    Invalidate();
  }
}

void QGSGanttSubview::ShowGlobalMetrics() {
  QGS_TRACE("QGSGanttSubview::ShowGlobalMetrics", HV_RET_NONE);
  const int total = statisticsTotals[3];
  QGSInfoStruct table;
  hvvecini(&table, 10);
  QGSAddInfo(6, 1, 2, "", &table);
  QGSAddInfo(13, 1, 3, "Global Gantt Metrics", &table);
  QGSAddInfo(11, 3, 4, "Earlier", &table);
  QGSAddInfo(11, 4, 4, "On Time", &table);
  QGSAddInfo(11, 5, 4, "Later", &table);
  QGSAddInfo(6, 1, 5, "Compare Date", &table);
  for (int c = 0; c < 3; ++c)
    QGSAddInfo(2, 3 + c, 5, Share(statisticsTotals[c], total).c_str(), &table);
  ShowInfoTable(&table);
  QGSFreeInfoTable(&table);
  hvvecfre(&table);
}

void QGSGanttSubview::OpenSuiteForm(int prmBlockId) {
  QGS_TRACE("QGSGanttSubview::OpenSuiteForm", HV_RET_NONE);
  // Only the object kinds the suite has forms for, and only for a block.
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || prmBlockId == QGSNULADR) return;
  QGSFormsLibrary forms;
  switch (data->GetObjectKind()) {
    case QGSMO: forms.GetMOInfo(prmBlockId, &formHandle); break;
    case QGSMOSTEP: forms.GetMOStepInfo(prmBlockId, &formHandle); break;
    case QGSHSTWORKTEAM: forms.GetHSTWorkTeamInfo(prmBlockId, &formHandle); break;
    case QGSSCHWORKTEAM: forms.GetSCHWorkTeamInfo(prmBlockId, &formHandle); break;
    case QGSLVLWORKTEAM: forms.GetLVLWorkTeamInfo(prmBlockId, &formHandle); break;
    default: break;
  }
}
