cmake_policy(SET CMP0007 NEW)
# Applies SCHEMA to a new database file DATABASE with the sqlite3 shell
# SQLITE3 and checks the tables, the sequence and the parameter rows.
file(REMOVE ${DATABASE})
execute_process(COMMAND ${SQLITE3} -bail ${DATABASE} INPUT_FILE ${SCHEMA}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "schema.sql failed: ${errors}")
endif()

set(expected
  "M_EmpModel M_HstRsc M_HstWorkTeam M_InterParam M_Item M_LvlWorkTeam M_MO M_MOStatus M_MOStep M_MOStepStatus M_MchModel M_Operation M_OperationBlock M_OprBlkSetup M_Process M_QualTeamList M_QualifiedTeam M_Resource M_RscModelList M_SchRsc M_SchWorkTeam M_Setup M_SysParam M_ToolModel M_UserMOStepMove M_UserParam skedra_sequences")
set(checks
  "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)@@${expected}"
  "SELECT group_concat(printf('%d=%s', paramNumber, ParamValue), ' ') FROM M_SysParam@@67=0 68=0"
  "SELECT group_concat(printf('%d=%s', paramNumber, ParamValue), ' ') FROM M_InterParam@@0=0 1=0 10=0"
  "SELECT printf('%s=%d', name, last_value) FROM skedra_sequences@@UserMOStepMove_S=0")
foreach(check IN LISTS checks)
  string(REPLACE "@@" ";" parts "${check}")
  list(GET parts 0 sql)
  list(GET parts 1 want)
  execute_process(COMMAND ${SQLITE3} ${DATABASE} "${sql}" OUTPUT_VARIABLE got
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT got STREQUAL want)
    message(FATAL_ERROR "${sql}\n  expected: ${want}\n  got:      ${got}")
  endif()
endforeach()
file(REMOVE ${DATABASE})
