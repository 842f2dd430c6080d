// The command numbers of the viewer: the menus of the bar, their items and
// submenus, the chart window's control-bar controls, and the commands sent
// with DoCommand. A menu's number is a multiple of 1000, a submenu's a
// multiple of 100 within it, and its items take the numbers after it. The
// chart window's panes have commands of their own (qgsubhst.h).
#pragma once

enum QGSAppCommand : long {
  // The empty menu the bar starts with, and its one item.
  QGS_MENU_INITIAL = 1001,
  QGS_CMD_INITIAL_ITEM = 1002,

  // File.
  QGS_MENU_FILE = 9000,
  QGS_CMD_NEW = 9001,
  QGS_CMD_OPEN = 9002,
  QGS_CMD_CLOSE = 9003,
  QGS_CMD_CLOSE_ALL = 9004,
  QGS_CMD_SAVE_AS = 9005,
  QGS_CMD_DELETE = 9006,
  QGS_CMD_PAGE_SETUP = 9007,
  QGS_CMD_PRINT = 9008,
  QGS_CMD_PROPERTIES = 9010,
  QGS_CMD_EXIT = 9011,

  // Edit (also the control bar's Edit group and the settings file's Edit
  // section).
  QGS_MENU_EDIT = 10000,
  QGS_CMD_EDIT_MODE = 10100,
  QGS_CMD_UNDO = 10200,
  QGS_CMD_UNDO_ALL = 10250,
  QGS_CMD_TIME_FENCE = 10300,
  QGS_CMD_SEQUENCES = 10400,
  QGS_CMD_MOVE_BLOCK = 10500,
  QGS_CMD_FIND = 10600,
  QGS_CMD_GOTO_CURRENT = 10700,
  QGS_MENU_SNAP = 10800,
  QGS_CMD_SNAP_GRID = 10801,
  QGS_CMD_SNAP_CALENDAR = 10802,
  QGS_CMD_SNAP_BLOCKS = 10803,
  QGS_CMD_SAVE_TO_DATABASE = 10900,
  // Sent with DoCommand by Save to database: the save of the moves.
  QGS_CMD_SAVE_MOVES = 10902,

  // Analyze.
  QGS_MENU_ANALYZE = 11000,
  QGS_MENU_DISPLAY_DATE = 11100,
  QGS_CMD_DATE_CONFIRMED = 11101,
  QGS_CMD_DATE_PLANNED = 11102,
  QGS_CMD_DATE_LEVELED = 11103,
  QGS_CMD_DATE_SCHEDULED = 11104,
  // The control bar's Compare group; its date modes (0 to 4) and kinds (0
  // to 2) are controls only.
  QGS_CTRL_COMPARE = 11200,
  QGS_CMD_COMPARE_DATE = 11201,
  QGS_CMD_COMPARE_CONFIRMED = 11202,
  QGS_CMD_COMPARE_PLANNED = 11203,
  QGS_CMD_COMPARE_LEVELED = 11204,
  QGS_CMD_COMPARE_SCHEDULED = 11205,
  QGS_CMD_COMPARE_BACKUP = 11206,
  QGS_CMD_COMPARE_START = 11207,
  QGS_CMD_COMPARE_END = 11208,
  QGS_CMD_COMPARE_DURATION = 11209,
  QGS_MENU_SYNCHRONISATION = 11250,
  QGS_CMD_SYNCH_JOBS = 11251,
  QGS_CMD_SYNCH_WAIT = 11252,
  // The control bar's Constraints group; the markers, the legend and the
  // constraint kinds (0 first, 1 last, 2 longest) are controls only.
  QGS_CTRL_CONSTRAINTS = 11300,
  QGS_CMD_CONSTRAINTS = 11301,
  QGS_CMD_CONSTRAINT_MARKERS = 11302,
  QGS_CMD_CONSTRAINT_LEGEND = 11303,
  QGS_CMD_CONSTRAINTS_FIRST = 11304,
  QGS_CMD_CONSTRAINTS_LAST = 11305,
  QGS_CMD_CONSTRAINTS_LONGEST = 11306,
  // The settings dialogs; also sent with DoCommand when a dialog's values
  // were applied.
  QGS_MENU_ANALYZE_SETTINGS = 11400,
  QGS_CMD_COMPARE_SETTINGS = 11401,
  QGS_CMD_CONSTRAINT_SETTINGS = 11402,

  // Views: view v of the chart (from 3, the first after the built-in ones)
  // has the item QGS_CMD_FIRST_VIEW + v - 3, in one of the four lists; a
  // list's number is also its "More..." item.
  QGS_MENU_VIEWS = 12000,
  QGS_CMD_FIRST_VIEW = 12001,
  QGS_MENU_OWNER_VIEWS = 12100,
  QGS_MENU_TYPE_VIEWS = 12200,
  QGS_MENU_SETUP_CLASS_VIEWS = 12300,
  QGS_MENU_CUSTOM_VIEWS = 12400,
  // Sent with DoCommand to the application: open the named chart; nothing.
  QGS_CMD_OPEN_NAMED = 12010,
  QGS_CMD_IGNORED = 12020,

  // Links: link group i has the item QGS_CMD_FIRST_LINK_GROUP + i, in the
  // menu or in its custom-file list.
  QGS_MENU_LINKS = 13000,
  QGS_CMD_FIRST_LINK_GROUP = 13001,
  QGS_MENU_CUSTOM_LINKS = 13100,
  // "More..." of the Links menu's own list and of its custom-file list.
  QGS_CMD_LINKS_MORE = 13200,
  QGS_CMD_CUSTOM_LINKS_MORE = 13300,

  // Options.
  QGS_MENU_OPTIONS = 14000,
  QGS_MENU_FOCUS = 14100,
  QGS_CMD_FOCUS_SAME_COLOR = 14101,
  QGS_CMD_FOCUS_SAME_LINKS = 14102,
  QGS_MENU_FILTERS = 14200,
  QGS_CMD_FILTER_UPDATE = 14201,
  QGS_CMD_FILTER_AUTOMATIC = 14202,
  QGS_CMD_FILTER_EMPTY_LINES = 14203,
  QGS_CMD_FILTER_EMPTY_COLUMN = 14204,
  QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS = 14205,
  QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS = 14206,
  QGS_CMD_FILTER_DOWN_TIMES = 14207,
  QGS_MENU_ZOOM = 14300,
  QGS_CMD_ZOOM_IN = 14301,
  QGS_CMD_ZOOM_OUT = 14302,
  QGS_CMD_ZOOM_MINIMUM = 14303,
  QGS_CMD_ZOOM_MAXIMUM = 14304,
  QGS_MENU_GRID = 14400,
  QGS_CMD_GRID_DAYS = 14401,
  QGS_CMD_GRID_HOURS = 14402,
  QGS_CMD_GRID_LABELS = 14403,
  QGS_CMD_GRID_ROWS = 14404,
  // The Show Information submenu, and the control (and key) that shows or
  // hides the information panel; the panel's modes are 1 to 4 after it (3
  // and 4 without an item).
  QGS_CMD_SHOW_INFORMATION = 14500,
  QGS_CMD_INFO_CURRENT_OBJECT = 14501,
  QGS_CMD_INFO_LOAD_WARNINGS = 14502,
  QGS_CMD_INFO_CHART_METRICS = 14503,
  QGS_CMD_INFO_SCHEDULE_METRICS = 14504,

  // Settings (also the settings file's Settings section).
  QGS_MENU_SETTINGS = 15000,
  QGS_MENU_CALENDAR = 15100,
  QGS_CMD_CALENDAR_MONTH = 15101,
  QGS_CMD_CALENDAR_WEEKEND = 15102,
  QGS_MENU_BORDERS = 15200,
  QGS_CMD_BORDER_NONE = 15201,
  QGS_CMD_BORDER_STANDARD = 15202,
  QGS_CMD_BORDER_DIP = 15203,
  QGS_CMD_BORDER_BUMP = 15204,
  QGS_CMD_BORDER_3D = 15205,
  QGS_CMD_LIGHT_COLORS = 15206,
  QGS_CMD_DARK_COLORS = 15207,
  QGS_MENU_GRID_LINES = 15300,
  QGS_CMD_GRID_SOLID = 15301,
  QGS_CMD_GRID_DOT = 15302,
  QGS_CMD_GRID_DASH = 15303,
  QGS_MENU_COLOR_SCALE = 15500,
  QGS_CMD_SCALE_GREEN = 15501,
  QGS_CMD_SCALE_RED = 15502,
  QGS_MENU_LINK_WIDTH = 15600,
  QGS_CMD_LINKS_THIN = 15601,
  QGS_CMD_LINKS_STANDARD = 15602,
  QGS_CMD_LINKS_THICK = 15603,
  QGS_MENU_INFO_BOX = 15700,
  QGS_CMD_INFO_BOX_25 = 15701,
  QGS_CMD_INFO_BOX_50 = 15702,
  QGS_CMD_INFO_BOX_75 = 15703,
  QGS_CMD_INFO_BOX_CUSTOM = 15704,
  QGS_CMD_SUITE_SCREENS = 15710,
  QGS_CMD_SAVE_SETTINGS = 15800,

  // Language: language i of the application's list has the item
  // QGS_CMD_LANGUAGE_FIRST + i.
  QGS_MENU_LANGUAGE = 16000,
  QGS_CMD_LANGUAGE_FIRST = 16001,
  QGS_CMD_LANGUAGE_LAST = 16999,

  // Window: entry i of the window list has the item QGS_CMD_WINDOW_FIRST + i.
  QGS_MENU_WINDOW = 17000,
  QGS_CMD_WINDOW_GRID = 17010,
  QGS_CMD_WINDOW_STACKED = 17011,
  QGS_CMD_WINDOW_SIDE_BY_SIDE = 17012,
  QGS_CMD_WINDOW_FIRST = 17013,

  // Help.
  QGS_MENU_HELP = 18000,
  QGS_CMD_HELP_TOPICS = 18010,
  QGS_CMD_HELP_INDEX = 18020,
  QGS_CMD_ABOUT = 18030,
};

// The Views menu's item of view v (from 3), and the view of such an item.
constexpr long QGSViewCommand(int prmView) { return QGS_CMD_FIRST_VIEW + (prmView - 3); }
constexpr int QGSCommandView(long prmCommand) {
  return static_cast<int>(prmCommand - QGS_CMD_FIRST_VIEW) + 3;
}
