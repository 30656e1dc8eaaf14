// Writes the starting corpora of the harnesses into FOLDER/<harness>/: map files the map
// document saves in each writable version (plus the two oldest layouts, built field by field
// since nothing writes them any more), thing files the catalogue saves, the angle texts the
// display settings produce, world files and code page 932 texts.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "map/clsMap.h"
#include "map/clsMapPolygon.h"
#include "map/clsMapPolyline.h"
#include "map/clsMapSymbol.h"
#include "map/clsMapText.h"
#include "map/NewRemark.h"
#include "support/angle.h"
#include "support/platform.h"
#include "support/text.h"
#include "things/clsThings.h"

namespace fs = std::filesystem;
using namespace picmap;

namespace {

// Creates the folder on every call, so callers never prepare it, and writes in binary mode because
// many seeds hold NUL and other raw bytes.
void WriteSeed(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Reads every byte in binary mode, with no newline translation, so a saved file reaches the corpus
// exactly as written.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a figure of type T with the given thing number and colour, and fixed values for the
// remaining shared attributes, a negative reserve among them, so each of those fields appears in
// the saved seeds.
template <class T>
std::shared_ptr<T> Figure(int32_t thing, int32_t color) {
  auto f = std::make_shared<T>();
  f->Admin(7);
  f->Thing(thing);
  f->OwnColor(color);
  f->OwnShowMode(1);
  f->JumpMark(3);
  f->Reserve(-42);
  return f;
}

// Gives the map one figure of each kind: two remarks, a three-point polyline with large and
// negative coordinates, a rectangle, a symbol, and a text turned -90 that carries two strings.
void FillMap(clsMap& map) {
  map.Add(NewRemark(u"# 欧文地図名：Seed"));
  map.Add(NewRemark(u"[投影条件] 経緯度"));
  auto line = Figure<clsMapPolyline>(1, 0x123456);
  line->Poly()->AddXandY(-5, 7);
  line->Poly()->AddXandY(1000000, -324000);
  line->Poly()->AddXandY(3, 3);
  map.Add(line);
  auto area = Figure<clsMapPolygon>(2, 0xFFFFFF);
  // 648000 and 324000 are 180 and 90 times 3600, so the rectangle reaches the extreme values that
  // scale gives.
  area->Poly()->SetRect(-648000, -324000, 648000, 324000);
  map.Add(area);
  auto symbol = Figure<clsMapSymbol>(3, 0);
  symbol->SetSymbolPoint({11, -22});
  map.Add(symbol);
  auto text = Figure<clsMapText>(4, 0x00FF00);
  text->SetTextPoint({33, 44});
  text->Angle(-90);
  text->TextFix(5);
  text->TextUnicode(1, u"Ha^noi");
  text->TextUnicode(2, u"ハノイ");
  map.Add(text);
}

// Little-endian fields for the layouts before 1.04.
struct Old {
  std::string s;
  // Keeps only the low 16 bits of v and appends the value's raw bytes.
  Old& I16(int v) {
    const auto x = static_cast<int16_t>(v);
    s.append(reinterpret_cast<const char*>(&x), 2);
    return *this;
  }
  Old& I32(int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  // A remark record: the 16-bit fields 1 and 0, then the text's length counted in UTF-16 units,
  // then its code page 932 bytes.
  Old& Remark(const std::u16string& text) {
    const std::string b = ToCp932(text);
    I16(1).I16(0).I16(static_cast<int>(text.size()));
    s += b;
    return *this;
  }
  // A line record: four 16-bit fields, then the 32-bit values 10, 20, 30 and 40.
  Old& Line() {
    I16(2).I16(0).I16(1).I16(2);
    return I32(10).I32(20).I32(30).I32(40);
  }
};

// Versions 104 to 106 go through clsMap::Save into scratch and are copied out as v104..v106. The
// two older layouts are built with Old, in which the 1.00 seed opens with its version remark and
// the 099 seed has none.
void MapSeeds(const fs::path& out, const fs::path& scratch) {
  for (int16_t ver : {104, 105, 106}) {
    const fs::path file = scratch / ("seed" + std::to_string(ver) + ".MLL");
    clsMap map;
    map.FileName(FromUtf8(file.string()));
    FillMap(map);
    // The version is set after filling and before saving, so every figure is written in that
    // version's layout.
    map.Version(ver);
    // A save that returns nonzero throws, which ends the run in main with exit code 1.
    if (map.Save() != 0) throw std::runtime_error("a seed map does not save");
    WriteSeed(out, "v" + std::to_string(ver), ReadAll(file));
  }
  WriteSeed(out, "v100", Old().Remark(u"Map File Version 1.00").Remark(u"# 地図名：古").Line().s);
  WriteSeed(out, "v099", Old().Remark(u"[投影条件]").Line().Remark(u"古い地図").s);
}

// Copies the template thing file from the source tree. Then it saves five things with figures 1 to
// 5 and a comment containing CRLF, plus category names at both 1 and 20, the second holding a
// comma and quotes.
void ThingSeeds(const fs::path& out, const fs::path& scratch) {
  WriteSeed(out, "template", ReadAll(fs::path(PICMAP_SOURCE_DIR) / "data" / "PICMAP.THG"));
  clsThings things;
  things.FileName(FromUtf8((scratch / "seed.THG").string()));
  things.Comment(u"種子\r\n二行目");
  things.CategoryName(1, u"画像");
  things.CategoryName(20, u"Last, \"quoted\"");
  int16_t figure = 1;
  for (const char16_t* name : {u"注記", u"海岸線", u"画像ポリゴン", u"都市", u"地名"}) {
    auto t = std::make_shared<clsThing>();
    t->Name(name);
    t->Figure(figure++);
    t->Category(1);
    t->Page(3);
    t->ScaleS(2500000);
    t->Fore(0x0000FF);
    things.Add(t);
  }
  if (things.Save() != 0) throw std::runtime_error("a seed thing file does not save");
  WriteSeed(out, "saved", ReadAll(scratch / "seed.THG"));
}

// The first byte of each seed chooses the mode: 0 is followed by angle text, and 1 by 4 bytes of
// seconds and three style bytes. n runs across both loops, so the names are text0..text8 and then
// angle9..angle38.
void AngleSeeds(const fs::path& out) {
  int n = 0;
  for (const char* text : {"135.5", "W135.5", "東経135度30分", "35 N", "1.5RAD", "135.30,15",
                           "北緯三十五度四十分", "X+135ﾟ30'15\"", "LAT 35°40′20″ S"})
    WriteSeed(out, "text" + std::to_string(n++), std::string(1, '\0') + text);
  // -1 and 1296001 fall just outside 0..1296000, which is 360 times 3600.
  for (int32_t sec : {0, 487815, -324000, 648000, -1, 1296001}) {
    for (uint8_t style = 0; style < 5; ++style) {
      std::string seed(1, '\1');
      seed.append(reinterpret_cast<const char*>(&sec), 4);
      seed += static_cast<char>(style);
      seed += static_cast<char>(style + 1);
      seed += static_cast<char>(style + 2);
      WriteSeed(out, "angle" + std::to_string(n++), seed);
    }
  }
  // The format is a setting shared by the process, so it is changed only after every other angle
  // seed has been written.
  SetAngleFormat(1);
  WriteSeed(out, "shown", std::string(1, '\0') + ToUtf8(LonToStr(-487815)));
}

void WorldFileSeeds(const fs::path& out) {
  // Width and height as 16-bit little-endian values, 0x0200 and 0x0100, ahead of the six world
  // file lines.
  const std::string size = std::string("\x00\x02\x00\x01", 4);  // 512 x 256
  // 0.703125 is 360/512, and -179.6484375 is -180 plus half a pixel, the centre of the first
  // pixel. This seed uses CRLF, the others use LF.
  WriteSeed(out, "world", size + "0.703125\r\n0\r\n0\r\n-0.703125\r\n-179.6484375\r\n89.6484375\r\n");
  WriteSeed(out, "japan", size + "0.0625\n0.0\n0.0\n-0.0625\n122.03125\n45.96875\n");
  WriteSeed(out, "rotated", size + "1\n0.5\n0\n-1\n0\n0\n");
}

void PointsSeeds(const fs::path& out) {
  WriteSeed(out, "wgs84", "#CRS: EPSG:4326\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
                          "139.5,35.25,120.5,-80,1,0.1,-0.2,0.2236\n140,35,600,-90.5,0,0,0,0\n");
  WriteSeed(out, "utm", "#CRS: EPSG:32654\nmapX,mapY,sourceX,sourceY,enable,dX,dY,residual\n"
                        "500000,3900000,0,0,1,0,0,0\n600000,3800000,1000,-1000,1,0,0,0\n");
  // The old form has no CRS line and names its source columns pixelX and pixelY.
  WriteSeed(out, "old", "mapX,mapY,pixelX,pixelY,enable\n-70.5,-33.4,10,-20,1\n");
}

// A leading 0 marks bytes to decode and a leading 1 marks UTF-16 text. "every" gives the decoder
// all 256 byte values once.
void Cp932Seeds(const fs::path& out) {
  WriteSeed(out, "bytes", std::string(1, '\0') + ToCp932(u"画像ポリゴン ﾊﾝｶｸ ①Ⅻ∑ ～ ¬"));
  std::u16string text = u"東経135度 ¥ ‾ 〜 − ‖ ¢ £";
  std::string utf16(1, '\1');
  utf16.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  WriteSeed(out, "text", utf16);
  std::string every(1, '\0');
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  WriteSeed(out, "every", every);
}

// Run-length bitmaps of 8 and 4 bits: runs, a literal, a move, an early end.
void BitmapSeeds(const fs::path& out) {
  // Writes the low `bytes` bytes of v, least significant first.
  const auto little = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  const std::string palette("\xFF\xFF\xFF\0" "\x00\x00\xFF\0" "\xFF\x00\x00\0", 12);
  const auto bitmap = [&](int bits, const std::string& runs) {
    // 14-byte file header, 40-byte info header and three 4-byte palette entries.
    const uint32_t offset = 14 + 40 + 12;
    // An 8 by 4 picture using compression 1 for 8 bits and 2 for 4 bits, with the size of the runs
    // as image size and 3 colours used.
    return "BM" + little(offset + static_cast<uint32_t>(runs.size()), 4) + little(0, 4) + little(offset, 4) +
           little(40, 4) + little(8, 4) + little(4, 4) + little(1, 2) + little(bits, 2) +
           little(bits == 8 ? 1 : 2, 4) + little(static_cast<uint32_t>(runs.size()), 4) + little(0, 4) + little(0, 4) +
           little(3, 4) + little(0, 4) + palette + runs;
  };
  // 8 pixels of index 1, end of line, a move by (2,0), a literal of three 2s padded to an even
  // length, end of line, then end of bitmap.
  WriteSeed(out, "rle8", bitmap(8, std::string("\x08\x01\x00\x00\x00\x02\x02\x00\x00\x03\x02\x02\x02\x00"
                                               "\x00\x00\x00\x01", 18)));
  // 5 pixels alternating indexes 1 and 2, a literal of 2, 1 and 0, end of line, then end of bitmap
  // after two of the four rows.
  WriteSeed(out, "rle4", bitmap(4, std::string("\x05\x12\x00\x03\x21\x00\x00\x01", 8)));
}

}  // namespace

// Exits with 2 on a wrong argument count and 1 when any seed step throws.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds FOLDER\n";
    return 2;
  }
  ScopedScriptedPorts ports;
  const fs::path root = argv[1];
  const fs::path scratch = root / "scratch";
  fs::create_directories(scratch);
  try {
    MapSeeds(root / "map", scratch);
    ThingSeeds(root / "things", scratch);
    AngleSeeds(root / "angle");
    WorldFileSeeds(root / "world_file");
    Cp932Seeds(root / "cp932");
    PointsSeeds(root / "points");
    BitmapSeeds(root / "bitmap");
  } catch (const std::exception& e) {
    std::cerr << "fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  // The scratch folder is removed only after every step succeeds, and a failure leaves it in
  // place.
  fs::remove_all(scratch);
  return 0;
}
