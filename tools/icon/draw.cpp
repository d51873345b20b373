// A coffee cup on a saucer, steaming, on a blue rounded square.
//
// Every shape is a signed distance field in pixels (negative inside). A pixel
// is covered by clamp(0.5 - d) of a shape whose edge lies d from its centre:
// the exact area for an edge along a pixel row or column, a few percent off
// for slanted ones, and smooth enough that Windows can blend the alpha edges
// against any desktop or taskbar colour.
#include "icon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace icon {
namespace {

struct Vec {
  double x, y;
};

struct Colour {
  double r, g, b;
};

struct Pixel {
  Colour c{0, 0, 0};
  double a = 0;
};

double len(double x, double y) { return std::hypot(x, y); }

// Box centred on c; corners above the centre use rTop, below it rBottom.
double roundBox(Vec p, Vec c, Vec half, double rTop, double rBottom) {
  const double r = p.y < c.y ? rTop : rBottom;
  const double qx = std::abs(p.x - c.x) - half.x + r;
  const double qy = std::abs(p.y - c.y) - half.y + r;
  return std::min(std::max(qx, qy), 0.0) + len(std::max(qx, 0.0), std::max(qy, 0.0)) - r;
}

// First-order ellipse distance; exact on the axes, within a fraction of a
// pixel elsewhere for the flat ellipses drawn here.
double ellipse(Vec p, Vec c, Vec r) {
  const double dx = p.x - c.x, dy = p.y - c.y;
  const double k0 = len(dx / r.x, dy / r.y);
  const double k1 = len(dx / (r.x * r.x), dy / (r.y * r.y));
  return k1 == 0 ? -std::min(r.x, r.y) : k0 * (k0 - 1) / k1;
}

double ring(Vec p, Vec c, double radius, double halfWidth) {
  return std::abs(len(p.x - c.x, p.y - c.y) - radius) - halfWidth;
}

double segment(Vec p, Vec a, Vec b) {
  const double bx = b.x - a.x, by = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / (bx * bx + by * by), 0.0, 1.0);
  return len(p.x - a.x - t * bx, p.y - a.y - t * by);
}

// One period of a sine wave from top to bottom, as a round-capped stroke.
double steam(Vec p, double x0, double top, double bottom, double amplitude, double halfWidth) {
  constexpr int steps = 32;
  double best = 1e9;
  Vec prev{x0, top};
  for (int i = 1; i <= steps; ++i) {
    const double t = double(i) / steps;
    const Vec next{x0 + amplitude * std::sin(2 * std::numbers::pi * t), top + t * (bottom - top)};
    best = std::min(best, segment(p, prev, next));
    prev = next;
  }
  return best - halfWidth;
}

double coverage(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

// Porter-Duff "over" in straight alpha.
void over(Pixel& dst, Colour c, double a) {
  const double outA = a + dst.a * (1 - a);
  if (outA <= 0) return;
  const double keep = dst.a * (1 - a);
  dst.c = {(c.r * a + dst.c.r * keep) / outA, (c.g * a + dst.c.g * keep) / outA,
           (c.b * a + dst.c.b * keep) / outA};
  dst.a = outA;
}

Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour rgb(int hex) {
  return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0};
}

std::uint8_t byte(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

Pixel shade(Vec p) {
  const Colour skyTop = rgb(0x3b8fd4), skyBottom = rgb(0x174a78);
  const Colour cream = rgb(0xfbf7f1), saucerTone = rgb(0xe4dacb), coffee = rgb(0x6b3f24);
  const Colour white = rgb(0xffffff);

  Pixel px;
  over(px, mix(skyTop, skyBottom, std::clamp((p.y - 12) / 232, 0.0, 1.0)),
       coverage(roundBox(p, {128, 128}, {116, 116}, 44, 44)));
  over(px, saucerTone, coverage(ellipse(p, {122, 200}, {86, 15})));
  over(px, cream, coverage(ring(p, {178, 138}, 24, 9)));
  const double cup = std::min(roundBox(p, {116, 150}, {58, 44}, 8, 40), ellipse(p, {116, 106}, {58, 11}));
  over(px, cream, coverage(cup));
  over(px, coffee, coverage(ellipse(p, {116, 107}, {50, 7})));
  for (double x0 : {90.0, 116.0, 142.0})
    over(px, white, 0.85 * coverage(steam(p, x0, 34, 86, 6, 5.5)));
  return px;
}

}  // namespace

Pixels draw() {
  Pixels out(size * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Pixel px = shade({x + 0.5, y + 0.5});
      std::uint8_t* o = &out[(y * size + x) * 4];
      o[0] = byte(px.c.b);
      o[1] = byte(px.c.g);
      o[2] = byte(px.c.r);
      o[3] = byte(px.a);
    }
  return out;
}

}  // namespace icon
