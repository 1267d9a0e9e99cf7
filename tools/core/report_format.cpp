// The check report as JSON and as a table, its rows and words taken from the catalogue.
#include <cmath>
#include <string>

#include "diagnostics.h"

namespace vexcld::tool {

namespace {

using command::VexCldLimit;
using command::VexCldReportValue;

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// text with every field (such as "{angle}") replaced by value.
std::string Substitute(std::string text, const std::string& field, const std::string& value) {
  for (std::size_t at = text.find(field); at != std::string::npos;
       at = text.find(field, at + value.size())) {
    text.replace(at, field.size(), value);
  }
  return text;
}

// The row's meaning with the limits the queries took; "{angle} degrees" takes the number of
// the angle ("1 degree"), "{obtuse} degrees" the obtuse limit, 180 minus the angle.
std::string Meaning(const VexCldToolFinding& finding, const VexCldToolReport& report) {
  std::string meaning = finding.operation->meaning != nullptr ? finding.operation->meaning : "";
  const double angle = report.arguments.angleDeg;
  auto degrees = [](double value) { return Number(value) + (value == 1.0 ? " degree" : " degrees"); };
  meaning = Substitute(meaning, "{angle} degrees", degrees(angle));
  meaning = Substitute(meaning, "{obtuse} degrees", degrees(180.0 - angle));
  meaning = Substitute(meaning, "{angle}", Number(angle));
  return Substitute(meaning, "{length}", Number(report.arguments.longEdge.value_or(0.0)));
}

// The columns of the table before the text of a row.
constexpr int kTextColumn = 38;

// Prints lead (indent wide) and text, broken at spaces so that no line passes kReportWidth;
// the lines after the first start at indent. A word longer than a line stays whole.
void PrintWrapped(std::FILE* out, const std::string& lead, const std::string& text,
                  std::size_t indent = kTextColumn) {
  const std::size_t room = kReportWidth - indent;
  std::string line = lead;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.size();
    if (end - at > room) {
      const std::size_t space = text.rfind(' ', at + room);
      end = space != std::string::npos && space > at ? space : text.find(' ', at + room);
      if (end == std::string::npos) end = text.size();
    }
    std::fprintf(out, "%s%s\n", line.c_str(), text.substr(at, end - at).c_str());
    line.assign(indent, ' ');
    at = end < text.size() ? end + 1 : end;
  }
  if (text.empty()) std::fprintf(out, "%s\n", line.c_str());
}

std::string Lead(const char* count, const char* label) {
  char lead[128];
  std::snprintf(lead, sizeof lead, "  %9s  %-24s ", count, label);
  return lead;
}

// The JSON value of a row read from the shape.
nlohmann::ordered_json ShapeValue(const VexCldToolFinding& finding,
                                  const command::VexCldShape& shape) {
  switch (finding.operation->value) {
    case VexCldReportValue::kFlag: return finding.answer.count != 0;
    case VexCldReportValue::kBounds:
      if (!shape.hasBounds) return nullptr;
      return {{"min", shape.low}, {"max", shape.high}};
    case VexCldReportValue::kVolume:
      if (!shape.watertight) return nullptr;
      return shape.volume;
    case VexCldReportValue::kCount:
    case VexCldReportValue::kLayers:
    case VexCldReportValue::kLength: break;
  }
  return finding.answer.count;
}

}  // namespace

std::string ShapeFigure(const VexCldToolFinding& finding, const command::VexCldShape& shape) {
  char text[160];
  switch (finding.operation->value) {
    case VexCldReportValue::kFlag: return finding.answer.count != 0 ? "yes" : "no";
    case VexCldReportValue::kBounds:
      if (!shape.hasBounds) return "none";
      std::snprintf(text, sizeof text, "(%.6g, %.6g, %.6g) to (%.6g, %.6g, %.6g)", shape.low[0],
                    shape.low[1], shape.low[2], shape.high[0], shape.high[1], shape.high[2]);
      return text;
    case VexCldReportValue::kVolume:
      if (!shape.watertight) return "-";
      std::snprintf(text, sizeof text, "%.6g", shape.volume);
      return text;
    case VexCldReportValue::kCount:
    case VexCldReportValue::kLayers:
    case VexCldReportValue::kLength: break;
  }
  return std::to_string(finding.answer.count);
}

namespace {

double LimitValue(VexCldLimit limit, const command::VexCldOperationArguments& arguments) {
  return limit == VexCldLimit::kAngle ? arguments.angleDeg : arguments.longEdge.value_or(0.0);
}

}  // namespace

std::string Quantity(long long count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

nlohmann::ordered_json ReportToJson(const VexCldToolReport& report) {
  nlohmann::ordered_json json;
  json["file"] = report.file;
  json["format"] = report.format;
  json["vertices"] = report.vertices;
  json["triangles"] = report.triangles;
  for (const VexCldToolFinding& finding : report.findings) {
    const command::VexCldOperation& operation = *finding.operation;
    if (operation.figure != nullptr && report.shape) {
      json[operation.key] = ShapeValue(finding, *report.shape);
      continue;
    }
    switch (operation.value) {
      case VexCldReportValue::kLayers:
        json[operation.key] = {{"layers", finding.answer.count},
                               {"triangles", finding.answer.extra}};
        break;
      case VexCldReportValue::kLength: json[operation.key] = finding.answer.length; break;
      case VexCldReportValue::kCount:
      case VexCldReportValue::kFlag:
      case VexCldReportValue::kBounds:
      case VexCldReportValue::kVolume: json[operation.key] = finding.answer.count; break;
    }
    if (operation.limitKey != nullptr) {
      json[operation.limitKey] = LimitValue(operation.limit, report.arguments);
    }
  }
  json["defects_found"] = HasDefects(report);
  nlohmann::ordered_json timings = nlohmann::ordered_json::object();
  for (const auto& [step, ms] : report.timings) timings[step] = ms;
  json["timings_ms"] = timings;
  return json;
}

std::string RowMeaning(const VexCldToolFinding& finding, const VexCldToolReport& report) {
  return Meaning(finding, report);
}

void PrintParagraph(std::FILE* out, const std::string& text) { PrintWrapped(out, "", text, 0); }

void PrintIndented(std::FILE* out, const std::string& lead, const std::string& text) {
  PrintWrapped(out, lead, text, lead.size());
}

void PrintReport(const VexCldToolReport& report, std::FILE* out) {
  std::fprintf(out, "%s: %s, %s, %s\n\n", report.file.c_str(), report.format.c_str(),
               Quantity(report.vertices, "vertex", "vertices").c_str(),
               Quantity(report.triangles, "triangle", "triangles").c_str());
  if (report.triangles == 0) {
    std::fprintf(out, "The file holds no triangles, only points: there is no surface to check "
                      "or clean.\n\n");
  }
  std::fprintf(out, "  %9s  %-24s %s\n", "count", "finding", "what it means / repair");
  // The defects with their repairs, then the figures that are no defect.
  for (const bool defects : {true, false}) {
    if (!defects) std::fprintf(out, "\n");
    for (const VexCldToolFinding& finding : report.findings) {
      const command::VexCldOperation& operation = *finding.operation;
      if (operation.defect != defects || operation.figure != nullptr) continue;
      const long long count = finding.answer.count;
      std::string meaning = Meaning(finding, report);
      char figure[32];
      if (operation.value == VexCldReportValue::kLength) {
        std::snprintf(figure, sizeof figure, "%.6g", finding.answer.length);
      } else {
        std::snprintf(figure, sizeof figure, "%lld", count);
      }
      if (operation.value == VexCldReportValue::kLayers && count != 0) {
        meaning += " (" + Quantity(finding.answer.extra, "triangle", "triangles") + " per layer)";
      }
      PrintWrapped(out, Lead(figure, operation.label), meaning);
      if (DefectCount(finding) != 0 && operation.hint != nullptr) {
        PrintWrapped(out, Lead("", ""), std::string("repair: ") + operation.hint);
      }
    }
  }
  if (!report.shape) return;
  // The shape: its figures, a box too wide for the count column on a line of its own.
  std::fprintf(out, "\n  shape\n");
  for (const VexCldToolFinding& finding : report.findings) {
    const command::VexCldOperation& operation = *finding.operation;
    if (operation.figure == nullptr) continue;
    const std::string figure = ShapeFigure(finding, *report.shape);
    if (figure.size() <= 9) {
      PrintWrapped(out, Lead(figure.c_str(), operation.label), Meaning(finding, report));
    } else {
      PrintWrapped(out, Lead("", operation.label), figure);
    }
    if (DefectCount(finding) != 0 && operation.hint != nullptr) {
      PrintWrapped(out, Lead("", ""), std::string("repair: ") + operation.hint);
    }
  }
}

}  // namespace vexcld::tool
