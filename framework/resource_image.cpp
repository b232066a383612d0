// The binary resource image: serialisation and the validating parser. The
// layout is described in docs/RESOURCE_FORMAT.md. The parser trusts nothing in
// the file: every offset and count is checked with 64-bit arithmetic before it
// is used, every region must lie inside the image and no two regions overlap.
#include <algorithm>
#include <array>
#include <cstring>

#include "framework/resources.h"

namespace {

constexpr std::uint8_t kMagic[4] = {'O', 'R', 'V', 'R'};
constexpr std::uint16_t kVersion = 1;
// 4 bytes of magic, 2 of version, 2 of header size, 4 of image size, three directories of 8 and 4
// reserved bytes make 40.
constexpr std::uint32_t kHeaderSize = 40;
constexpr std::uint32_t kDirectoryEntrySize = 12;
constexpr std::uint32_t kMenuRecordSize = 16;
constexpr std::uint32_t kAccelRecordSize = 8;
// Bounds the recursion in ReadMenuItems. The menu bar's items are depth 0, so depth 16 is still
// read and 17 is refused.
constexpr int kMaxMenuDepth = 16;
constexpr WORD kKnownAccelFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

// ---- writing -------------------------------------------------------------

class ImageWriter {
 public:
  std::vector<std::uint8_t> bytes;

  std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes.size()); }
  // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
  void U16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  // Overwrites four bytes that must already exist; it never grows the image.
  void PatchU32(std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
};

// Texts are written after all tables; their offsets are patched in afterwards.
struct PendingText {
  std::uint32_t patchAt;  // where the offset field of the referring record is
  // Points into the module being written, which must not change until ToImage has written the
  // texts.
  const std::u16string* text;
};

// Counts popups and their items at every level, because a menu's directory entry stores the total
// number of records.
void CountMenuRecords(const std::vector<MenuItem>& items, std::uint32_t& n) {
  for (const MenuItem& item : items) {
    ++n;
    CountMenuRecords(item.children, n);
  }
}

// Writes each item directly before its children. A popup A holding B and C, followed by D, gives
// A, B, C, D, with child counts 2, 0, 0, 0. ReadMenuItems relies on this order.
void WriteMenuRecords(ImageWriter& w, const std::vector<MenuItem>& items,
                      std::vector<PendingText>& texts) {
  for (const MenuItem& item : items) {
    // A popup's id is written as 0 even if one is set, since the parser refuses a popup with an
    // id.
    w.U32(item.children.empty() ? item.id : 0);
    w.U32(static_cast<std::uint32_t>(item.children.size()));
    // The position must be taken before the placeholder is written, so that it names the offset
    // field itself.
    texts.push_back({w.Size(), &item.text});
    w.U32(0);
    w.U32(static_cast<std::uint32_t>(item.text.size() * 2));
    WriteMenuRecords(w, item.children, texts);
  }
}

// ---- reading -------------------------------------------------------------

class ImageReader {
 public:
  ImageReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  // No bounds check here: the caller must first have claimed the region or checked the size.
  std::uint16_t U16(std::uint64_t at) const {
    return static_cast<std::uint16_t>(m_data[at] | (m_data[at + 1] << 8));
  }
  std::uint32_t U32(std::uint64_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | (static_cast<std::uint32_t>(U16(at + 2)) << 16);
  }

  // Claims [offset, offset + length) for one structure; refuses regions that
  // leave the image. Overlaps are checked once all regions are known.
  bool Claim(std::uint64_t offset, std::uint64_t length, const char* what) {
    // Subtracting instead of adding can't overflow, and the first test keeps the subtraction from
    // going below zero. With 100 bytes, offset 90 and length 20, 20 exceeds 10 and is refused.
    if (offset > m_size || length > m_size - offset) return Fail(std::string(what) + " lies outside the image");
    // An empty region covers no bytes and is not recorded; otherwise an empty text at offset 0
    // would collide with the header.
    if (length > 0) m_regions.push_back({offset, offset + length, what});
    return true;
  }

  // After sorting by start, any overlap shows up between some pair of neighbours, so comparing
  // those is enough. Ends are exclusive, so regions may touch. Two records that share one
  // non-empty text are refused too.
  bool CheckNoOverlaps() {
    std::sort(m_regions.begin(), m_regions.end(),
              [](const Region& a, const Region& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < m_regions.size(); ++i) {
      if (m_regions[i].begin < m_regions[i - 1].end) {
        return Fail(std::string(m_regions[i].what) + " overlaps " + m_regions[i - 1].what);
      }
    }
    return true;
  }

  // A text given by offset and length in bytes: inside the image, an even
  // number of bytes, well-formed UTF-16 without NUL characters.
  bool Text(std::uint32_t offset, std::uint32_t byteLength, const char* what, std::u16string& out) {
    if (byteLength % 2 != 0) return Fail(std::string(what) + " has an odd number of bytes");
    if (!Claim(offset, byteLength, what)) return false;
    // Comes after the claim, so a false length can't cause an allocation larger than the image.
    out.resize(byteLength / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(U16(offset + 2 * i));
    for (std::size_t i = 0; i < out.size(); ++i) {
      char16_t c = out[i];
      if (c == 0) return Fail(std::string(what) + " contains a NUL character");
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 >= out.size() || out[i + 1] < 0xDC00 || out[i + 1] > 0xDFFF) {
          return Fail(std::string(what) + " has an unpaired high surrogate");
        }
        // Skips the low half just checked, which would otherwise be reported as unpaired: D83D
        // DE00 passes as one character.
        ++i;
      } else if (c >= 0xDC00 && c <= 0xDFFF) {
        return Fail(std::string(what) + " has an unpaired low surrogate");
      }
    }
    return true;
  }

  // Keeps the first reason only, and returns false so that callers can return the call directly.
  bool Fail(std::string why) {
    if (m_why.empty()) m_why = std::move(why);
    return false;
  }
  const std::string& Why() const { return m_why; }

 private:
  struct Region {
    std::uint64_t begin, end;
    // Not copied; the callers pass string literals, which outlive the reader.
    const char* what;
  };
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::vector<Region> m_regions;
  std::string m_why;
};

struct Directory {
  std::uint32_t offset = 0, count = 0;
};
// id, offset, and a count or a length in bytes.
using DirectoryEntry = std::array<std::uint32_t, 3>;

// Reads one directory (id, offset, count-or-length triples) and checks that
// the ids ascend strictly, so that every id names exactly one resource.
bool ReadDirectory(ImageReader& r, const Directory& dir, const char* what,
                   std::vector<DirectoryEntry>& entries) {
  // The product needs 64 bits: a count of 357913942 times 12 would wrap to 8 in 32 bits and pass
  // the claim.
  if (!r.Claim(dir.offset, std::uint64_t{dir.count} * kDirectoryEntrySize, what)) return false;
  // Replaces what the previous directory left, since FromImage reuses one vector for all three.
  entries.assign(dir.count, DirectoryEntry{});
  for (std::uint32_t i = 0; i < dir.count; ++i) {
    std::uint64_t at = dir.offset + std::uint64_t{i} * kDirectoryEntrySize;
    for (int f = 0; f < 3; ++f) entries[i][f] = r.U32(at + 4 * f);
    if (i > 0 && entries[i][0] <= entries[i - 1][0]) {
      return r.Fail(std::string(what) + ": ids are not strictly ascending");
    }
  }
  return true;
}

// Parses `count` sibling items starting at record `next` of a menu's record
// array; children follow their popup directly (pre-order).
bool ReadMenuItems(ImageReader& r, std::uint32_t base, std::uint32_t total, std::uint32_t& next,
                   std::uint64_t count, int depth, std::vector<MenuItem>& out) {
  if (depth > kMaxMenuDepth) return r.Fail("menu nesting is too deep");
  for (std::uint64_t k = 0; k < count; ++k) {
    // Also stops an inflated child count, because every item uses up one record of the menu.
    if (next >= total) return r.Fail("menu popup claims more items than the menu holds");
    std::uint64_t at = base + std::uint64_t{next} * kMenuRecordSize;
    // Advanced before the recursion, so that children start at the following record. The counter
    // is shared by reference, so on return it stands behind the whole subtree.
    ++next;
    MenuItem item;
    item.id = r.U32(at);
    std::uint32_t children = r.U32(at + 4);
    if (!r.Text(r.U32(at + 8), r.U32(at + 12), "menu item text", item.text)) return false;
    if (children > 0) {
      if (item.id != 0) return r.Fail("menu popup carries a command id");
      if (!ReadMenuItems(r, base, total, next, children, depth + 1, item.children)) return false;
    }
    out.push_back(std::move(item));
  }
  return true;
}

}  // namespace

// Writes header, directories, menu records, accelerator entries and texts in that order, patching
// offsets once they are known. The maps iterate by ascending id, which is the order ReadDirectory
// demands.
std::vector<std::uint8_t> CResourceModule::ToImage() const {
  ImageWriter w;
  std::vector<PendingText> texts;
  for (std::uint8_t b : kMagic) w.bytes.push_back(b);
  w.U16(kVersion);
  w.U16(static_cast<std::uint16_t>(kHeaderSize));
  w.U32(0);  // image size, patched at the end
  const std::uint32_t dirFields = w.Size();
  for (int i = 0; i < 6; ++i) w.U32(0);  // three directories, patched below
  w.U32(0);                               // reserved

  // Directories.
  w.PatchU32(dirFields, w.Size());
  w.PatchU32(dirFields + 4, static_cast<std::uint32_t>(strings.size()));
  for (const auto& [id, text] : strings) {
    w.U32(id);
    texts.push_back({w.Size(), &text});
    w.U32(0);
    w.U32(static_cast<std::uint32_t>(text.size() * 2));
  }
  std::vector<std::uint32_t> menuPatch, accelPatch;
  w.PatchU32(dirFields + 8, w.Size());
  w.PatchU32(dirFields + 12, static_cast<std::uint32_t>(menus.size()));
  for (const auto& [id, items] : menus) {
    std::uint32_t n = 0;
    CountMenuRecords(items, n);
    w.U32(id);
    menuPatch.push_back(w.Size());
    w.U32(0);
    w.U32(n);
  }
  w.PatchU32(dirFields + 16, w.Size());
  w.PatchU32(dirFields + 20, static_cast<std::uint32_t>(accelerators.size()));
  for (const auto& [id, entries] : accelerators) {
    w.U32(id);
    accelPatch.push_back(w.Size());
    w.U32(0);
    w.U32(static_cast<std::uint32_t>(entries.size()));
  }

  // Menu records, accelerator entries, then every text.
  std::size_t k = 0;
  // Walks the map in the same order as the directory loop, so k picks the matching patch position.
  for (const auto& entry : menus) {
    w.PatchU32(menuPatch[k++], w.Size());
    WriteMenuRecords(w, entry.second, texts);
  }
  k = 0;
  for (const auto& entry : accelerators) {
    w.PatchU32(accelPatch[k++], w.Size());
    for (const AccelEntry& a : entry.second) {
      w.U16(a.fVirt);
      w.U16(a.key);
      w.U16(a.cmd);
      w.U16(0);
    }
  }
  for (const PendingText& t : texts) {
    // An empty text has no bytes to point at and gets offset 0 with length 0, which the parser
    // accepts.
    w.PatchU32(t.patchAt, t.text->empty() ? 0 : w.Size());
    for (char16_t c : *t.text) w.U16(c);
  }
  w.PatchU32(8, w.Size());
  // The vector is a member of a local, so without the move it would be copied.
  return std::move(w.bytes);
}

// Either the whole image is accepted or nothing is returned; a partly filled module is dropped on
// failure.
std::unique_ptr<CResourceModule> CResourceModule::FromImage(const std::uint8_t* data, std::size_t size,
                                                            std::string* why) {
  ImageReader r(data, size);
  auto fail = [&]() -> std::unique_ptr<CResourceModule> {
    if (why) *why = r.Why();
    return nullptr;
  };
  if (data == nullptr && size > 0) {
    r.Fail("no data");
    return fail();
  }
  if (size > kResourceModuleMaxSize) {
    r.Fail("the image is larger than a resource module may be");
    return fail();
  }
  // Must precede the header reads below, which reach up to byte 39 without checks of their own.
  if (size < kHeaderSize) {
    r.Fail("the image is shorter than its header");
    return fail();
  }
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    r.Fail("not a resource module (wrong magic)");
    return fail();
  }
  if (r.U16(4) != kVersion) {
    r.Fail("unsupported resource module version " + std::to_string(r.U16(4)));
    return fail();
  }
  if (r.U16(6) != kHeaderSize) {
    r.Fail("wrong header size");
    return fail();
  }
  if (r.U32(8) != size) {
    r.Fail("the image size in the header (" + std::to_string(r.U32(8)) + ") differs from the data (" +
           std::to_string(size) + ")");
    return fail();
  }
  if (r.U32(36) != 0) {
    r.Fail("reserved header field is not zero");
    return fail();
  }
  // Can't fail after the size check; it records the header so that nothing else may overlap it.
  r.Claim(0, kHeaderSize, "header");
  Directory stringDir{r.U32(12), r.U32(16)}, menuDir{r.U32(20), r.U32(24)}, accelDir{r.U32(28), r.U32(32)};

  auto module = std::make_unique<CResourceModule>();
  std::vector<DirectoryEntry> entries;

  if (!ReadDirectory(r, stringDir, "string directory", entries)) return fail();
  for (const auto& e : entries) {
    std::u16string text;
    if (!r.Text(e[1], e[2], "string", text)) return fail();
    module->strings.emplace(e[0], std::move(text));
  }

  if (!ReadDirectory(r, menuDir, "menu directory", entries)) return fail();
  for (const auto& e : entries) {
    if (!r.Claim(e[1], std::uint64_t{e[2]} * kMenuRecordSize, "menu items")) return fail();
    std::vector<MenuItem> items;
    std::uint32_t next = 0;
    // The number of top-level items is not stored, so they are read one at a time until the
    // records run out. With 4 records, a popup with two children takes three and the next round
    // takes the last.
    while (next < e[2]) {
      if (!ReadMenuItems(r, e[1], e[2], next, 1, 0, items)) return fail();
    }
    module->menus.emplace(e[0], std::move(items));
  }

  if (!ReadDirectory(r, accelDir, "accelerator directory", entries)) return fail();
  for (const auto& e : entries) {
    if (!r.Claim(e[1], std::uint64_t{e[2]} * kAccelRecordSize, "accelerator entries")) return fail();
    std::vector<AccelEntry> table;
    for (std::uint32_t i = 0; i < e[2]; ++i) {
      std::uint64_t at = e[1] + std::uint64_t{i} * kAccelRecordSize;
      WORD flags = r.U16(at);
      // Refusing unknown bits also means the narrowing to BYTE below loses nothing.
      if ((flags & ~kKnownAccelFlags) != 0) {
        r.Fail("accelerator entry has unknown flags");
        return fail();
      }
      if (r.U16(at + 6) != 0) {
        r.Fail("accelerator entry's reserved field is not zero");
        return fail();
      }
      table.push_back({static_cast<BYTE>(flags), r.U16(at + 2), r.U16(at + 4)});
    }
    module->accelerators.emplace(e[0], std::move(table));
  }

  // Has to wait until every directory, table and text has been claimed.
  if (!r.CheckNoOverlaps()) return fail();
  if (why) why->clear();
  return module;
}
