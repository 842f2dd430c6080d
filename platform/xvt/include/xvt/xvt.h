// Toolkit layer: the drawing device, pens, brushes, draw modes, fonts and the
// small services (beep, busy cursor, system metrics, timers) the viewer draws
// and reacts with. Every drawing call goes to a Device; the back ends are a
// raster image (screen and pixel tests), a recording (a log of calls) and the
// printer (see xvt/qtdevice.h, xvt/recorder.h, xvt/print.h).
//
// Coordinates are integer pixels of the device, x to the right, y down.
// Rectangles (Rct) exclude their right and bottom edges. Lines leave out their
// end pixel. Colours are 0xRRGGBB in the low 24 bits; a tag in the top byte is
// ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace xvt {

using Color = uint32_t;
inline constexpr uint32_t rgbOf(Color c) { return c & 0xFFFFFFu; }

struct Pnt {
  int x = 0, y = 0;
  friend bool operator==(const Pnt&, const Pnt&) = default;
};

// Left and top included, right and bottom excluded.
struct Rct {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(Pnt p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rct intersected(const Rct& o) const;
  friend bool operator==(const Rct&, const Rct&) = default;
};

// Line styles of a pen.
enum LineStyle { LS_SOLID = 0, LS_DOTTED = 1, LS_DASHED = 2 };
// Pen patterns 0 and 2 both draw plain lines.
struct Pen {
  int width = 1;
  int pattern = 0;
  int style = LS_SOLID;  // any value but 0 and 2 draws dotted
  Color color = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Brush patterns: 8 is a cross hatch, every other value a plain fill.
enum { PAT_PLAIN = 0, PAT_HATCH = 8 };
struct Brush {
  int pattern = PAT_PLAIN;
  Color color = 0xFFFFFF;
  friend bool operator==(const Brush&, const Brush&) = default;
};

// Draw modes. 0 copies; 2 and 6 invert: drawing the same figure twice
// restores the picture exactly (raster devices only; the printer copies).
enum DrawMode { M_COPY = 0, M_XOR = 2, M_NOT_XOR = 6 };

struct DrawTools {
  Pen pen;
  Brush brush;
  int mode = M_COPY;
  Color fore = 0;
  Color back = 0xFFFFFF;
  bool opaqueText = false;
  friend bool operator==(const DrawTools&, const DrawTools&) = default;
};

// Font styles: bit 0 bold.
enum { FS_PLAIN = 0, FS_BOLD = 1 };
struct FontDesc {
  std::string family = "DejaVu Sans";
  int style = FS_PLAIN;
  int size = 10;  // points
  // 0: `size` points at the device's resolution. Above 0: the font as the
  // 96-dpi screen shows `size` points, grown by this factor, on any device
  // (a printed page shows the screen's texts at the page's scale).
  double screenScale = 0.0;
  friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

struct FontMetrics {
  int leading = 0, ascent = 0, descent = 0;
};

// Fixed metrics for layout tests: ascent size*6/5, descent size*3/10,
// leading 0, each character size*7/10 pixels wide (rounded down); a font
// with a screen scale grows these by it (the results rounded down).
void setFixedFontMetrics(bool on);
bool fixedFontMetrics();
FontMetrics fontMetrics(const FontDesc& font);       // screen metrics (96 dpi)
int textWidth(const FontDesc& font, std::string_view utf8);

// A drawing device. The base keeps the drawing state (pen, brush, draw
// mode, colours, pen position, font, clip); back ends draw the figures.
class Device {
 public:
  virtual ~Device();

  void setPen(const Pen& p) { tools_.pen = p; }
  void setBrush(const Brush& b) { tools_.brush = b; }
  void setDrawMode(int mode) { tools_.mode = mode; }
  int drawMode() const { return tools_.mode; }
  const DrawTools& tools() const { return tools_; }
  void setTools(const DrawTools& t) { tools_ = t; }

  void moveTo(Pnt p) { pos_ = p; }
  Pnt position() const { return pos_; }
  // Draws from the pen position to p, leaving out p itself, with arrowheads
  // at the begin and/or end; the pen position becomes p.
  void lineTo(Pnt p, bool arrowBegin = false, bool arrowEnd = false);
  // Outline in the pen (inside the rectangle), fill in the brush.
  void drawRect(const Rct& r);
  // Text with its baseline at y, left edge at x, in the fore colour;
  // transparent unless the tools say opaque.
  void drawText(int x, int y, std::string_view utf8);
  // Plain fills, each of one colour over its whole rectangle, in order, in
  // the current draw mode. Leaves pen and brush in the last fill's colour.
  struct Fill {
    Rct rect;
    Color color = 0;
  };
  void fillRects(const Fill* fills, size_t count);
  // Moves the pixels of an area by (dx, dy) inside it; what would leave the
  // area is dropped and the uncovered part keeps its pixels. False, and
  // nothing moved, when the back end cannot move what it has drawn.
  virtual bool moveArea(const Rct& area, int dx, int dy);

  void setFont(const FontDesc& f) { font_ = f; }
  const FontDesc& font() const { return font_; }
  virtual FontMetrics metrics() const;
  virtual int textWidth(std::string_view utf8) const;

  // Clip rectangle; the client rectangle when none was set.
  void setClip(const Rct& r);
  void clearClip();
  Rct clip() const { return hasClip_ ? clip_ : clientRect(); }
  bool hasClip() const { return hasClip_; }

  virtual Rct clientRect() const = 0;
  // Marks a rectangle for a later redraw / redraws what is marked at once.
  virtual void invalidate(const Rct& r);
  virtual void updateNow();
  // Whether the inverting modes are honoured.
  virtual bool invertingModes() const { return true; }

 protected:
  virtual void doLine(Pnt from, Pnt to, bool arrowBegin, bool arrowEnd) = 0;
  virtual void doRect(const Rct& r) = 0;
  virtual void doText(int x, int y, std::string_view utf8) = 0;
  // By default each fill is a rectangle drawn with pen and brush in its
  // colour.
  virtual void doFillRects(const Fill* fills, size_t count);
  virtual void clipChanged() {}

  DrawTools tools_;
  FontDesc font_;
  Pnt pos_;
  Rct clip_;
  bool hasClip_ = false;
};

// Arrowheads: a filled triangle 8 pixels long and 8 wide whose tip is the
// line's end point. Returns the three corners for a line from `from` to `tip`.
void arrowHead(Pnt from, Pnt tip, Pnt out[3]);

// The system beep. Tests install a hook to count beeps; nullptr restores the
// default (the platform's beep). Returns the previous hook.
using BeepHook = std::function<void()>;
BeepHook setBeepHook(BeepHook hook);
void beep();

// Busy cursor while an object lives (nests); showBusyCursorUntilIdle keeps it
// until the event loop is idle again.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};
void showBusyCursorUntilIdle();
int busyCursorDepth();

// Width of a vertical and height of a horizontal scroll bar. Read from the
// style once an application exists; setScrollBarExtent(n > 0) fixes it (tests),
// 0 returns to the style's value.
int scrollBarWidth();
int scrollBarHeight();
void setScrollBarExtent(int pixels);

// Palettes: the stock palette (type 1) or a 256-colour cube (type 4). The
// surfaces hold 24-bit colour, so a palette changes no colour; windows keep
// the one attached to them until it is destroyed.
struct Palette {
  int type = 1;
};
Palette* paletteCreate(int type);  // nullptr for an unknown type
void paletteDestroy(Palette* palette);

// The language of Qt's own texts (the standard buttons of boxes, the print
// and file dialogs): a locale name such as "fr_FR" or "fr_FR.UTF-8". Qt's
// translations for it are installed in the application now, or when it is
// made; English, an empty name or a language Qt has no translation of
// leaves Qt's own English texts.
void setInterfaceLanguage(const std::string& locale);
// The locale name of the translations in force ("" for none).
std::string interfaceTranslation();

// Timers on the event loop; the callback gets the timer id. Ids are > 0.
long timerCreate(int milliseconds, std::function<void(long)> callback);
void timerDestroy(long id);
void timerDestroyAll();

}  // namespace xvt
