/*
 * Fills one Figures object from a corpus, its two counted networks and their measures.
 * ComputeFigures runs a FigureMaker once, and the steps of that class share its members. Addresses
 * and countries per vertex come first; the choice of institutions then fixes the map's vertices
 * and the row of each shown institution, which the map step reads. Country rows must stand before
 * the country map, whose nodes index them. The two map steps return a status, since laying out and
 * measuring a network can fail; the other steps have no way to report an error.
 */
#include "report/page/figures.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "report/base/html_text.h"
#include "report/counting/map_geometry.h"
#include "report/names/community_names.h"
#include "report/names/variant_names.h"

namespace report {
namespace {

using core::Status;

constexpr double kMapMargin = 40;
constexpr double kMaxRadius = 18;
// Since the radius goes with the square root of the address share, this floor takes over below
// (1.5 / 18) squared, 1/144 of the largest address count.
constexpr double kMinRadius = 1.5;
// The least room between two nodes of the map, in map units: more than the
// rounding of positions to a tenth can take away.
constexpr double kMapNodeGap = 1;

// The first `limit` of `items` by `before`, in that order.
template <typename T, typename Less>
std::vector<T> Top(std::vector<T> items, std::size_t limit, Less before) {
  // A limit beyond the size returns all items, sorted. partial_sort is not stable, so `before` has
  // to settle ties itself, or equal items come out in no fixed order.
  const std::size_t n = std::min(limit, items.size());
  std::partial_sort(items.begin(), items.begin() + static_cast<long>(n),
                    items.end(), before);
  items.resize(n);
  return items;
}

// Rounds to one decimal, halves away from zero: 0.25 becomes 2.5, then 3, then 0.3.
double Rounded(double value) { return std::round(value * 10) / 10; }

// Keeps references to the input and the result, so both must outlive it. Run suits a single call
// on an empty result, because the steps add to totals and append rows.
class FigureMaker {
 public:
  // No pointer of the input is tested for null, here or in the steps, so the caller must set them
  // all.
  FigureMaker(const FigureInput& input, Figures* out)
      : in_(input), out_(*out), m_(*input.measures), papers_(input.papers) {}

  // MakeMap comes last because it needs the rows of ChooseInstitutions and, for the country map,
  // those of MakeCountries. CountAddresses comes first because most of the later steps read its
  // two vectors.
  Status Run() {
    out_.map_size = in_.map_size;
    out_.runs = in_.corpus->runs;
    CountAddresses();
    MakeSummary();
    ChooseInstitutions();
    MakePairs();
    MakeCountries();
    MakeCommunities();
    out_.years = *in_.years;
    out_.country_merges = *in_.country_merges;
    MakeVariants();
    return MakeMap();
  }

 private:
  std::size_t VertexCount() const { return in_.institutions->names.size(); }

  // Both vectors are indexed by institution vertex without a bounds test later on, so the profile
  // must hold an entry for every vertex.
  void CountAddresses() {
    addresses_ = in_.profile->addresses;
    country_of_ = in_.profile->country;
  }

  void MakeSummary() {
    Summary& s = out_.summary;
    s.runs = static_cast<std::int64_t>(in_.corpus->runs.size());
    for (const RunCounts& r : in_.corpus->runs) {
      s.records += r.records;
      s.records_with_addresses += r.records_with_addresses;
      s.addresses += r.addresses;
    }
    s.institutions = static_cast<std::int64_t>(VertexCount());
    s.edges = static_cast<std::int64_t>(in_.institutions->edges.size());
    // The two tests are independent: a self-pair whose fractional count is 0 raises both figures.
    for (const Edge& e : in_.institutions->edges) {
      if (e.low == e.high) ++s.self_pairs;
      if (e.millionths == 0) ++s.dropped_edges;
    }
    s.components = static_cast<std::int64_t>(m_.component_sizes.size());
    // The first size is taken as the largest, so component_sizes has to come in descending order;
    // a network without components gives 0.
    s.largest_component =
        m_.component_sizes.empty() ? 0 : m_.component_sizes.front();
    s.countries = static_cast<std::int64_t>(in_.countries->names.size());
    s.filter = *in_.filter;
    for (const YearRow& y : *in_.years) {
      if (y.year == kNoYear) s.no_year = y.records;
    }
    s.looks_wrong = s.records <= 1 || s.addresses == 0;
  }

  // Ties by `then` (when given), then by vertex number.
  std::vector<std::uint32_t> TopVertices(
      const std::vector<std::int64_t>& figure, std::size_t limit,
      const std::vector<std::int64_t>* then = nullptr) const {
    // Vertex numbers are sorted, not the figures themselves, so the result can index any vector
    // kept by vertex. Figures 5, 9, 9, 2 with a limit of 2 give vertices 1 and 2.
    std::vector<std::uint32_t> all(VertexCount());
    std::iota(all.begin(), all.end(), 0u);
    return Top(std::move(all), limit, [&](std::uint32_t a, std::uint32_t b) {
      if (figure[a] != figure[b]) return figure[a] > figure[b];
      if (then != nullptr && (*then)[a] != (*then)[b]) {
        return (*then)[a] > (*then)[b];
      }
      return a < b;
    });
  }

  // Picks the top lists as vertex numbers, makes one row for each institution however many lists
  // name it, then turns the lists into row indexes. Lists 7, 2 and 2, 5 make rows 0, 1, 2 for
  // vertices 2, 5, 7, and the lists become 2, 0 and 0, 1.
  void ChooseInstitutions() {
    const auto by_addresses = TopVertices(addresses_, kTopRows);
    const auto by_degree = TopVertices(m_.degree, kTopRows);
    const auto by_strength = TopVertices(m_.fstrength, kTopRows);
    const auto by_papers =
        TopVertices(papers_->papers, kPageRows, &papers_->strength);
    // Stays a list of vertex numbers in descending order of pstrength; MakeMap relies on that
    // order when it labels only the first kMapLabels nodes.
    map_vertices_ = TopVertices(papers_->pstrength, in_.map_size);
    std::vector<std::uint32_t> shown;
    // The cast gives all five pointers the same const type, without which the type of the braced
    // list could not be deduced.
    for (const std::vector<std::uint32_t>* list :
         {&by_addresses, &by_degree, &by_strength, &by_papers,
          static_cast<const std::vector<std::uint32_t>*>(&map_vertices_)}) {
      shown.insert(shown.end(), list->begin(), list->end());
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first; it also puts
    // the rows in vertex order.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    for (std::uint32_t v : shown) {
      row_of_[v] = static_cast<std::uint32_t>(out_.institutions.size());
      out_.institutions.push_back(MakeRow(v));
    }
    // The lookup with at() cannot miss here, because each vertex of these lists went into `shown`
    // and so has a row.
    auto rows = [&](const std::vector<std::uint32_t>& vertices) {
      std::vector<std::uint32_t> out;
      for (std::uint32_t v : vertices) out.push_back(row_of_.at(v));
      return out;
    };
    out_.top_by_addresses = rows(by_addresses);
    out_.top_by_degree = rows(by_degree);
    out_.top_by_strength = rows(by_strength);
    out_.top_by_papers = rows(by_papers);
  }

  // Reads each per-vertex vector at v unchecked, so v must be below VertexCount. An institution
  // without a country keeps an empty country text.
  InstitutionRow MakeRow(std::uint32_t v) const {
    InstitutionRow row;
    row.vertex = v;
    row.name = DisplayText((*in_.readable)[v]);
    row.label = DisplayText(in_.institutions->labels[v]);
    row.papers = papers_->papers[v];
    row.pstrength = papers_->pstrength[v];
    row.mean_year = papers_->mean_year[v];
    if (country_of_[v] != kNoCountry) {
      row.country = DisplayText(in_.countries->names[country_of_[v]]);
    }
    row.addresses = addresses_[v];
    row.degree = m_.degree[v];
    row.strength = m_.strength[v];
    row.fstrength = m_.fstrength[v];
    row.community = m_.community[v];
    row.component = m_.component[v];
    return row;
  }

  enum class Measure { kPapers, kCount, kFraction };

  // `names[v]`: the display name of vertex v, as read.
  static std::vector<PairRow> TopPairs(const CountedNetwork& network,
                                       const std::vector<std::string>& names,
                                       Measure measure, std::size_t limit) {
    auto figure = [measure](const Edge& e) -> std::int64_t {
      return measure == Measure::kPapers  ? e.papers
             : measure == Measure::kCount ? e.count
                                          : e.millionths;
    };
    // Of two edges with 7 papers and full counts 9 and 12, the one with 12 goes first. By count or
    // by fraction, a tie goes straight to the lower vertex numbers.
    auto before = [&](const Edge& a, const Edge& b) {
      const std::int64_t x = figure(a);
      const std::int64_t y = figure(b);
      if (x != y) return x > y;
      // Papers tie: the full count decides, as in the CSV tables.
      if (measure == Measure::kPapers && a.count != b.count) {
        return a.count > b.count;
      }
      if (a.low != b.low) return a.low < b.low;
      return a.high < b.high;
    };
    // The best so far, cut back whenever twice as many are held: no copy
    // of every edge.
    std::vector<Edge> links;
    for (const Edge& e : network.edges) {
      if (e.low == e.high) continue;
      links.push_back(e);
      // With a limit of 25 the list grows to 50 and is cut to 25. An edge cut here has 25 better
      // ones ahead of it, so it cannot belong to the final list.
      if (links.size() == 2 * limit)
        links = Top(std::move(links), limit, before);
    }
    // Edges added since the last cut stand unsorted at the end, so a last pass is needed even when
    // the list is already short enough.
    auto top = Top(std::move(links), limit, before);
    std::vector<PairRow> rows;
    for (const Edge& e : top) {
      rows.push_back(
          PairRow{e, DisplayText(names[e.low]), DisplayText(names[e.high])});
    }
    return rows;
  }

  void MakePairs() {
    const std::vector<std::string>& names = *in_.readable;
    out_.top_pairs_by_count =
        TopPairs(*in_.institutions, names, Measure::kCount, kTopRows);
    out_.top_pairs_by_fraction =
        TopPairs(*in_.institutions, names, Measure::kFraction, kTopRows);
    out_.top_pairs_by_papers =
        TopPairs(*in_.institutions, names, Measure::kPapers, kPageRows);
  }

  // Addresses and records are counted from the corpus, domestic figures come from the self-pair
  // edges, and the rest from country_papers. Until the sort, row k belongs to vertex k, so
  // everything filled in by vertex must be done before it.
  void MakeCountries() {
    const Corpus& c = *in_.corpus;
    const std::size_t n = in_.countries->names.size();
    std::vector<CountryRow> rows(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      rows[k].vertex = k;
      rows[k].name = DisplayText(in_.countries->names[k]);
    }
    std::vector<std::uint32_t> in_record;
    for (std::size_t r = 0; r < c.record_ends.size(); ++r) {
      // A record with addresses in countries 3, 3 and 7 adds 2 addresses to country 3 and 1 to
      // country 7, but only one record to each, which is why the list is made unique before
      // records are counted.
      in_record.clear();
      for (std::size_t a = c.record_begin(r); a < c.record_ends[r]; ++a) {
        const std::uint32_t k =
            in_.country_numbering->vertex_of_name[c.address_country[a]];
        ++rows[k].addresses;
        in_record.push_back(k);
      }
      std::sort(in_record.begin(), in_record.end());
      in_record.erase(std::unique(in_record.begin(), in_record.end()),
                      in_record.end());
      for (std::uint32_t k : in_record) ++rows[k].records;
    }
    // The values are set, not added, which presumes at most one self-pair edge per country. A
    // country without one keeps 0.
    for (const Edge& e : in_.countries->edges) {
      if (e.low != e.high) continue;
      rows[e.low].domestic = e.count;
      rows[e.low].domestic_millionths = e.millionths;
      rows[e.low].domestic_papers = e.papers;
    }
    const VertexPapers& p = *in_.country_papers;
    for (std::uint32_t k = 0; k < n; ++k) {
      rows[k].papers = p.papers[k];
      rows[k].strength = p.strength[k];
      rows[k].fstrength = p.fstrength[k];
    }
    // The rows start in vertex order and the sort is stable, so countries with equal papers stay
    // in the order of their vertex numbers.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CountryRow& a, const CountryRow& b) {
                       return a.papers > b.papers;
                     });
    if (rows.size() > kPageRows) rows.resize(kPageRows);
    out_.countries = std::move(rows);
    // Counted over all edges, because the pair list below stops at kPageRows.
    for (const Edge& e : in_.countries->edges) {
      if (e.low != e.high) ++out_.country_pairs_total;
    }
    out_.top_country_pairs = TopPairs(*in_.countries, in_.countries->names,
                                      Measure::kPapers, kPageRows);
  }

  // Each community named by its three institutions of most papers and the
  // country of most papers among its institutions; papers inside (a pair
  // of two of its institutions) and to others (a record that also names an
  // institution of another community).
  void MakeCommunities() {
    // Community numbers start at 0 and index community_sizes, so the first `shown` of them are the
    // ones that get a row.
    const std::size_t count = m_.community_sizes.size();
    const std::size_t shown = std::min(count, kCommunityRows);
    std::vector<std::unordered_map<std::uint32_t, std::int64_t>> countries(
        shown);
    for (std::uint32_t v = 0; v < VertexCount(); ++v) {
      const auto c = static_cast<std::size_t>(m_.community[v]);
      if (c >= shown) continue;
      if (country_of_[v] != kNoCountry) {
        // The sum runs over institutions, so papers that two institutions of one country share
        // count for both. It serves only to choose the main country.
        countries[c][country_of_[v]] += papers_->papers[v];
      }
    }
    const std::vector<std::string> names = NameCommunities(
        m_.community, shown, papers_->papers,
        [&](std::uint32_t v) { return DisplayText((*in_.readable)[v]); });
    std::vector<CommunityRow> rows(shown);
    for (std::size_t c = 0; c < shown; ++c) {
      CommunityRow& row = rows[c];
      row.community = static_cast<std::int32_t>(c);
      row.size = m_.community_sizes[c];
      row.name = names[c];
      std::uint32_t best = kNoCountry;
      // Starting at -1 lets a country whose institutions have 0 papers still be chosen. The map is
      // walked in no fixed order, so the lower vertex number has to decide a tie for the result to
      // be repeatable.
      std::int64_t most = -1;
      for (const auto& [k, papers] : countries[c]) {
        if (papers > most || (papers == most && k < best)) {
          best = k;
          most = papers;
        }
      }
      if (best != kNoCountry) {
        row.country = DisplayText(in_.countries->names[best]);
      }
    }
    const Corpus& corpus = *in_.corpus;
    std::vector<std::uint32_t> vertices;
    std::vector<std::pair<std::int32_t, std::uint32_t>> in_record;
    for (std::size_t r = 0; r < corpus.record_ends.size(); ++r) {
      vertices.clear();
      for (std::size_t a = corpus.record_begin(r); a < corpus.record_ends[r];
           ++a) {
        vertices.push_back(in_.institution_numbering
                               ->vertex_of_name[corpus.address_institution[a]]);
      }
      // An institution with two addresses in a record must appear once, or it would pass for a
      // pair inside its community.
      std::sort(vertices.begin(), vertices.end());
      vertices.erase(std::unique(vertices.begin(), vertices.end()),
                     vertices.end());
      in_record.clear();
      for (std::uint32_t v : vertices) {
        // With the community first in the pair, sorting brings the institutions of one community
        // together in a single run.
        in_record.emplace_back(m_.community[v], v);
      }
      std::sort(in_record.begin(), in_record.end());
      // After the sort, a first and last community that differ mean more than one is present. The
      // test for empty comes first because a record without addresses has no front or back.
      const bool several = !in_record.empty() &&
                           in_record.front().first != in_record.back().first;
      // Each turn takes the run i to j of one community. A record with institutions in communities
      // 0, 0 and 2 adds one to papers_inside of 0 and one to papers_between of both 0 and 2.
      for (std::size_t i = 0; i < in_record.size();) {
        std::size_t j = i;
        while (j < in_record.size() &&
               in_record[j].first == in_record[i].first) {
          ++j;
        }
        const auto c = static_cast<std::size_t>(in_record[i].first);
        if (c < shown) {
          if (j - i > 1) ++rows[c].papers_inside;
          if (several) ++rows[c].papers_between;
        }
        i = j;
      }
    }
    out_.communities = std::move(rows);
    out_.communities_total = static_cast<std::int64_t>(count);
  }

  // The total covers the whole list, while the rows stop at kVariantRows and keep the order given.
  // The country shown is the target's, not the variant's.
  void MakeVariants() {
    const std::vector<Variant>& all = *in_.variants;
    out_.variants_total = static_cast<std::int64_t>(all.size());
    const CountedNetwork& net = *in_.institutions;
    for (std::size_t i = 0; i < all.size() && i < kVariantRows; ++i) {
      const Variant& v = all[i];
      VariantRow row;
      row.variant = v.variant;
      row.target = v.target;
      row.variant_name = DisplayText(net.labels[v.variant]);
      row.target_name = DisplayText(net.labels[v.target]);
      row.variant_addresses = addresses_[v.variant];
      row.target_addresses = addresses_[v.target];
      if (country_of_[v.target] != kNoCountry) {
        row.country = DisplayText(in_.countries->names[country_of_[v.target]]);
      }
      row.confidence = v.confidence;
      row.similarity = v.similarity;
      row.evidence = EvidenceNames(v.evidence);
      row.shared_authors = v.shared_authors;
      row.author_weight = v.author_weight;
      row.cities = DisplayText(v.cities);
      row.c3 = DisplayText(v.c3);
      for (std::uint32_t author : v.examples) {
        row.authors.push_back(DisplayText(in_.corpus->author_shown[author]));
      }
      out_.variants.push_back(std::move(row));
    }
  }

  Status MakeMap() {
    const std::size_t n = map_vertices_.size();
    // Maps a vertex to its position in map_vertices_, or -1 when it is off the map. Nodes are
    // appended in that same order at the end, so these positions are also the indexes the links
    // need.
    std::vector<std::int32_t> map_index(VertexCount(), -1);
    for (std::size_t i = 0; i < n; ++i) {
      map_index[map_vertices_[i]] = static_cast<std::int32_t>(i);
    }
    std::vector<Link> links;
    std::vector<double> weights;
    for (const Edge& e : in_.institutions->edges) {
      if (e.low == e.high) continue;
      const std::int32_t a = map_index[e.low];
      const std::int32_t b = map_index[e.high];
      if (a < 0 || b < 0) continue;
      // A link without fractional weight does not pull in the layout.
      if (e.millionths > 0) {
        // The two lists grow together, so that entry i of `weights` belongs to entry i of `links`.
        links.emplace_back(a, b);
        weights.push_back(static_cast<double>(e.millionths));
      }
      // A link with fractional count 0 is still kept here, although the layout does not see it.
      out_.map_links.push_back(MapLink{static_cast<std::uint32_t>(a),
                                       static_cast<std::uint32_t>(b), e.count,
                                       e.millionths, e.papers});
    }
    MakeOffMap(map_index);
    std::stable_sort(out_.map_links.begin(), out_.map_links.end(),
                     [](const MapLink& a, const MapLink& b) {
                       return a.millionths < b.millionths;
                     });
    // Starting at 1 keeps the division below defined when no institution on the map has an
    // address.
    std::int64_t most = 1;
    for (std::uint32_t v : map_vertices_) most = std::max(most, addresses_[v]);
    std::vector<double> radii;
    std::vector<std::string_view> names;
    std::vector<std::int32_t> groups;
    // Radii, names and groups are filled in map order, to match the node numbers in the links.
    // With a largest count of 400, 100 addresses give 18 * 0.5 = 9, while 1 address gives 0.9 and
    // is raised to 1.5.
    for (std::uint32_t v : map_vertices_) {
      // Area in proportion to the addresses.
      radii.push_back(Rounded(
          std::max(kMinRadius,
                   kMaxRadius * std::sqrt(static_cast<double>(addresses_[v]) /
                                          static_cast<double>(most)))));
      names.push_back(in_.institutions->labels[v]);
      groups.push_back(m_.community[v]);
    }
    std::vector<Point> points;
    RETURN_IF_ERROR(LayOut(names, groups, links, weights, &points));
    // The radii passed in are the rounded ones the nodes store, so the spacing is worked out for
    // the sizes in the result.
    FitApart(Frame{kMapWidth, kMapHeight, kMapMargin}, radii, kMapNodeGap,
             &points);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t v = map_vertices_[i];
      MapNode node;
      node.row = row_of_.at(v);
      // Rounding moves a coordinate by at most 0.05, which brings two nodes closer by about 0.14
      // at most, well within kMapNodeGap.
      node.x = Rounded(points[i].x);
      node.y = Rounded(points[i].y);
      node.radius = radii[i];
      node.labelled = i < kMapLabels;
      out_.map_nodes.push_back(node);
    }
    return MakeCountryMap();
  }

  // The institutions off the map, each with its strongest links to map
  // nodes, so that a search can bring one onto the map beside its partners.
  void MakeOffMap(const std::vector<std::int32_t>& map_index) {
    // One pass over the edges gathers the links of all institutions, instead of a search through
    // the edges for each of them.
    std::vector<std::vector<MapLink>> links(VertexCount());
    for (const Edge& e : in_.institutions->edges) {
      if (e.low == e.high) continue;
      const std::int32_t a = map_index[e.low];
      const std::int32_t b = map_index[e.high];
      // Keeps the edges with exactly one end on the map. If vertex 4 is node 2 and vertex 9 is off
      // the map, the edge 4-9 gives a = 2 and b = -1, so vertex 9 receives a link from node 2.
      if ((a < 0) == (b < 0)) continue;
      const std::uint32_t off = a < 0 ? e.low : e.high;
      links[off].push_back(MapLink{static_cast<std::uint32_t>(a < 0 ? b : a), 0,
                                   e.count, e.millionths, e.papers});
    }
    for (std::uint32_t v = 0; v < VertexCount(); ++v) {
      if (map_index[v] >= 0) continue;
      OffMapInstitution o;
      o.name = DisplayText((*in_.readable)[v]);
      if (country_of_[v] != kNoCountry) {
        o.country = DisplayText(in_.countries->names[country_of_[v]]);
      }
      o.papers = papers_->papers[v];
      o.strength = m_.strength[v];
      o.fstrength = m_.fstrength[v];
      o.degree = m_.degree[v];
      o.mean_year = papers_->mean_year[v];
      o.community = m_.community[v];
      // Each vertex is visited once, so its list can be moved out. An institution with no partner
      // on the map is still listed, with no links.
      o.links = Top(std::move(links[v]), kOffMapLinks,
                    [](const MapLink& x, const MapLink& y) {
                      if (x.papers != y.papers) return x.papers > y.papers;
                      return x.from < y.from;
                    });
      out_.off_map.push_back(std::move(o));
    }
  }

  // Every country, laid out and divided into communities as the
  // institutions are, on the international fractional counts.
  Status MakeCountryMap() {
    const CountedNetwork& net = *in_.countries;
    // Positions follow out_.countries, which is sorted by papers and may have been cut at
    // kPageRows; a country that was cut keeps -1 and its links are passed over.
    std::vector<std::int32_t> node_of(net.names.size(), -1);
    for (std::size_t i = 0; i < out_.countries.size(); ++i) {
      node_of[out_.countries[i].vertex] = static_cast<std::int32_t>(i);
    }
    VertexMeasures measures;
    // m_ describes the institution network, so the country network is measured here for its own
    // communities and degrees.
    RETURN_IF_ERROR(MeasureNetwork(net.names.size(), net.edges, &measures));
    std::vector<Link> links;
    std::vector<double> weights;
    for (const Edge& e : net.edges) {
      if (e.low == e.high) continue;
      const std::int32_t a = node_of[e.low];
      const std::int32_t b = node_of[e.high];
      if (a < 0 || b < 0) continue;
      if (e.millionths > 0) {
        links.emplace_back(a, b);
        weights.push_back(static_cast<double>(e.millionths));
      }
      out_.country_map_links.push_back(
          MapLink{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                  e.count, e.millionths, e.papers});
    }
    std::stable_sort(out_.country_map_links.begin(),
                     out_.country_map_links.end(),
                     [](const MapLink& a, const MapLink& b) {
                       return a.millionths < b.millionths;
                     });
    std::vector<std::string_view> names;
    std::vector<std::int32_t> groups;
    // Going through the rows in order gives names, groups, points and link ends one common index,
    // the row number.
    for (const CountryRow& row : out_.countries) {
      names.push_back(net.names[row.vertex]);
      groups.push_back(measures.community[row.vertex]);
    }
    std::vector<Point> points;
    RETURN_IF_ERROR(LayOut(names, groups, links, weights, &points));
    FitInto(Frame{kMapWidth, kMapHeight, kMapMargin}, &points);
    // Rounding follows the fitting, since scaling afterwards would bring back the further
    // decimals.
    for (Point& p : points) {
      p.x = Rounded(p.x);
      p.y = Rounded(p.y);
    }
    for (std::size_t i = 0; i < out_.countries.size(); ++i) {
      // Points go by row number i, but measures and mean years go by vertex k; the two differ once
      // the rows are sorted by papers.
      const std::uint32_t k = out_.countries[i].vertex;
      out_.country_map_nodes.push_back(
          CountryMapNode{static_cast<std::uint32_t>(i), points[i].x,
                         points[i].y, measures.community[k],
                         in_.country_papers->mean_year[k], measures.degree[k]});
    }
    return Status();
  }

  const FigureInput& in_;
  Figures& out_;
  const VertexMeasures& m_;
  const VertexPapers* papers_;
  std::vector<std::int64_t> addresses_;
  std::vector<std::uint32_t> country_of_;
  // The position in this list is the index of the map node.
  std::vector<std::uint32_t> map_vertices_;
  // From vertex to index in out_.institutions. It holds only the institutions chosen for a list or
  // the map.
  std::unordered_map<std::uint32_t, std::uint32_t> row_of_;
};

}  // namespace

// Clearing the result first lets the same object be used again, since the steps add and append.
// After an error it holds whatever was computed up to then.
Status ComputeFigures(const FigureInput& input, Figures* out) {
  *out = Figures();
  return FigureMaker(input, out).Run();
}

}  // namespace report
