// picmap-cli verbs that take a map out of the map file formats: render (a PNG or SVG picture
// of the map in the equirectangular projection) and export (any vector format of GDAL).
// Both use the thing file beside the map, when there is one, for thing colours and names.
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/common.h"
#include "map/clsMap.h"
#include "output/geo_area.h"
#include "cli/export_loader.h"
#include "output/map_renderer.h"
#include "things/thing_lookup.h"
#include "support/angle.h"
#include "support/errors.h"
#include "support/text.h"

namespace picmap::cli {

namespace {

// Used only when neither --width nor --height is given: a height given alone makes WritePicture
// derive the width from the area instead.
constexpr int32_t kDefaultWidth = 1024;
// Upper bound for each side of the picture; it is checked both on the options as typed and on the
// sizes WritePicture derives from the area's aspect.
constexpr int32_t kMaxPixels = 32768;

// Parses the verb's two positional arguments and --overwrite; -1 to go on, else the exit code.
int ParseArgs(QCommandLineParser& parser, const QStringList& args) {
  // The option must be added before ParseVerb parses the arguments, so each verb that calls this
  // accepts --overwrite.
  parser.addOption({"overwrite", "Replace OUT when it exists already (-overwrite too)."});
  return ParseVerb(parser, args, 2);
}

// One angle text in arc-seconds; none for a text the angle reader refuses.
std::optional<int32_t> ReadAngle(const QString& text) {
  try {
    // Trimming lets `--area "W135, E140, N40, S30"` work, since ReadArea splits on bare commas;
    // any Error from either angle call means the text is refused.
    return AngleSecStrToVal(AngleFormalStr(U(text.trimmed())));
  } catch (const Error&) {
    return std::nullopt;
  }
}

// "WEST,EAST,NORTH,SOUTH" as angle texts; an error message when it cannot be used.
QString ReadArea(const QString& text, GeoArea& area) {
  // A trailing comma makes five parts and is refused by the count.
  const QStringList parts = text.split(',');
  if (parts.size() != 4) return TrQ("picmap-cli", "--area: WEST,EAST,NORTH,SOUTH を指定してください");
  // Same order as the text: the i-th part fills the i-th edge.
  int32_t* edges[4] = {&area.west, &area.east, &area.north, &area.south};
  for (int i = 0; i < 4; ++i) {
    const std::optional<int32_t> sec = ReadAngle(parts[i]);
    // Stops at the first unreadable part, so `area` may be partly filled; callers use it only when
    // the returned message is empty.
    if (!sec) return TrQ("picmap-cli", "--area: '%1' を角度として読めません").arg(parts[i]);
    *edges[i] = *sec;
  }
  // Ranges and north-above-south are checked only once all four edges are read.
  if (!area.IsValid())
    return TrQ("picmap-cli",
               "--area: 経度は 180° 以内, 緯度は 90° 以内, 北端は南端より北にしてください");
  // An empty message means success; RunRender tests it with isEmpty().
  return {};
}

// A picture size option, `fallback` when not given; 0 after a usage error has been reported.
int32_t ReadPixels(const QCommandLineParser& parser, const char* option, int32_t fallback) {
  // RunRender passes -1 as the height's fallback, which marks "not given" apart from the error
  // value 0.
  if (!parser.isSet(option)) return fallback;
  bool ok = false;
  const int pixels = parser.value(option).toInt(&ok);
  // toInt rejects non-integers such as "12.5"; the accepted range is 1 to 32768.
  if (!ok || pixels < 1 || pixels > kMaxPixels) {
    Fail(TrQ("picmap-cli", "--%1: 1 から %2 までの整数を指定してください")
             .arg(QString::fromLatin1(option))
             .arg(kMaxPixels),
         kExitUsage);
    // Fail's exit code is dropped here; the caller sees 0, which no accepted value can be, and
    // returns kExitUsage itself.
    return 0;
  }
  return pixels;
}

enum class PictureKind { Png, Svg, Unknown };

PictureKind KindOf(const QString& out) {
  // Case-insensitive, so "map.PNG" counts as PNG.
  if (out.endsWith(".png", Qt::CaseInsensitive)) return PictureKind::Png;
  if (out.endsWith(".svg", Qt::CaseInsensitive)) return PictureKind::Svg;
  return PictureKind::Unknown;
}

// A height of 0 follows the area's aspect; a map far taller than wide then takes the tallest
// picture with a width to match, unless the width was given.
int WritePicture(const clsMap& map, const QString& out, const GeoArea& area, int32_t width,
                 int32_t height, bool widthGiven) {
  // Example: if WidthForHeight gives 65536 for a height of 1000, the width is capped at 32768 and
  // the height scales to 1000 * 32768 / 65536 = 500; max(1, …) keeps a very wide area from giving
  // a height of 0.
  if (height > 0 && !widthGiven) {  // --height alone: the width follows the area's shape
    width = WidthForHeight(area, height);
    if (width > kMaxPixels) {
      height = std::max<int32_t>(1, static_cast<int32_t>(int64_t{height} * kMaxPixels / width));
      width = kMaxPixels;
    }
  }
  // RunRender turns the -1 of "not given" into 0, so the height follows the area's aspect for the
  // current width.
  if (height == 0) height = HeightForWidth(area, width);
  // Only the default width is shrunk. Example: width 1024 with a derived height of 65536 gives
  // width 1024 * 32768 / 65536 = 512 and height 32768.
  if (height > kMaxPixels && !widthGiven) {
    width = std::max<int32_t>(1, static_cast<int32_t>(int64_t{width} * kMaxPixels / height));
    height = kMaxPixels;
  }
  // Reached only with a given width: a typed height is already capped by ReadPixels, and a given
  // width is not overridden.
  if (height > kMaxPixels)
    return Fail(TrQ("picmap-cli", "画像の高さが大きすぎます. --width を小さくしてください"),
                kExitUsage);
  const MapRenderer renderer(map, ThingLookup::BesideMap(map.FileName()));
  bool ok = false;
  try {
    // KindOf is known not to be Unknown here (RunRender refuses it), so anything but PNG is SVG.
    ok = KindOf(out) == PictureKind::Png ? renderer.SavePng(U(out), area, width, height)
                                         : renderer.SaveSvg(U(out), area, width, height);
  } catch (const Error& e) {
    ReportError(e, out);
    return kExitFailure;
  }
  // A false return without an exception means the renderer could not encode the picture.
  if (!ok) return Fail(TrQ("picmap-cli", "%1: 画像を符号化できませんでした").arg(out));
  Report("wrote", TrQ("picmap-cli", "%1 (%2 x %3 画素)").arg(out).arg(width).arg(height));
  return kExitOk;
}

// The export's failure in the chosen language; GDAL's own words as GDAL gives them.
QString ExportFailure(const ogr::ExportResult& result) {
  // Without a translation key the error text is shown as it came.
  if (!result.reason) return QString::fromStdString(result.error);
  const QString text = TrQ("MapExport", result.reason);
  QStringList v;
  // Up to three values fill %1, %2 and %3 of the translated reason; each is passed through InWords
  // first.
  for (const std::string& value : result.values) v << Q(InWords(FromUtf8(value)));
  switch (v.size()) {
    case 1: return text.arg(v[0]);
    case 2: return text.arg(v[0], v[1]);
    case 3: return text.arg(v[0], v[1], v[2]);
    default: return text;
  }
}

}  // namespace

int RunRender(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Draws a longitude/latitude map as a PNG or SVG picture (equirectangular projection).\n"
      "Figures without a colour of their own take the colour of their thing from the thing\n"
      "file beside the map, else grey.");
  parser.addPositionalArgument("MAP", "The map file.");
  parser.addPositionalArgument("OUT", "The picture to write, ending in .png or .svg.");
  const QCommandLineOption widthOption(
      "width", "Picture width (default 1024, or from the height and the area's aspect).", "PIXELS");
  const QCommandLineOption heightOption(
      "height", "Picture height (default: from the width and the area's aspect).", "PIXELS");
  const QCommandLineOption areaOption(
      "area", "The area drawn, as angle texts (default: the map's extent).",
      "WEST,EAST,NORTH,SOUTH");
  parser.addOption(widthOption);
  parser.addOption(heightOption);
  parser.addOption(areaOption);
  if (int code = ParseArgs(parser, args); code >= 0) return code;
  const QString out = parser.positionalArguments()[1];
  // The extension and SVG support are checked before any file is read.
  if (KindOf(out) == PictureKind::Unknown)
    return Fail(TrQ("picmap-cli", "OUT の拡張子は .png か .svg にしてください"), kExitUsage);
  if (KindOf(out) == PictureKind::Svg && !MapRenderer::SvgAvailable())
    return Fail(TrQ("picmap-cli", "このビルドは SVG を書き出せません"));
  const int32_t width = ReadPixels(parser, "width", kDefaultWidth);
  // -1 here means "not given"; 0 from either call means a usage error was already reported.
  const int32_t height = ReadPixels(parser, "height", -1);
  if (width == 0 || height == 0) return kExitUsage;
  GeoArea area;
  if (parser.isSet(areaOption)) {
    if (QString e = ReadArea(parser.value(areaOption), area); !e.isEmpty())
      return Fail(e, kExitUsage);
  }
  // Checked before the map is loaded, so an existing OUT ends the verb without reading the map.
  if (RefuseExistingOutput(out, parser.isSet("overwrite"))) return kExitFailure;
  clsMap map;
  if (!LoadMapFile(map, parser.positionalArguments()[0])) return kExitFailure;
  // Without --area the drawn area is the map's own extent, which is refused when figures reach
  // beyond the globe or when there is nothing to draw.
  if (!parser.isSet(areaOption)) {
    if (ReachesBeyondTheGlobe(map))
      return Fail(TrQ("picmap-cli", "%1: 地球の外まで届く図形があります: ファイルが壊れているかもしれません. 描く範囲を --area で指定してください")
                      .arg(parser.positionalArguments()[0]));
    const std::optional<GeoArea> bounds = MapBounds(map);
    if (!bounds) return Fail(TrQ("picmap-cli", "地図に描く図形がありません. --area を指定してください"));
    area = *bounds;
  }
  // isSet is used rather than comparing the value with the default, so an explicit --width 1024
  // still counts as given and is never shrunk.
  return WritePicture(map, out, area, width, std::max(height, 0), parser.isSet("width"));
}

int RunExport(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Writes a map in a vector format of GDAL (GeoPackage, Shapefile, FlatGeobuf, GeoJSON\n"
      "(RFC 7946), KML, ...), one layer per kind of figure, with the thing names of the thing\n"
      "file beside the map.");
  parser.addPositionalArgument("MAP", "The map file.");
  parser.addPositionalArgument("OUT", "The file to write.");
  const QCommandLineOption formatOption(
      QStringList{"f", "format", "of"}, "GDAL's name of the format (default: from OUT's extension).",
      "FORMAT");
  const QCommandLineOption dissolveOption(
      "dissolve", "Merge the polygons of one colour and thing into one per connected region.");
  const QCommandLineOption quietOption(QStringList{"q", "quiet"}, "Print nothing on success.");
  const QCommandLineOption layerOption("lco", "A layer creation option of the format, as ogr2ogr's -lco (repeatable).", "NAME=VALUE");
  const QCommandLineOption datasetOption("dsco", "A dataset creation option, as ogr2ogr's -dsco (repeatable).", "NAME=VALUE");
  const QCommandLineOption nameOption("nln", "The name of the one layer written, as ogr2ogr's -nln.", "NAME");
  for (const QCommandLineOption& o : {formatOption, dissolveOption, quietOption, layerOption, datasetOption, nameOption})
    parser.addOption(o);
  if (int code = ParseArgs(parser, args); code >= 0) return code;
  const QString out = parser.positionalArguments()[1];
  // The same flag also goes into the request, so the export module is told it may replace OUT.
  if (RefuseExistingOutput(out, parser.isSet("overwrite"))) return kExitFailure;
  ogr::ExportRequest request;
  request.map = parser.positionalArguments()[0].toStdString();
  request.out = out.toStdString();
  request.format = parser.value(formatOption).toStdString();
  request.dissolve = parser.isSet(dissolveOption);
  request.overwrite = parser.isSet("overwrite");
  for (const QString& o : parser.values(layerOption)) request.layerOptions.push_back(o.toStdString());
  for (const QString& o : parser.values(datasetOption)) request.datasetOptions.push_back(o.toStdString());
  request.layerName = parser.value(nameOption).toStdString();
  const ogr::ExportResult result = ExportThroughModule(request);
  // result.usage decides whether the failure ends with the usage exit code or the general failure
  // code.
  if (!result.error.empty()) return Fail(ExportFailure(result), result.usage ? kExitUsage : kExitFailure);
  if (parser.isSet(quietOption)) return kExitOk;
  // The feature count is cast to long long for arg(); with --dissolve, result.figures is added as
  // the number of polygons merged.
  QString what = TrQ("picmap-cli", "%1 (%2): %3 地物")
                     .arg(out, QString::fromStdString(result.format))
                     .arg(static_cast<long long>(result.features));
  if (request.dissolve)
    what += TrQ("picmap-cli", " (%1 個のポリゴンを統合)").arg(static_cast<long long>(result.figures));
  Report("wrote", what);
  // Each backup the export kept is printed on its own "kept:" line after the summary.
  for (const std::string& backup : result.keptBackups) std::printf("kept: %s\n", backup.c_str());
  return kExitOk;
}

}  // namespace picmap::cli
