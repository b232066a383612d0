/*
 * Opens faces by fontconfig matching and keeps them under handles, together with the fallback
 * faces opened for characters the primary lacks. A handle is resolved by face(), which turns 0 or
 * an unknown handle into a default face opened on first use. Measuring and drawing then split the
 * text into runs of one font with the same test, so the width that extent reports is the distance
 * that draw advances. The store closes what it opened, in destroy or at its own end.
 */
#include "platform/x11/fonts.h"

#include <fontconfig/fontconfig.h>

#include "platform/x11/code_points.h"

namespace orvela::platform::x11 {
namespace {

// The face a fresh device context holds: the desktop's sans-serif face at the
// default size and normal weight.
FontRequest DefaultRequest() {
  FontRequest request;
  request.family = "sans-serif";
  request.pixelSize = kDefaultPixelSize;
  request.fcWeight = FontconfigWeight(400);
  return request;
}

}  // namespace

XftFont* OpenMatchedFont(Display* display, int screen, const FontRequest& request,
                         char32_t needed) {
  FcPattern* pattern = FcPatternCreate();
  if (!request.family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.pixelSize);
  FcPatternAddDouble(pattern, FC_WEIGHT, request.fcWeight);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The character set steers the match but does not bind it: fontconfig returns its nearest face
  // even if that one lacks the character, so fontFor checks the result again.
  if (needed != 0) {
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, needed);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
  }
  // Configuration rules and display defaults have to be in the pattern before FcFontMatch, which
  // matches against the completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  XftDefaultSubstitute(display, screen, pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  // The match is a pattern of its own, so the query can be released whether or not one was found.
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  XftFont* font = XftFontOpenPattern(display, match);  // takes the pattern on success
  if (!font) FcPatternDestroy(match);
  return font;
}

FontStore::FontStore(Display* display, int screen) : display_(display), screen_(screen) {}

FontStore::~FontStore() {
  for (auto& [handle, face] : faces_) close(*face);
}

void FontStore::close(Face& face) {
  for (XftFont* f : face.fallbacks) XftFontClose(display_, f);
  face.fallbacks.clear();
  // These entries point at the fonts being closed and own nothing, so they go too.
  face.chosen.clear();
  if (face.primary) XftFontClose(display_, face.primary);
  face.primary = nullptr;
}

FontHandle FontStore::create(const FontSpec& wanted) {
  auto face = std::make_unique<Face>();
  face->request = MakeFontRequest(wanted);
  face->primary = OpenMatchedFont(display_, screen_, face->request);
  if (!face->primary) return 0;
  // Counting starts at 1, which leaves 0 free to mean both failure here and the default face in
  // lookups.
  const FontHandle handle = next_++;
  faces_.emplace(handle, std::move(face));
  return handle;
}

void FontStore::destroy(FontHandle font) {
  auto it = faces_.find(font);
  // Handle 0 is refused, so the default face stays open until the store itself ends.
  if (font == 0 || it == faces_.end()) return;
  close(*it->second);
  faces_.erase(it);
}

FontStore::Face* FontStore::face(FontHandle font) {
  auto it = faces_.find(font);
  if (it != faces_.end()) return it->second.get();
  it = faces_.find(0);
  if (it != faces_.end()) return it->second.get();
  // The default face is stored under 0 only if it opens; after a failure the map stays unchanged
  // and the next call tries again.
  auto fallback = std::make_unique<Face>();
  fallback->request = DefaultRequest();
  fallback->primary = OpenMatchedFont(display_, screen_, fallback->request);
  if (!fallback->primary) return nullptr;
  return faces_.emplace(0, std::move(fallback)).first->second.get();
}

XftFont* FontStore::fontFor(Face& face, char32_t c) {
  // Control characters go straight to the primary, which saves a fallback search for characters
  // that have no glyph.
  if (c < 0x20 || XftCharExists(display_, face.primary, c)) return face.primary;
  auto known = face.chosen.find(c);
  if (known != face.chosen.end()) return known->second;
  XftFont* found = nullptr;
  for (XftFont* f : face.fallbacks) {
    if (XftCharExists(display_, f, c)) {
      found = f;
      break;
    }
  }
  if (!found) {
    // The original request is used again with the missing character added, so the fallback is
    // sought at the same size, weight and slant.
    XftFont* opened = OpenMatchedFont(display_, screen_, face.request, c);
    if (opened && XftCharExists(display_, opened, c)) {
      face.fallbacks.push_back(opened);
      found = opened;
    } else if (opened) {
      XftFontClose(display_, opened);
    }
  }
  // No face has it: the primary draws its missing-glyph box.
  if (!found) found = face.primary;
  // A failed search is remembered as well, so an unavailable character costs one fontconfig match
  // per face and not one per drawing.
  face.chosen.emplace(c, found);
  return found;
}

int FontStore::advance(XftFont* font, const std::u32string& text, std::size_t from,
                       std::size_t to) {
  XGlyphInfo info{};
  XftTextExtents32(display_, font, reinterpret_cast<const FcChar32*>(text.data() + from),
                   static_cast<int>(to - from), &info);
  // This is the pen's advance, not the width of the inked area, so consecutive runs join up and
  // trailing spaces count.
  return info.xOff;
}

TextMetrics FontStore::metrics(FontHandle font) {
  Face* f = face(font);
  if (!f) return {};
  FaceMeasures m;
  m.ascent = f->primary->ascent;
  m.descent = f->primary->descent;
  m.lineHeight = f->primary->height;
  m.pixelSize = static_cast<int>(f->request.pixelSize + 0.5);
  m.averageAdvance = advance(f->primary, U"x", 0, 1);
  m.maxAdvance = f->primary->max_advance_width;
  return MetricsFromMeasures(m);
}

Size FontStore::extent(FontHandle font, std::u16string_view text) {
  Face* f = face(font);
  if (!f) return {};
  const std::u32string cps = CodePointsFromUtf16(text);
  int width = 0;
  std::size_t start = 0;
  // The index runs one past the end to flush the last run, and the size test comes first so that
  // cps[i] is not read there. With three characters of which the last needs a fallback, the runs
  // are [0, 2) and [2, 3). Empty text skips the loop and gives width 0 with the full height.
  for (std::size_t i = 1; i <= cps.size(); ++i) {
    if (i == cps.size() || fontFor(*f, cps[i]) != fontFor(*f, cps[start])) {
      width += advance(fontFor(*f, cps[start]), cps, start, i);
      start = i;
    }
  }
  return {width, f->primary->ascent + f->primary->descent};
}

void FontStore::draw(XftDraw* draw, const XftColor& color, FontHandle font, int x, int y,
                     std::u16string_view text) {
  Face* f = face(font);
  if (!f) return;
  const std::u32string cps = CodePointsFromUtf16(text);
  // Xft positions glyphs by their baseline. The primary's ascent serves fallback runs too, which
  // keeps mixed fonts on one line.
  const int baseline = y + f->primary->ascent;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= cps.size(); ++i) {
    if (i == cps.size() || fontFor(*f, cps[i]) != fontFor(*f, cps[start])) {
      XftFont* segmentFont = fontFor(*f, cps[start]);
      XftDrawString32(draw, &color, segmentFont, x, baseline,
                      reinterpret_cast<const FcChar32*>(cps.data() + start),
                      static_cast<int>(i - start));
      x += advance(segmentFont, cps, start, i);
      start = i;
    }
  }
}

std::string FontStore::matchedFamily(FontHandle font) {
  Face* f = face(font);
  FcChar8* family = nullptr;
  if (!f || FcPatternGetString(f->primary->pattern, FC_FAMILY, 0, &family) != FcResultMatch)
    return {};
  // The string belongs to the font's pattern; the returned std::string is a copy that outlives the
  // font.
  return reinterpret_cast<const char*>(family);
}

}  // namespace orvela::platform::x11
