/*
 * Converts angles between text and radians. zcdbAngToF parses text and zcdbAngToS formats radians
 * in units 0 to 4: decimal degrees, degrees with minutes and seconds, grads, radians and
 * surveyor's bearing. A unit of -1 takes the working database's angle units. Parsing trims spaces
 * and tabs, then reads one plain number with an optional unit letter or minutes and seconds, or
 * reads a bearing. The buffer form formats first and copies only when the whole text and its
 * terminator fit.
 */
#include "host/geometry/angles.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "host/database/dbmain.h"
#include "host/geometry/ge.h"

namespace {
using kvx::host::kPi;

int CurrentUnits() {
  // With no working database the units are 0.
  ZcDbDatabase* db = zcdbHostApplicationServices()->workingDatabase();
  return db ? db->aunits() : 0;
}

// A plain decimal number at `p` (sign, digits, point, exponent); no "inf",
// "nan" or hexadecimal forms.
bool ReadNumber(const char*& p, double& value) {
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  // A digit must follow the sign, or a point and then a digit, so '.5' reads but '.', 'e5' and
  // 'inf' never reach the conversion.
  if (!(std::isdigit(static_cast<unsigned char>(*q)) ||
        (*q == '.' && std::isdigit(static_cast<unsigned char>(q[1])))))
    return false;
  char* end = nullptr;
  value = kvx::StrToDouble(p, &end);
  if (end == p || !std::isfinite(value)) return false;
  // Any 'x' among the characters consumed rejects the number, as in '0x1A'.
  for (const char* c = p; c < end; ++c)
    if (*c == 'x' || *c == 'X') return false;  // no hexadecimal numbers
  // p moves only on success, so the caller sees where the number ended.
  p = end;
  return true;
}

// Degrees, minutes and seconds after the degrees: [<min>'[<sec>"]].
bool ReadMinutesSeconds(const char*& p, double& degrees) {
  // The sign of the degrees carries to the minutes and seconds, and signbit sees it even on -0:
  // -0d30' reads as -0.5 degrees.
  bool negative = std::signbit(degrees);
  double minutes = 0.0, seconds = 0.0;
  if (*p != '\0') {
    if (!ReadNumber(p, minutes) || minutes < 0.0) return false;
    if (*p == '\'') {
      ++p;
      if (*p != '\0') {
        if (!ReadNumber(p, seconds) || seconds < 0.0 || *p != '"') return false;
        ++p;
      }
    } else if (*p == '"') {
      // A number followed only by a double quote is seconds with no minutes, so 10d15" is 10 plus
      // 15/3600 degrees.
      seconds = minutes;
      minutes = 0.0;
      ++p;
    } else {
      return false;
    }
  }
  // Example: 10d30'36" adds 30/60 + 36/3600 = 0.51, giving 10.51 degrees.
  double extra = minutes / 60.0 + seconds / 3600.0;
  degrees += negative ? -extra : extra;
  return true;
}

// An angle in degrees, radians or grads, by its unit letter or the default unit.
bool ReadAngle(const char* p, int unit, double& radians) {
  double v = 0.0;
  if (!ReadNumber(p, v)) return false;
  if (*p == '\0') {
    // With no letter, the unit picks the scale: 2 is grads, 3 is radians and all others are
    // degrees, so units 1 and 4 read a plain number as decimal degrees.
    radians = unit == 2 ? v * kPi / 200.0 : (unit == 3 ? v : v * (kPi / 180.0));
    return true;
  }
  // A 'd', or the two bytes compared here, starts degrees that may be followed by minutes and
  // seconds, and these must end the text.
  if (*p == 'd' || *p == 'D' || std::strncmp(p, "\xC2\xB0", 2) == 0) {
    p += (*p == 'd' || *p == 'D') ? 1 : 2;
    if (!ReadMinutesSeconds(p, v) || *p != '\0') return false;
    radians = v * (kPi / 180.0);
    return true;
  }
  // The grads and radians letters must come last, so '10gx' fails.
  if ((*p == 'g' || *p == 'G') && p[1] == '\0') {
    radians = v * kPi / 200.0;
    return true;
  }
  if ((*p == 'r' || *p == 'R') && p[1] == '\0') {
    radians = v;
    return true;
  }
  return false;
}

// Surveyor's bearing: N|S <angle> E|W, or one of N, S, E, W.
bool ReadBearing(const std::string& s, double& radians) {
  char first = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  // A lone axis letter gives its index in ENWS times a quarter turn: E is 0, N is pi/2, W is pi
  // and S is 3pi/2.
  if (s.size() == 1) {
    const char* axes = "ENWS";
    const char* at = std::strchr(axes, first);
    if (at == nullptr) return false;
    radians = (at - axes) * kPi / 2.0;
    return true;
  }
  char last = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
  if ((first != 'N' && first != 'S') || (last != 'E' && last != 'W')) return false;
  double theta = 0.0;
  // The text between the letters is read as degrees (unit 0) and may not be negative.
  if (!ReadAngle(s.substr(1, s.size() - 2).c_str(), 0, theta) || theta < 0.0) return false;
  double base = first == 'N' ? kPi / 2.0 : 3.0 * kPi / 2.0;
  bool towardsEast = last == 'E';
  // N...E turns from north toward east, and N...W and S...E turn away from it. N30dE gives 90-30 =
  // 60 degrees, S30dE gives 270+30 = 300, and S30dW gives 240.
  radians = (first == 'N') == towardsEast ? base - theta : base + theta;
  return true;
}

std::string Dms(double degrees, int precision) {
  bool negative = degrees < 0.0;
  double total = std::fabs(degrees);
  std::string text;
  // Precision 0 or less gives whole degrees; 1 or 2 adds minutes; 3 and up adds seconds with
  // precision-4 decimals, so 3 and 4 give whole seconds.
  if (precision <= 0) {
    text = kvx::Format("%.0fd", std::round(total));
  } else if (precision <= 2) {
    // Rounding the whole angle to minutes before splitting it lets the minutes carry: 10.9917
    // degrees rounds to 660 minutes and prints 11d0', not 10d60'.
    double minutes = std::round(total * 60.0);
    text = kvx::Format("%.0fd%.0f'", std::floor(minutes / 60.0), std::fmod(minutes, 60.0));
  } else {
    int decimals = precision > 4 ? precision - 4 : 0;
    double scale = std::pow(10.0, decimals);
    double seconds = std::round(total * 3600.0 * scale) / scale;
    // The small bias keeps a quotient that floating error left just under a whole number from
    // flooring one too low.
    double d = std::floor(seconds / 3600.0 + 1e-12);
    double rest = seconds - d * 3600.0;
    double m = std::floor(rest / 60.0 + 1e-12);
    text = kvx::Format("%.0fd%.0f'%.*f\"", d, m, decimals, std::fabs(rest - m * 60.0));
  }
  // The magnitude is formatted alone and the sign goes before the whole text.
  return negative ? "-" + text : text;
}
}  // namespace

int zcdbAngToF(const char* text, int unit, double* value) {
  if (text == nullptr || value == nullptr) return RTERROR;
  // -1 takes the working database's units, and after that only 0 to 4 are accepted.
  if (unit == -1) unit = CurrentUnits();
  if (unit < 0 || unit > 4) return RTERROR;
  std::string s(text);
  size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
  // Empty text, or text of only spaces and tabs, is an error.
  if (first == std::string::npos) return RTERROR;
  s = s.substr(first, last - first + 1);
  double radians = 0.0;
  // A bearing is read only for unit 4 text that begins with a letter; other unit 4 text reads as
  // degrees.
  bool ok = (unit == 4 && std::isalpha(static_cast<unsigned char>(s[0]))) ? ReadBearing(s, radians)
                                                                          : ReadAngle(s.c_str(), unit, radians);
  if (!ok || !std::isfinite(radians)) return RTERROR;
  *value = radians;
  return RTNORM;
}

int zcdbAngToS(double value, int unit, int precision, ZcString& text) {
  ZcDbDatabase* db = zcdbHostApplicationServices()->workingDatabase();
  if (unit == -1) unit = CurrentUnits();
  // A negative precision takes the database's, or 0 with no database, and anything above 8 is cut
  // to 8.
  if (precision < 0) precision = db ? db->auprec() : 0;
  if (precision > 8) precision = 8;
  if (unit < 0 || unit > 4 || !std::isfinite(value)) return RTERROR;
  double degrees = value * 180.0 / kPi;
  switch (unit) {
    case 0: text = kvx::Format("%.*f", precision, degrees); break;
    case 1: text = Dms(degrees, precision); break;
    case 2: text = kvx::Format("%.*fg", precision, value * 200.0 / kPi); break;
    case 3: text = kvx::Format("%.*fr", precision, value); break;
    default: {
      double a = kvx::host::NormalizeAngle(value) * 180.0 / kPi;
      // Within 1e-12 degree of an axis, the bearing is a single letter that ReadBearing reads
      // back.
      if (std::fabs(a - 90.0) < 1e-12) { text = "N"; break; }
      if (std::fabs(a - 270.0) < 1e-12) { text = "S"; break; }
      if (a < 1e-12) { text = "E"; break; }
      if (std::fabs(a - 180.0) < 1e-12) { text = "W"; break; }
      // Below 180 degrees the bearing names north, otherwise south, then the turn toward east or
      // west. At precision 2, 30 degrees gives N60d0'E, which ReadBearing reads back as 30.
      if (a < 90.0) text = "N" + Dms(90.0 - a, precision) + "E";
      else if (a < 180.0) text = "N" + Dms(a - 90.0, precision) + "W";
      else if (a < 270.0) text = "S" + Dms(270.0 - a, precision) + "W";
      else text = "S" + Dms(a - 270.0, precision) + "E";
      break;
    }
  }
  return RTNORM;
}

int zcdbAngToS(double value, int unit, int precision, char* buffer, size_t bufferSize) {
  ZcString text;
  int rc = zcdbAngToS(value, unit, precision, text);
  if (rc != RTNORM) return rc;
  // A null buffer, or one too small for the text and its terminator, is an error and the buffer is
  // left untouched.
  if (buffer == nullptr || static_cast<size_t>(text.GetLength()) + 1 > bufferSize) return RTERROR;
  std::memcpy(buffer, text.GetString(), text.GetLength() + 1);
  return RTNORM;
}
