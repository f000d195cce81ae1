// Every figure the report shows, computed once from the networks and the
// measures; the page and its JSON data are written from this alone.
//
// Ordering rules, so that equal tables always give equal pages: top lists
// are by the figure, descending, ties by vertex number; pairs likewise, ties
// by the two vertex numbers.
#ifndef AFFILNET_REPORT_PAGE_FIGURES_H_
#define AFFILNET_REPORT_PAGE_FIGURES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/counting/country_names.h"
#include "report/counting/graph_measures.h"
#include "report/counting/networks.h"
#include "report/counting/papers.h"
#include "report/counting/record_filter.h"
#include "report/counting/years.h"
#include "report/names/variants.h"
#include "report/names/vertex_profile.h"
#include "report/runs/corpus.h"

namespace report {

inline constexpr std::size_t kTopRows = 25;
// The rows a table of the page holds (and sorts and searches); the CSV
// files hold every row.
inline constexpr std::size_t kPageRows = 2000;
inline constexpr std::size_t kCommunityRows = 100;
inline constexpr std::size_t kMapLabels = 30;
// The page lists this many candidates, each with a tick box for the
// thesaurus it writes.
inline constexpr std::size_t kVariantRows = 5000;
inline constexpr int kDefaultMapSize = 300;

// One counted network with its vertex names (names[v] for vertex v, the
// full name as read, trailing blanks removed).
struct CountedNetwork {
  std::vector<std::string> names;
  std::vector<std::string_view> labels;  // as the network files show them
  std::vector<Edge> edges;
};

struct Summary {
  std::int64_t runs = 0;
  std::int64_t records = 0;
  std::int64_t records_with_addresses = 0;
  std::int64_t addresses = 0;
  std::int64_t institutions = 0;
  std::int64_t edges = 0;  // self-pairs included, as in mtrx.net
  std::int64_t self_pairs = 0;
  std::int64_t dropped_edges = 0;  // fractional count 0: not in fmtrx.net
  std::int64_t components = 0;
  std::int64_t largest_component = 0;  // institutions in it
  std::int64_t countries = 0;
  // What the records filter did and found (record_filter.h).
  FilterCounts filter;
  // Rows of core without a year.
  std::int64_t no_year = 0;
  // 0 or 1 records, or no addresses: the input is likely not an export.
  bool looks_wrong = false;
};

struct InstitutionRow {
  std::uint32_t vertex = 0;
  std::string name;     // readable name, display text (valid UTF-8)
  std::string label;    // the vertex label, display text
  std::string country;  // the most frequent country of its addresses
  std::int64_t addresses = 0;
  std::int64_t papers = 0;
  std::int64_t pstrength = 0;
  double mean_year = 0;  // 0: none
  std::int64_t degree = 0;
  std::int64_t strength = 0;
  std::int64_t fstrength = 0;  // millionths
  std::int32_t community = 0;
  std::int32_t component = 0;
};

struct CountryRow {
  std::uint32_t vertex = 0;
  std::string name;  // display text
  std::int64_t addresses = 0;
  std::int64_t records = 0;   // records with an address in the country
  std::int64_t domestic = 0;  // self-pair count
  std::int64_t domestic_millionths = 0;
  std::int64_t papers = 0;           // as records
  std::int64_t domestic_papers = 0;  // self-pair papers
  std::int64_t strength = 0;         // full counts with other countries
  std::int64_t fstrength = 0;        // millionths
};

struct CommunityRow {
  std::int32_t community = 0;
  std::int64_t size = 0;           // institutions
  std::string name;                // its three largest institutions (by papers)
  std::string country;             // its main country (by papers), display text
  std::int64_t papers_inside = 0;  // records with a pair inside it
  std::int64_t papers_between = 0;  // records also naming another one
};

struct PairRow {
  Edge edge;
  // Display names of the two vertices.
  std::string low_name, high_name;
};

// A possible variant (variants.h): a name and the name it may be a
// variant of, with the evidence.
struct VariantRow {
  std::uint32_t variant = 0, target = 0;  // vertices
  std::string variant_name, target_name;  // display text of the labels
  std::int64_t variant_addresses = 0, target_addresses = 0;
  std::string country;  // display text
  double confidence = 0;
  double similarity = 0;
  std::vector<std::string_view> evidence;  // EvidenceNames
  std::int64_t shared_authors = 0;
  double author_weight = 0;
  std::vector<std::string> authors;  // display text, up to 3
  std::string cities;                // "variant's / target's main city"
  std::string c3;  // "variant's / target's own C3 organisations", or empty
};

struct MapNode {
  std::uint32_t row = 0;  // index into Figures::institutions
  double x = 0, y = 0;    // in map units (kMapWidth x kMapHeight)
  double radius = 0;
  bool labelled = false;
};

struct MapLink {
  std::uint32_t from = 0, to = 0;  // indexes into Figures::map_nodes
  std::int64_t count = 0;
  std::int64_t millionths = 0;
  std::int64_t papers = 0;
};

// An institution that is not on the map, for the map's search, which can
// bring it onto the map: its figures and its strongest links to map nodes
// (`from` is the map node; `to` is unused).
inline constexpr std::size_t kOffMapLinks = 5;
struct OffMapInstitution {
  std::string name;     // display text
  std::string country;  // display text
  std::int64_t papers = 0;
  std::int64_t strength = 0;
  std::int64_t fstrength = 0;  // millionths
  std::int64_t degree = 0;
  double mean_year = 0;
  std::int32_t community = 0;
  std::vector<MapLink> links;  // by papers, the first kOffMapLinks
};

// A node of the country map: `row` indexes Figures::countries.
struct CountryMapNode {
  std::uint32_t row = 0;
  double x = 0, y = 0;
  std::int32_t community = 0;  // of the country network, largest first
  double mean_year = 0;        // 0: none
  std::int64_t degree = 0;
};

inline constexpr double kMapWidth = 1000;
inline constexpr double kMapHeight = 700;

struct Figures {
  Summary summary;
  std::vector<RunCounts> runs;
  // The institutions any table or the map shows, by vertex number.
  std::vector<InstitutionRow> institutions;
  std::vector<std::uint32_t> top_by_addresses;  // rows of institutions
  std::vector<std::uint32_t> top_by_degree;
  std::vector<std::uint32_t> top_by_strength;
  std::vector<std::uint32_t> top_by_papers;  // kPageRows, for the table
  std::vector<PairRow> top_pairs_by_count;   // self-pairs left out
  std::vector<PairRow> top_pairs_by_fraction;
  std::vector<PairRow> top_pairs_by_papers;  // kPageRows, for the table
  std::vector<CountryRow> countries;         // all, by papers
  std::vector<PairRow> top_country_pairs;    // international, by papers
  std::vector<CountryMerge> country_merges;
  std::vector<YearRow> years;
  std::vector<CommunityRow> communities;  // largest first
  std::int64_t communities_total = 0;
  std::int64_t country_pairs_total = 0;  // international
  std::vector<VariantRow> variants;      // the first kVariantRows
  std::int64_t variants_total = 0;       // the lines of variants.txt
  std::vector<MapNode> map_nodes;        // strongest first
  std::vector<MapLink> map_links;  // weakest first, so strong ones lie on top
  std::size_t map_size = 0;        // --top
  // Every other institution of the network, by vertex number.
  std::vector<OffMapInstitution> off_map;
  // Every country, in the order of `countries`, and the international
  // links between them (from, to: indexes of country_map_nodes).
  std::vector<CountryMapNode> country_map_nodes;
  std::vector<MapLink> country_map_links;  // weakest first
};

struct FigureInput {
  const Corpus* corpus = nullptr;
  const CountedNetwork* institutions = nullptr;
  const Numbering* institution_numbering = nullptr;
  const VertexMeasures* measures = nullptr;
  const CountedNetwork* countries = nullptr;
  const Numbering* country_numbering = nullptr;
  const VertexProfile* profile = nullptr;  // of the institution vertices
  const std::vector<Variant>* variants = nullptr;
  const std::vector<std::string>* readable = nullptr;  // by vertex
  const VertexPapers* papers = nullptr;
  const VertexPapers* country_papers = nullptr;
  const std::vector<YearRow>* years = nullptr;
  const FilterCounts* filter = nullptr;
  const std::vector<CountryMerge>* country_merges = nullptr;
  std::size_t map_size = kDefaultMapSize;
};

// Computes the figures; the map layout comes from LayOut (igraph).
core::Status ComputeFigures(const FigureInput& input, Figures* out);

}  // namespace report

#endif  // AFFILNET_REPORT_PAGE_FIGURES_H_
