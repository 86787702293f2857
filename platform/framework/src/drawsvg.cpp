// A draw log replayed as an SVG picture, so that what a control drew can be
// looked at: the scripted driver writes one for each picture control when a
// script says "dlg show".
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "framework/cstring.h"
#include "framework/gdi.h"
#include "framework/quoting.h"

namespace kvx {
namespace {

struct Stroke {
  bool none = false;
  int width = 1;
  std::string color = "#000000";
  std::string dash;
};

struct Replay {
  int mapMode = MM_TEXT;
  double wex = 1, wey = 1, vex = 1, vey = 1;
  double wox = 0, woy = 0, vox = 0, voy = 0;
  Stroke pen;
  std::string fill = "#ffffff";  // "none" for a hollow brush
  std::string textColor = "#000000";
  unsigned textAlign = TA_LEFT | TA_TOP;
  int fontHeight = 16;  // logical units, as the device context's font metrics take it
  double curX = 0, curY = 0;
  std::ostringstream out;

  bool Mapped() const { return mapMode != MM_TEXT && wex != 0 && wey != 0; }
  // Pixels per logical unit along x and y. The isotropic mode keeps the two
  // equal: the smaller of the two ratios, each with its own sign, as the
  // device context shrinks the viewport extent that would stretch the picture.
  double ScaleX() const {
    if (!Mapped()) return 1;
    if (mapMode != MM_ISOTROPIC) return vex / wex;
    return std::copysign(std::min(std::fabs(vex / wex), std::fabs(vey / wey)), vex / wex);
  }
  double ScaleY() const {
    if (!Mapped()) return 1;
    if (mapMode != MM_ISOTROPIC) return vey / wey;
    return std::copysign(std::min(std::fabs(vex / wex), std::fabs(vey / wey)), vey / wey);
  }
  double X(double x) const { return (x - wox) * ScaleX() + vox; }
  double Y(double y) const { return (y - woy) * ScaleY() + voy; }
  std::string StrokeAttributes() const {
    if (pen.none) return " stroke=\"none\"";
    std::string s = " stroke=\"" + pen.color + "\" stroke-width=\"" + std::to_string(std::max(1, pen.width)) + "\"";
    if (!pen.dash.empty()) s += " stroke-dasharray=\"" + pen.dash + "\"";
    return s;
  }
};

std::string Num(double v) { return Format("%.1f", v); }

std::string Escape(const std::string& text) { return XmlText(text); }

// The quoted text at the end of a log line.
std::string QuotedTail(const std::string& line) {
  size_t first = line.find('"');
  size_t last = line.rfind('"');
  return first == std::string::npos || last <= first ? std::string() : line.substr(first + 1, last - first - 1);
}

void Rect(Replay& r, double l, double t, double rr, double b, const std::string& fill, bool stroke) {
  double x1 = r.X(l), y1 = r.Y(t), x2 = r.X(rr), y2 = r.Y(b);
  r.out << "<rect x=\"" << Num(std::min(x1, x2)) << "\" y=\"" << Num(std::min(y1, y2)) << "\" width=\""
        << Num(std::fabs(x2 - x1)) << "\" height=\"" << Num(std::fabs(y2 - y1)) << "\" fill=\"" << fill << "\""
        << (stroke ? r.StrokeAttributes() : std::string(" stroke=\"none\"")) << "/>\n";
}

std::string BrushFill(std::istringstream& words) {
  std::string kind;
  words >> kind;
  if (kind == "solid") {
    std::string color;
    words >> color;
    return color;
  }
  if (kind == "hollow") return "none";
  if (kind == "pattern") return "#d0d0d0";
  return "#ffffff";  // no brush selected: the default white one
}

// A text of the current font whose reference point is (x, y) in pixels, as
// the alignment flags place it: the cell's top, bottom or baseline, and its
// left, centre or right. The cell is the font's height, its descent 3/16 of
// it (the device context's metrics), scaled like the y axis; the font size
// is the part above the baseline (13 of the default font's 16 pixels).
void Text(Replay& r, double x, double y, unsigned align, const std::string& text) {
  const double scale = std::fabs(r.ScaleY());
  const double height = r.fontHeight * scale, descent = ((r.fontHeight * 3 + 8) / 16) * scale;
  double baseline = y + height - descent;  // TA_TOP
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = y;
  else if (align & TA_BOTTOM)
    baseline = y - descent;
  const char* anchor = (align & TA_CENTER) == TA_CENTER ? "middle" : (align & TA_RIGHT) ? "end" : "start";
  r.out << "<text x=\"" << Num(x) << "\" y=\"" << Num(baseline) << "\"";
  if (anchor[0] != 's') r.out << " text-anchor=\"" << anchor << "\"";
  r.out << " font-family=\"sans-serif\" font-size=\"" << Num(height - descent) << "\" fill=\"" << r.textColor << "\">"
        << Escape(text) << "</text>\n";
}

void ReplayLine(Replay& r, const std::string& line) {
  std::istringstream words(line);
  std::string op;
  words >> op;
  double a = 0, b = 0, c = 0, d = 0, e = 0;
  if (op == "SetMapMode") {
    words >> r.mapMode;
  } else if (op == "SetWindowExt") {
    words >> r.wex >> r.wey;
  } else if (op == "SetViewportExt") {
    words >> r.vex >> r.vey;
  } else if (op == "SetViewportOrg") {
    words >> r.vox >> r.voy;
  } else if (op == "SetWindowOrg") {
    words >> r.wox >> r.woy;
  } else if (op == "SelectPen") {
    std::string style, color;
    int width = 1;
    words >> style >> width >> color;
    r.pen.none = style == "null";
    r.pen.width = width;
    r.pen.color = color;
    r.pen.dash = style == "dash" ? "6,3" : style == "dot" ? "1,2" : style == "dashdot" ? "6,2,1,2" : "";
  } else if (op == "SelectBrush") {
    r.fill = BrushFill(words);
  } else if (op == "SetTextColor") {
    words >> r.textColor;
  } else if (op == "SetTextAlign") {
    words >> r.textAlign;
  } else if (op == "SelectFont") {
    // SelectFont "face" height width weight: the numbers follow the quoted face.
    std::istringstream numbers(line.substr(line.rfind('"') + 1));
    long height = 0;
    numbers >> height;
    r.fontHeight = height != 0 ? static_cast<int>(std::labs(height)) : 16;
  } else if (op == "MoveTo") {
    words >> r.curX >> r.curY;
  } else if (op == "LineTo") {
    words >> a >> b;
    r.out << "<line x1=\"" << Num(r.X(r.curX)) << "\" y1=\"" << Num(r.Y(r.curY)) << "\" x2=\"" << Num(r.X(a))
          << "\" y2=\"" << Num(r.Y(b)) << "\"" << r.StrokeAttributes() << "/>\n";
    r.curX = a;
    r.curY = b;
  } else if (op == "Polyline") {
    r.out << "<polyline points=\"";
    bool first = true;
    while (words >> a >> b) {
      r.out << (first ? "" : " ") << Num(r.X(a)) << "," << Num(r.Y(b));
      first = false;
    }
    r.out << "\" fill=\"none\"" << r.StrokeAttributes() << "/>\n";
  } else if (op == "Rectangle") {
    words >> a >> b >> c >> d;
    Rect(r, a, b, c, d, r.fill, true);
  } else if (op == "FillSolidRect") {
    std::string color;
    words >> a >> b >> c >> d >> color;
    Rect(r, a, b, c, d, color, false);
  } else if (op == "FillRect") {
    words >> a >> b >> c >> d;
    Rect(r, a, b, c, d, BrushFill(words), false);
  } else if (op == "Ellipse") {
    words >> a >> b >> c >> d;
    double x1 = r.X(a), y1 = r.Y(b), x2 = r.X(c), y2 = r.Y(d);
    r.out << "<ellipse cx=\"" << Num((x1 + x2) / 2) << "\" cy=\"" << Num((y1 + y2) / 2) << "\" rx=\""
          << Num(std::fabs(x2 - x1) / 2) << "\" ry=\"" << Num(std::fabs(y2 - y1) / 2) << "\" fill=\"" << r.fill
          << "\"" << r.StrokeAttributes() << "/>\n";
  } else if (op == "AngleArc") {
    // Angles in degrees, counter-clockwise as the screen shows them
    // (logical y = centre y - r sin a); drawn as a polyline of short chords.
    words >> a >> b >> c >> d >> e;
    const double pi = 3.141592653589793;
    const int steps = std::max(2, static_cast<int>(std::fabs(e) / 5) + 1);
    r.out << "<polyline points=\"";
    for (int i = 0; i <= steps; ++i) {
      const double angle = (d + e * i / steps) * pi / 180.0;
      r.curX = a + c * std::cos(angle);
      r.curY = b - c * std::sin(angle);
      r.out << (i ? " " : "") << Num(r.X(r.curX)) << "," << Num(r.Y(r.curY));
    }
    r.out << "\" fill=\"none\"" << r.StrokeAttributes() << "/>\n";
  } else if (op == "TextOut") {
    words >> a >> b;
    Text(r, r.X(a), r.Y(b), r.textAlign, QuotedTail(line));
  } else if (op == "DrawText") {
    words >> a >> b >> c >> d;
    Text(r, std::min(r.X(a), r.X(c)), std::min(r.Y(b), r.Y(d)), TA_LEFT | TA_TOP, QuotedTail(line));
  }
}

}  // namespace

std::string DrawLogToSvg(const std::vector<std::string>& log, int width, int height) {
  Replay r;
  r.out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
  for (const std::string& line : log) ReplayLine(r, line);
  r.out << "</svg>\n";
  return r.out.str();
}

}  // namespace kvx
