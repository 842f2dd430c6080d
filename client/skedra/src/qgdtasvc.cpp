// Default bodies of the services the chart data call (see qgdtasvc.h).
#include "qgdtasvc.h"

int32_t QGSGetColor(int32_t prmValue, int prmMode) {
  static const int32_t kFixed[12] = {0xFF0000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                     0xFFFF00, 0xFF8000, 0xFF00FF, 0x006060,
                                     0x8000FF, 0xC08040, 0x804000, 0x808000};
  switch (prmMode) {
    case -2:
      if (prmValue >= 1 && prmValue <= 12) return kFixed[prmValue - 1];
      HV_DEFAULT_ASSERT();
      return 0x07000000;
    case -1: return 0;
    case 1:
    case 2:
    case 3:
    case 10: {
      if (prmValue == 0) return 0x09A0A0A0;
      // 32-bit arithmetic that wraps, as the colours have always been.
      auto part = [prmValue](int32_t d) {
        int32_t q = prmValue / d % 32;
        int32_t r = prmValue % d;
        return static_cast<uint32_t>(q) + static_cast<uint32_t>(d) * static_cast<uint32_t>(r);
      };
      uint32_t a = part(300), b = part(200), c = part(100);
      return static_cast<int32_t>(1785u * a + 458745u * b + 7u * c);
    }
    default: HV_DEFAULT_ASSERT(); return 0x07000000;
  }
}
