#include "report/outputs/csv_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "report/base/fraction.h"
#include "report/base/html_text.h"

namespace report {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

constexpr std::size_t kPiece = 64 * 1024;

class Csv {
 public:
  Csv(std::string_view header, const ByteSink& sink) : sink_(sink) {
    out_ += kBom;
    out_ += header;
    out_ += "\r\n";
  }
  Csv& Text(std::string_view utf8) {
    Separate();
    AppendCsvField(utf8, &out_);
    return *this;
  }
  Csv& Name(std::string_view bytes) { return Text(DisplayText(bytes)); }
  Csv& Int(std::int64_t value) {
    Separate();
    out_ += std::to_string(value);
    return *this;
  }
  Csv& Fraction(std::int64_t millionths) {
    Separate();
    AppendMillionths(millionths, &out_);
    return *this;
  }
  Csv& Year(double mean) {
    Separate();
    if (mean > 0) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.2f", mean);
      out_ += buffer;
    }
    return *this;
  }
  // Ends the row; hands a full piece to the sink.
  core::Status End() {
    out_ += "\r\n";
    first_ = true;
    return out_.size() >= kPiece ? Flush() : core::Status();
  }
  core::Status Flush() {
    core::Status status = sink_(out_);
    out_.clear();
    return status;
  }

 private:
  void Separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  const ByteSink& sink_;
  std::string out_;
  bool first_ = true;
};

// Vertices by papers, then full count, descending; ties by number.
std::vector<std::uint32_t> ByPapers(const VertexPapers& p) {
  std::vector<std::uint32_t> order(p.papers.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (p.papers[a] != p.papers[b]) return p.papers[a] > p.papers[b];
    if (p.strength[a] != p.strength[b]) return p.strength[a] > p.strength[b];
    return a < b;
  });
  return order;
}

// The indices of the pairs of `edges` (self-pairs left out) by papers,
// then full count, descending; ties by vertex numbers.
template <typename Index>
std::vector<Index> PairOrder(const std::vector<Edge>& edges) {
  std::vector<Index> out;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].low != edges[i].high) out.push_back(static_cast<Index>(i));
  }
  std::sort(out.begin(), out.end(), [&](Index x, Index y) {
    const Edge& a = edges[x];
    const Edge& b = edges[y];
    if (a.papers != b.papers) return a.papers > b.papers;
    if (a.count != b.count) return a.count > b.count;
    if (a.low != b.low) return a.low < b.low;
    return a.high < b.high;
  });
  return out;
}

// Calls row(edge) for the pairs in that order. The order takes 4 bytes a
// pair where the edges allow, an eighth of the edges themselves.
template <typename Row>
core::Status ForEachPairByPapers(const std::vector<Edge>& edges,
                                 const Row& row) {
  auto each = [&](const auto& order) {
    for (const auto i : order) RETURN_IF_ERROR(row(edges[i]));
    return core::Status();
  };
  if (edges.size() <= UINT32_MAX) return each(PairOrder<std::uint32_t>(edges));
  return each(PairOrder<std::size_t>(edges));
}

core::Status Institutions(const ReportModel& m, const ByteSink& sink) {
  Csv csv(
      "vertex,label,name,country,papers,full_count,fractional_count,"
      "paper_strength,addresses,degree,community,mean_year",
      sink);
  const VertexPapers& p = m.institution_papers;
  for (std::uint32_t v : ByPapers(p)) {
    const std::uint32_t k = m.profile.country[v];
    csv.Int(v + 1)
        .Name(m.institutions.labels[v])
        .Name(m.readable[v])
        .Name(k == kNoCountry ? std::string_view() : m.countries.names[k])
        .Int(p.papers[v])
        .Int(p.strength[v])
        .Fraction(p.fstrength[v])
        .Int(p.pstrength[v])
        .Int(m.profile.addresses[v])
        .Int(m.measures.degree[v])
        .Int(m.measures.community[v] + 1)
        .Year(p.mean_year[v]);
    RETURN_IF_ERROR(csv.End());
  }
  return csv.Flush();
}

core::Status Pairs(const ReportModel& m, const ByteSink& sink) {
  Csv csv(
      "vertex_a,vertex_b,label_a,label_b,name_a,name_b,papers,full_count,"
      "fractional_count",
      sink);
  RETURN_IF_ERROR(ForEachPairByPapers(m.institutions.edges, [&](const Edge& e) {
    csv.Int(e.low + 1)
        .Int(e.high + 1)
        .Name(m.institutions.labels[e.low])
        .Name(m.institutions.labels[e.high])
        .Name(m.readable[e.low])
        .Name(m.readable[e.high])
        .Int(e.papers)
        .Int(e.count)
        .Fraction(e.millionths);
    return csv.End();
  }));
  return csv.Flush();
}

core::Status Countries(const Corpus& corpus, const ReportModel& m,
                       const ByteSink& sink) {
  Csv csv(
      "vertex,country,papers,full_count,fractional_count,addresses,"
      "domestic_papers,domestic_full_count,domestic_fractional_count",
      sink);
  const std::size_t n = m.countries.names.size();
  std::vector<std::int64_t> addresses(n, 0);
  for (std::uint32_t id : corpus.address_country) {
    ++addresses[m.country_numbering.vertex_of_name[id]];
  }
  std::vector<const Edge*> domestic(n, nullptr);
  for (const Edge& e : m.countries.edges) {
    if (e.low == e.high) domestic[e.low] = &e;
  }
  const VertexPapers& p = m.country_papers;
  for (std::uint32_t k : ByPapers(p)) {
    const Edge* d = domestic[k];
    csv.Int(k + 1)
        .Name(m.countries.names[k])
        .Int(p.papers[k])
        .Int(p.strength[k])
        .Fraction(p.fstrength[k])
        .Int(addresses[k])
        .Int(d == nullptr ? 0 : d->papers)
        .Int(d == nullptr ? 0 : d->count)
        .Fraction(d == nullptr ? 0 : d->millionths);
    RETURN_IF_ERROR(csv.End());
  }
  return csv.Flush();
}

core::Status CountryPairs(const ReportModel& m, const ByteSink& sink) {
  Csv csv(
      "vertex_a,vertex_b,country_a,country_b,papers,full_count,"
      "fractional_count",
      sink);
  RETURN_IF_ERROR(ForEachPairByPapers(m.countries.edges, [&](const Edge& e) {
    csv.Int(e.low + 1)
        .Int(e.high + 1)
        .Name(m.countries.names[e.low])
        .Name(m.countries.names[e.high])
        .Int(e.papers)
        .Int(e.count)
        .Fraction(e.millionths);
    return csv.End();
  }));
  return csv.Flush();
}

core::Status Years(const ReportModel& m, const ByteSink& sink) {
  Csv csv(
      "year,records,records_with_addresses,multi_institution_records,"
      "multi_country_records,institutions,countries",
      sink);
  for (const YearRow& y : m.years) {
    if (y.year == kNoYear) {
      csv.Text("no year");
    } else {
      csv.Int(y.year);
    }
    csv.Int(y.records)
        .Int(y.with_addresses)
        .Int(y.multi_institution)
        .Int(y.multi_country)
        .Int(y.institutions)
        .Int(y.countries);
    RETURN_IF_ERROR(csv.End());
  }
  return csv.Flush();
}

}  // namespace

void AppendCsvField(std::string_view text, std::string* out) {
  const bool formula =
      !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' ||
                        text[0] == '@' || text[0] == '\t' || text[0] == '\r');
  const bool quoted =
      formula || text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (!quoted) {
    *out += text;
    return;
  }
  *out += '"';
  if (formula) *out += '\'';
  for (char c : text) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

std::vector<CsvTable> CsvTables(const Corpus& corpus,
                                const ReportModel& model) {
  const ReportModel* m = &model;
  const Corpus* c = &corpus;
  return {
      {"institutions.csv",
       [m](const ByteSink& sink) { return Institutions(*m, sink); }},
      {"pairs.csv", [m](const ByteSink& sink) { return Pairs(*m, sink); }},
      {"countries.csv",
       [c, m](const ByteSink& sink) { return Countries(*c, *m, sink); }},
      {"country-pairs.csv",
       [m](const ByteSink& sink) { return CountryPairs(*m, sink); }},
      {"years.csv", [m](const ByteSink& sink) { return Years(*m, sink); }},
  };
}

}  // namespace report
