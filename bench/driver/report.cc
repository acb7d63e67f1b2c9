#include "bench/driver/report.h"

#include <cstdio>
#include <sstream>

namespace bench {
namespace {

// About three significant digits, without exponents.
std::string Number(double v) {
  char text[32];
  double a = v < 0 ? -v : v;
  const char* format = a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : a >= 1 ? "%.2f" : "%.3f";
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Counts stay whole numbers.
std::string Figure(const Spread& s, double v) {
  for (double run : s.runs) {
    if (run != static_cast<double>(static_cast<long long>(run))) return Number(v);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

std::string Cell(const Spread& s, const char* dash) {
  if (!s.known) return "n/a";
  if (s.runs.size() < 2) return Figure(s, s.median);
  return Figure(s, s.median) + " (" + Figure(s, s.min) + dash + Figure(s, s.max) + ")";
}

bool HasRatio(const Row& row) {
  return row.project.known && row.baseline.known && row.baseline.median > 0;
}

std::string Ratio(const Row& row) {
  return HasRatio(row) ? Number(row.project.median / row.baseline.median) + "x" : "n/a";
}

std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string JsonNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string JsonSpread(const Spread& s) {
  if (!s.known) return "null";
  std::string runs;
  for (double v : s.runs)
    runs += (runs.empty() ? "" : ", ") + JsonNumber(v);
  return "{\"median\": " + JsonNumber(s.median) + ", \"min\": " + JsonNumber(s.min) +
         ", \"max\": " + JsonNumber(s.max) + ", \"runs\": [" + runs + "]}";
}

}  // namespace

std::string TextTable(const Report& report) {
  size_t width = 12;
  for (const Row& row : report.rows)
    width = std::max(width, row.label.size() + 2);
  std::ostringstream out;
  out << Pad("measurement", width) << Pad("project", 28) << Pad("baseline", 28) << "ratio\n";
  for (const Row& row : report.rows) {
    out << Pad(row.label, width) << Pad(Cell(row.project, "-"), 28)
        << Pad(Cell(row.baseline, "-"), 28) << Ratio(row) << "\n";
  }
  return out.str();
}

std::string MarkdownTable(const Report& report) {
  std::ostringstream out;
  out << "| measurement | project | baseline | ratio |\n|---|---|---|---|\n";
  for (const Row& row : report.rows) {
    out << "| " << row.label << " | " << Cell(row.project, "–") << " | " << Cell(row.baseline, "–")
        << " | " << Ratio(row) << " |\n";
  }
  return out.str();
}

std::string Json(const Report& report) {
  std::ostringstream out;
  out << "{\n  \"mode\": " << JsonText(report.mode)
      << ",\n  \"repetitions\": " << report.repetitions
      << ",\n  \"seconds\": " << JsonNumber(report.seconds) << ",\n  \"measurements\": [\n";
  for (size_t i = 0; i < report.rows.size(); ++i) {
    const Row& row = report.rows[i];
    out << "    {\"id\": " << JsonText(row.id) << ", \"label\": " << JsonText(row.label)
        << ",\n     \"project\": " << JsonSpread(row.project)
        << ",\n     \"baseline\": " << JsonSpread(row.baseline) << ",\n     \"ratio\": "
        << (HasRatio(row) ? JsonNumber(row.project.median / row.baseline.median) : "null") << "}"
        << (i + 1 < report.rows.size() ? ",\n" : "\n");
  }
  out << "  ],\n  \"by_printer_count\": [\n";
  for (size_t i = 0; i < report.series.size(); ++i) {
    const SeriesPoint& p = report.series[i];
    out << "    {\"printers\": " << p.printers
        << ",\n     \"cpu_per_change_ms\": {\"project\": " << JsonSpread(p.projectCpu)
        << ", \"baseline\": " << JsonSpread(p.baselineCpu) << "}"
        << ",\n     \"change_to_wire_ms\": {\"project\": " << JsonSpread(p.projectLatency)
        << ", \"baseline\": " << JsonSpread(p.baselineLatency) << "}"
        << ",\n     \"opening_ms\": {\"project\": " << JsonSpread(p.projectOpening)
        << ", \"baseline\": " << JsonSpread(p.baselineOpening) << "}}"
        << (i + 1 < report.series.size() ? ",\n" : "\n");
  }
  out << "  ],\n  \"notes\": [";
  for (size_t i = 0; i < report.notes.size(); ++i)
    out << (i == 0 ? "" : ", ") << JsonText(report.notes[i]);
  out << "]\n}\n";
  return out.str();
}

std::string PlotData(const Report& report) {
  std::ostringstream out;
  out << "# printers, then median min max of: project CPU, baseline CPU (ms per change),"
         " project latency, baseline latency (ms)\n";
  for (const SeriesPoint& p : report.series) {
    out << p.printers;
    for (const Spread* s : {&p.projectCpu, &p.baselineCpu, &p.projectLatency, &p.baselineLatency})
      out << " " << JsonNumber(s->median) << " " << JsonNumber(s->min) << " " << JsonNumber(s->max);
    out << "\n";
  }
  return out.str();
}

}  // namespace bench
