/*
 * Turns the computed figures into one JSON object, appended to the caller's string through a
 * single JsonWriter that the helpers share by reference. AppendReportData opens the object, calls
 * the helpers or writes arrays inline in a fixed key order, and closes it at the end. Each helper
 * writes its own key and closes what it opened, so the calls can follow one another at the same
 * level. Nothing is sorted or filtered here: arrays keep the order of the figures, because other
 * parts of the JSON and the page point into them by position.
 */
#include "report/page/report_data.h"

#include "report/base/html_text.h"
#include "report/base/json_writer.h"

namespace report {
namespace {

// Decimals for the values held as double. Fractional counts do not use these: they are held in
// whole millionths and go through Millionths.
constexpr int kShareDecimals = 4;
constexpr int kMapDecimals = 1;
constexpr int kScoreDecimals = 3;
constexpr int kYearDecimals = 2;

// Writes row indexes unshifted, from 0, because they are positions in the "institutions" array and
// not vertex numbers.
void Rows(JsonWriter& j, const char* key,
          const std::vector<std::uint32_t>& rows) {
  j.Key(key).BeginArray();
  for (std::uint32_t row : rows) j.Int(row);
  j.EndArray();
}

// Serves institution pairs and country pairs alike. The ends of an edge are numbered from 0 in
// memory and from 1 in the output, so an edge between 0 and 4 is written with low 1 and high 5.
void Pairs(JsonWriter& j, const char* key, const std::vector<PairRow>& rows) {
  j.Key(key).BeginArray();
  for (const PairRow& p : rows) {
    j.BeginObject()
        .Key("low")
        .Int(p.edge.low + 1)
        .Key("high")
        .Int(p.edge.high + 1)
        .Key("low_name")
        .String(p.low_name)
        .Key("high_name")
        .String(p.high_name)
        .Key("papers")
        .Int(p.edge.papers)
        .Key("count")
        .Int(p.edge.count)
        .Key("fraction")
        .Millionths(p.edge.millionths)
        .EndObject();
  }
  j.EndArray();
}

// [from,to,papers,count,fraction] each: maps hold tens of thousands.
void MapLinks(JsonWriter& j, const std::vector<MapLink>& links) {
  // The ends are positions in the "nodes" array of the same map, counted from 0, so they get no +
  // 1 as vertex numbers do. The order of the five values is the format: with no keys, a reader can
  // tell them apart by position alone.
  j.Key("links").BeginArray();
  for (const MapLink& l : links) {
    j.BeginArray()
        .Int(l.from)
        .Int(l.to)
        .Int(l.papers)
        .Int(l.count)
        .Millionths(l.millionths)
        .EndArray();
  }
  j.EndArray();
}

void WriteYears(JsonWriter& j, const std::vector<YearRow>& years) {
  j.Key("years").BeginArray();
  for (const YearRow& y : years) {
    j.BeginObject().Key("year");
    // The value is a string for records without a year and a number otherwise, so a reader has to
    // allow for both types under one key.
    if (y.year == kNoYear) {
      j.String("no year");
    } else {
      j.Int(y.year);
    }
    j.Key("records")
        .Int(y.records)
        .Key("records_with_addresses")
        .Int(y.with_addresses)
        .Key("multi_institution")
        .Int(y.multi_institution)
        .Key("multi_country")
        .Int(y.multi_country)
        .Key("institutions")
        .Int(y.institutions)
        .Key("countries")
        .Int(y.countries)
        .EndObject();
  }
  j.EndArray();
}

// The total is written from its own field and not from the length of the array, so a reader need
// not take the listed communities for all of them. Community numbers are shifted to count from 1,
// as in the institution rows.
void WriteCommunities(JsonWriter& j, const Figures& f) {
  j.Key("communities_total").Int(f.communities_total);
  j.Key("communities").BeginArray();
  for (const CommunityRow& c : f.communities) {
    j.BeginObject()
        .Key("community")
        .Int(c.community + 1)
        .Key("name")
        .String(c.name)
        .Key("country")
        .String(c.country)
        .Key("size")
        .Int(c.size)
        .Key("papers_inside")
        .Int(c.papers_inside)
        .Key("papers_between")
        .Int(c.papers_between)
        .EndObject();
  }
  j.EndArray();
  j.Key("country_merges").BeginArray();
  for (const CountryMerge& m : f.country_merges) {
    // The names of a merge pass through DisplayText, unlike the names in the other rows, which are
    // written just as the figures hold them.
    j.BeginObject()
        .Key("from")
        .String(DisplayText(m.from))
        .Key("to")
        .String(DisplayText(m.to))
        .EndObject();
  }
  j.EndArray();
}

void WriteSummary(JsonWriter& j, const Summary& s) {
  // An empty network gets a share of 0 instead of a division by zero. The casts keep the division
  // from being done in integers: a largest component of 3 among 7 institutions gives 0.4286, not
  // 0.
  const double share = s.institutions == 0
                           ? 0
                           : static_cast<double>(s.largest_component) /
                                 static_cast<double>(s.institutions);
  // The limits (s.filter.filter) are written beside the counts of what they left out (s.filter),
  // so the numbers can be read without knowing how the program was run. The threshold
  // kManyInstitutions is written too, since the two many_institution counts mean nothing without
  // it.
  j.Key("summary")
      .BeginObject()
      .Key("runs")
      .Int(s.runs)
      .Key("records")
      .Int(s.records)
      .Key("records_with_addresses")
      .Int(s.records_with_addresses)
      .Key("addresses")
      .Int(s.addresses)
      .Key("institutions")
      .Int(s.institutions)
      .Key("edges")
      .Int(s.edges)
      .Key("self_pairs")
      .Int(s.self_pairs)
      .Key("dropped_edges")
      .Int(s.dropped_edges)
      .Key("components")
      .Int(s.components)
      .Key("largest_component")
      .Int(s.largest_component)
      .Key("largest_component_share")
      .Fixed(share, kShareDecimals)
      .Key("countries")
      .Int(s.countries)
      .Key("no_year")
      .Int(s.no_year)
      .Key("many_institutions")
      .Int(kManyInstitutions)
      .Key("many_institution_records")
      .Int(s.filter.many_records)
      .Key("many_institution_pairs")
      .Int(s.filter.many_pairs)
      .Key("all_pairs")
      .Int(s.filter.all_pairs)
      .Key("max_institutions")
      .Int(s.filter.filter.max_institutions)
      .Key("left_out_over_max")
      .Int(s.filter.over_limit)
      .Key("first_year")
      .Int(s.filter.filter.first_year)
      .Key("last_year")
      .Int(s.filter.filter.last_year)
      .Key("left_out_by_years")
      .Int(s.filter.outside_years)
      .Key("input_looks_wrong")
      .Bool(s.looks_wrong)
      .EndObject();
}

}  // namespace

void AppendReportData(const Figures& f, std::string* out) {
  JsonWriter j(out);
  // This outermost object stays open through all the calls below and is closed by the last
  // EndObject of the function, so a new top-level key has to be written before that and outside
  // the nested "map" and "country_map" objects.
  j.BeginObject().Key("format").Int(1);
  WriteSummary(j, f.summary);
  j.Key("runs").BeginArray();
  for (const RunCounts& r : f.runs) {
    j.BeginObject()
        .Key("records")
        .Int(r.records)
        .Key("records_with_addresses")
        .Int(r.records_with_addresses)
        .Key("addresses")
        .Int(r.addresses)
        .EndObject();
  }
  j.EndArray();
  // The position of a row matters: the top_by lists and the map nodes refer to it by index.
  // Leaving a row out or sorting here would make them point at other institutions.
  j.Key("institutions").BeginArray();
  for (const InstitutionRow& r : f.institutions) {
    // Vertex, community and component are numbered from 0 in memory and shifted here; the first
    // institution has vertex 1. The strengths differ in kind: strength is a whole count, fstrength
    // a count of millionths, so 1500000 is written as 1.500000.
    j.BeginObject()
        .Key("vertex")
        .Int(r.vertex + 1)
        .Key("name")
        .String(r.name)
        .Key("label")
        .String(r.label)
        .Key("country")
        .String(r.country)
        .Key("addresses")
        .Int(r.addresses)
        .Key("papers")
        .Int(r.papers)
        .Key("pstrength")
        .Int(r.pstrength)
        .Key("mean_year")
        .Fixed(r.mean_year, kYearDecimals)
        .Key("degree")
        .Int(r.degree)
        .Key("strength")
        .Int(r.strength)
        .Key("fstrength")
        .Millionths(r.fstrength)
        .Key("community")
        .Int(r.community + 1)
        .Key("component")
        .Int(r.component + 1)
        .EndObject();
  }
  j.EndArray();
  // These lists hold indexes into the array just written, so the rows themselves are not repeated.
  Rows(j, "top_by_addresses", f.top_by_addresses);
  Rows(j, "top_by_degree", f.top_by_degree);
  Rows(j, "top_by_strength", f.top_by_strength);
  Rows(j, "top_by_papers", f.top_by_papers);
  Pairs(j, "top_pairs_by_count", f.top_pairs_by_count);
  Pairs(j, "top_pairs_by_fraction", f.top_pairs_by_fraction);
  Pairs(j, "top_pairs_by_papers", f.top_pairs_by_papers);
  // The country map's nodes refer to these rows by index, so the order has to stay that of
  // f.countries. The keys "count" and "fraction" carry what the institution rows call "strength"
  // and "fstrength".
  j.Key("countries").BeginArray();
  for (const CountryRow& c : f.countries) {
    j.BeginObject()
        .Key("vertex")
        .Int(c.vertex + 1)
        .Key("name")
        .String(c.name)
        .Key("addresses")
        .Int(c.addresses)
        .Key("records")
        .Int(c.records)
        .Key("domestic")
        .Int(c.domestic)
        .Key("domestic_fraction")
        .Millionths(c.domestic_millionths)
        .Key("papers")
        .Int(c.papers)
        .Key("count")
        .Int(c.strength)
        .Key("fraction")
        .Millionths(c.fstrength)
        .Key("domestic_papers")
        .Int(c.domestic_papers)
        .EndObject();
  }
  j.EndArray();
  // Here low and high are country vertices, not institution vertices, though the shape is that of
  // the other pair lists.
  Pairs(j, "top_country_pairs", f.top_country_pairs);
  j.Key("country_pairs_total").Int(f.country_pairs_total);
  WriteYears(j, f.years);
  WriteCommunities(j, f);
  j.Key("variants_total").Int(f.variants_total);
  // AppendVariantsSection stores the index of each row in its tick box, and the page's script
  // looks up this array with it. Both loops must therefore run over f.variants in the same order
  // and skip nothing, or a ticked row would put another pair of names into the thesaurus.
  j.Key("variants").BeginArray();
  for (const VariantRow& v : f.variants) {
    j.BeginObject()
        .Key("vertex")
        .Int(v.variant + 1)
        .Key("name")
        .String(v.variant_name)
        .Key("addresses")
        .Int(v.variant_addresses)
        .Key("target")
        .Int(v.target + 1)
        .Key("target_name")
        .String(v.target_name)
        .Key("target_addresses")
        .Int(v.target_addresses)
        .Key("country")
        .String(v.country)
        .Key("confidence")
        .Fixed(v.confidence, kScoreDecimals)
        .Key("similarity")
        .Fixed(v.similarity, kScoreDecimals)
        .Key("evidence")
        .BeginArray();
    // The chain above leaves the "evidence" array open for this loop. The next chain closes it and
    // opens "authors" in the same way, so the three statements belong together.
    for (std::string_view e : v.evidence) j.String(e);
    j.EndArray()
        .Key("shared_authors")
        .Int(v.shared_authors)
        .Key("author_weight")
        .Fixed(v.author_weight, kScoreDecimals)
        .Key("authors")
        .BeginArray();
    for (const std::string& a : v.authors) j.String(a);
    j.EndArray().EndObject();
  }
  j.EndArray();
  // The size is the number of institutions asked for; the "nodes" array is shorter when the
  // network has fewer.
  j.Key("map").BeginObject().Key("size").Int(
      static_cast<std::int64_t>(f.map_size));
  j.Key("nodes").BeginArray();
  // The row is an index from 0 into "institutions", where name, community and mean year are found.
  // The place of a node in this array is in turn what the links refer to.
  for (const MapNode& n : f.map_nodes) {
    j.BeginObject()
        .Key("row")
        .Int(n.row)
        .Key("x")
        .Fixed(n.x, kMapDecimals)
        .Key("y")
        .Fixed(n.y, kMapDecimals)
        .Key("r")
        .Fixed(n.radius, kMapDecimals)
        .Key("label")
        .Bool(n.labelled)
        .EndObject();
  }
  j.EndArray();
  MapLinks(j, f.map_links);
  // Still inside "map": the two closing calls after this loop end the array and then the map
  // object.
  j.Key("off_map").BeginArray();
  for (const OffMapInstitution& o : f.off_map) {
    j.BeginObject()
        .Key("name")
        .String(o.name)
        .Key("country")
        .String(o.country)
        .Key("papers")
        .Int(o.papers)
        .Key("strength")
        .Int(o.strength)
        .Key("fstrength")
        .Millionths(o.fstrength)
        .Key("degree")
        .Int(o.degree)
        .Key("mean_year")
        .Fixed(o.mean_year, kYearDecimals)
        .Key("community")
        .Int(o.community + 1)
        .Key("links")
        .BeginArray();
    // Four values instead of the five of MapLinks: from is the index of the map node, and the
    // other end is left out because it is the institution that holds the list.
    for (const MapLink& l : o.links) {
      j.BeginArray()
          .Int(l.from)
          .Int(l.papers)
          .Int(l.count)
          .Millionths(l.millionths)
          .EndArray();
    }
    j.EndArray().EndObject();
  }
  j.EndArray().EndObject();
  // These nodes carry community, mean year and degree themselves, because the rows of "countries"
  // do not have them. They carry no radius and no label flag, unlike the institution nodes.
  j.Key("country_map").BeginObject().Key("nodes").BeginArray();
  for (const CountryMapNode& n : f.country_map_nodes) {
    j.BeginObject()
        .Key("row")
        .Int(n.row)
        .Key("x")
        .Fixed(n.x, kMapDecimals)
        .Key("y")
        .Fixed(n.y, kMapDecimals)
        .Key("community")
        .Int(n.community + 1)
        .Key("mean_year")
        .Fixed(n.mean_year, kYearDecimals)
        .Key("degree")
        .Int(n.degree)
        .EndObject();
  }
  j.EndArray();
  MapLinks(j, f.country_map_links);
  // Closes "country_map" and then the outermost object, which completes the JSON text.
  j.EndObject().EndObject();
}

}  // namespace report
