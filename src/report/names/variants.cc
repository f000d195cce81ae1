#include "report/names/variants.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "report/names/variant_names.h"

namespace report {
namespace {

constexpr std::uint32_t kOut = UINT32_MAX;  // a vertex that takes no part
constexpr std::size_t kBlockLetters = 4;
constexpr std::size_t kMaxAcronym = 10;
constexpr std::size_t kMaxRounds = 8;
// The names of a node (a merged group) compared in a round: its head's
// and those of its members with the most addresses.
constexpr std::size_t kMaxMembers = 6;
// Acronyms are looked for from the first words of a name only.
constexpr std::size_t kAcronymStarts = 3;
constexpr std::size_t kShortAcronym = 6;
// Threads judge the pairs of a round of this many nodes or more each.
constexpr std::size_t kNodesPerThread = 5000;
constexpr std::size_t kMaxThreads = 8;

// First words of a unit's name (a school, a department, ...).
constexpr std::string_view kUnitWords[] = {"sch",  "dept", "fac", "div",
                                           "unit", "grp",  "sect"};

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t{a} << 32) | b;
}

struct AuthorEvidence {
  double weight = 0;
  std::int64_t count = 0;
  // (weight, author), heaviest first, then by author id.
  std::vector<std::pair<double, std::uint32_t>> top;
};

// Whether a postal code names a street or a campus rather than a district:
// kPostalCodeLetters or more with a letter (OX13PS, 6700AA, M5S1A1), one
// more of digits only (96201900; not the 6 digits of a Chinese district).
bool PreciseCode(std::string_view code) {
  const bool letter = std::any_of(code.begin(), code.end(),
                                  [](char c) { return c >= 'A' && c <= 'Z'; });
  return code.size() >= kPostalCodeLetters + (letter ? 0 : 1);
}

// (place, addresses) of a node, sorted by place.
using PlaceCounts = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Whether the main places (most addresses) of two nodes are one, or the
// main place of one holds 1 / kSameCityShare of the other's addresses.
bool SamePlace(const PlaceCounts& a, const PlaceCounts& b) {
  if (a.empty() || b.empty()) return false;
  auto main = [](const PlaceCounts& list) {
    return std::max_element(
               list.begin(), list.end(),
               [](const auto& x, const auto& y) { return x.second < y.second; })
        ->first;
  };
  auto share = [](const PlaceCounts& list, std::uint32_t place) {
    std::uint64_t all = 0, at = 0;
    for (const auto& [p, count] : list) {
      all += count;
      if (p == place) at += count;
    }
    return at * kSameCityShare >= all;
  };
  return main(a) == main(b) || share(b, main(a)) || share(a, main(b));
}

// Nodes filed under 64-bit keys: (key, node) pairs sorted once, so that
// the nodes of a key are a run, in the order they were added.
class KeyIndex {
 public:
  using Entry = std::pair<std::uint64_t, std::uint32_t>;
  void Add(std::uint64_t key, std::uint32_t node) {
    entries_.emplace_back(key, node);
  }
  void Seal() { std::stable_sort(entries_.begin(), entries_.end(), ByKey); }
  std::span<const Entry> Of(std::uint64_t key) const {
    const auto [lo, hi] = std::equal_range(entries_.begin(), entries_.end(),
                                           Entry{key, 0}, ByKey);
    return {lo, hi};
  }

 private:
  static bool ByKey(const Entry& a, const Entry& b) {
    return a.first < b.first;
  }
  std::vector<Entry> entries_;
};

// Where one search round stands: the vertices grouped into nodes (each
// vertex alone in the first round, then the groups merged so far).
struct Nodes {
  std::vector<std::uint32_t> of_vertex;  // node, or kOut
  std::vector<std::uint32_t> head;       // by node: the vertex it goes by
  // By node: whether it is new in this round (every node in the first).
  // Two nodes that were both there before were judged with the same
  // evidence already.
  std::vector<bool> fresh;
};

// A proposed merge of node `variant` into node `target`.
struct Link {
  std::uint32_t variant = 0, target = 0;
  Variant found;
};

// The words and weights of each vertex: those of the raw form most of its
// addresses carry.
struct VertexNames {
  std::vector<std::vector<NameWord>> words;
  std::vector<std::vector<double>> weights;  // WordWeights over all names
  std::vector<bool> lesser;  // the name of a unit (a school, a department)
};

class Search {
 public:
  Search(const VariantInput& in, const VertexNames& names, const Nodes& nodes)
      : in_(in),
        corpus_(*in.corpus),
        profile_(*in.profile),
        names_(names),
        nodes_(nodes),
        n_(nodes.head.size()) {}

  std::vector<Link> Run() {
    Describe();
    BuildBlocks();
    WeighAuthors();
    CollectExtraPairs();
    for (std::uint32_t node = 0; node < n_; ++node) C3Of(node);
    // The extra pairs also by their higher node, for a fresh node's pairs
    // with an older one below it.
    for (std::uint64_t pair : extra_pairs_) {
      by_high_.push_back((pair << 32) | (pair >> 32));
    }
    std::sort(by_high_.begin(), by_high_.end());
    // Ranges of nodes judged by threads of their own; the links are then
    // kept in the order one thread would have found them, so the result
    // does not depend on the threads.
    const std::size_t threads =
        n_ < kNodesPerThread
            ? 1
            : std::min<std::size_t>(
                  {kMaxThreads, n_ / kNodesPerThread,
                   std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::vector<Link>> judged(threads);
    auto judge_range = [&](std::size_t part) {
      JudgeRange(static_cast<std::uint32_t>(n_ * part / threads),
                 static_cast<std::uint32_t>(n_ * (part + 1) / threads),
                 &judged[part]);
    };
    {
      std::vector<std::jthread> pool;
      for (std::size_t part = 1; part < threads; ++part) {
        pool.emplace_back(judge_range, part);
      }
      judge_range(0);
    }
    best_.assign(n_, kOut);
    for (std::vector<Link>& links : judged) {
      for (Link& link : links) Keep(std::move(link));
    }
    std::vector<Link> out;
    for (std::uint32_t v = 0; v < n_; ++v) {
      if (best_[v] != kOut) out.push_back(std::move(found_[best_[v]]));
    }
    return out;
  }

 private:
  const std::vector<NameWord>& Words(std::uint32_t node) const {
    return names_.words[nodes_.head[node]];
  }
  std::uint32_t Country(std::uint32_t node) const {
    return profile_.country[nodes_.head[node]];
  }

  // Addresses, cities and the place words of each node.
  void Describe() {
    addresses_.assign(n_, 0);
    for (std::uint32_t v = 0; v < nodes_.of_vertex.size(); ++v) {
      if (nodes_.of_vertex[v] != kOut) {
        addresses_[nodes_.of_vertex[v]] += profile_.addresses[v];
      }
    }
    const bool with_cities =
        corpus_.address_city.size() == corpus_.address_count();
    cities_ = with_cities
                  ? PlacesOfNodes(corpus_.address_city,
                                  [&](std::uint32_t city) {
                                    return !corpus_.cities.name(city).empty();
                                  })
                  : std::vector<PlaceCounts>(n_);
    postal_ = with_cities && corpus_.address_postal_code.size() ==
                                 corpus_.address_count()
                  ? PlacesOfNodes(
                        corpus_.address_postal_code,
                        [&](std::uint32_t code) {
                          return PreciseCode(corpus_.postal_codes.name(code));
                        })
                  : std::vector<PlaceCounts>(n_);
    // The keys of the words of every city (NamedAfter); a city of none
    // gets an empty key, which matches no word.
    city_words_.assign(corpus_.cities.size(), {});
    if (with_cities) {
      for (std::uint32_t city = 0; city < corpus_.cities.size(); ++city) {
        for (const NameWord& w : NameWords(corpus_.cities.name(city))) {
          city_words_[city].push_back(w.key);
        }
        if (city_words_[city].empty()) city_words_[city].emplace_back();
      }
    }
    DescribeC3();
    members_.assign(n_, {});
    for (std::uint32_t v = 0; v < nodes_.of_vertex.size(); ++v) {
      const std::uint32_t node = nodes_.of_vertex[v];
      if (node != kOut && !names_.words[v].empty()) {
        members_[node].push_back(v);
      }
    }
    for (std::uint32_t node = 0; node < n_; ++node) {
      auto& list = members_[node];
      const std::uint32_t head = nodes_.head[node];
      std::sort(list.begin(), list.end(),
                [&](std::uint32_t a, std::uint32_t b) {
                  if ((a == head) != (b == head)) return a == head;
                  if (profile_.addresses[a] != profile_.addresses[b]) {
                    return profile_.addresses[a] > profile_.addresses[b];
                  }
                  return a < b;
                });
      if (list.size() > kMaxMembers) list.resize(kMaxMembers);
    }
    // The one-word names of every vertex, merged or not, but for words of
    // a kind (Univ, Natl, Campus, numbers).
    for (std::uint32_t v = 0; v < names_.words.size(); ++v) {
      const std::uint32_t node = nodes_.of_vertex[v];
      if (node == kOut || names_.words[v].size() != 1) continue;
      const NameWord& w = names_.words[v][0];
      if (!(w.digits || w.generic || w.distinguishing || w.site)) {
        bodies_.insert(BlockKey(node, 'b', w.key));
      }
    }
    FindBodyWords();
    regions_.clear();
    for (const std::string& region : corpus_.regions) {
      for (const NameWord& w : NameWords(region)) {
        if (!w.digits && !w.stop && w.key.size() >= 3) {
          regions_.push_back(w.key);
        }
      }
    }
    std::sort(regions_.begin(), regions_.end());
    regions_.erase(std::unique(regions_.begin(), regions_.end()),
                   regions_.end());
    places_.assign(n_, {});
    country_words_.assign(n_, {});
    std::unordered_map<std::uint32_t, std::vector<std::string>> city_words;
    for (std::uint32_t node = 0; node < n_; ++node) {
      if (Words(node).empty()) continue;
      std::vector<std::string>& places = places_[node];
      auto add_words = [&](std::string_view text) {
        for (const NameWord& w : NameWords(text)) {
          if (!w.digits && !w.stop && w.key.size() >= 2)
            places.push_back(w.key);
        }
      };
      if (Country(node) != kNoCountry && in_.countries != nullptr) {
        add_words(corpus_.countries.name(
            in_.countries->name_of_vertex[Country(node)]));
      }
      country_words_[node] = places;
      // The main city only: a name that adds another of its cities is
      // likely another campus or body.
      if (!cities_[node].empty()) add_words(MainCity(node));
    }
  }

  // (place, addresses) of each node from the place of every address (a
  // city or a postal code) that `counts` takes.
  template <typename Counts>
  std::vector<PlaceCounts> PlacesOfNodes(
      const std::vector<std::uint32_t>& place_of_address, Counts counts) const {
    std::vector<std::uint64_t> pairs;
    pairs.reserve(place_of_address.size());
    for (std::size_t a = 0; a < place_of_address.size(); ++a) {
      const std::uint32_t node = NodeOfAddress(a);
      if (node == kOut || !counts(place_of_address[a])) continue;
      pairs.push_back((std::uint64_t{node} << 32) | place_of_address[a]);
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<PlaceCounts> out(n_);
    for (std::size_t i = 0; i < pairs.size();) {
      std::size_t j = i;
      while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
      out[pairs[i] >> 32].emplace_back(static_cast<std::uint32_t>(pairs[i]),
                                       static_cast<std::uint32_t>(j - i));
      i = j;
    }
    return out;
  }

  std::uint32_t NodeOfAddress(std::size_t a) const {
    return nodes_.of_vertex
        [in_.institutions->vertex_of_name[corpus_.address_institution[a]]];
  }

  // A hash of (v's country, kind, text): the key of a block. Two texts of
  // one hash would only put two names in one block.
  std::uint64_t BlockKey(std::uint32_t v, char kind,
                         std::string_view text) const {
    const std::uint64_t place =
        (std::uint64_t{Country(v)} << 8) | static_cast<unsigned char>(kind);
    std::uint64_t h =
        std::hash<std::string_view>()(text) ^ (place * 0x9E3779B97F4A7C15ull);
    h ^= h >> 29;
    return h * 0xBF58476D1CE4E5B9ull;
  }

  // The keys under which v is filed: its words, its joined letters and the
  // words of the names its known acronyms stand for.
  std::vector<std::uint64_t> BlockKeys(std::uint32_t v) const {
    std::vector<std::uint64_t> keys;
    auto add = [&](std::string_view key) {
      if (key.size() >= 3) {
        keys.push_back(BlockKey(v, 'w', key.substr(0, kBlockLetters)));
      }
    };
    for (std::uint32_t member : members_[v]) {
      std::string joined;
      for (const NameWord& w : names_.words[member]) {
        joined += w.key;
        if (w.digits) continue;
        add(w.key);
        if (w.known_acronym) {
          for (std::string_view word : KnownAcronymWords(w.key)) add(word);
        }
      }
      keys.push_back(BlockKey(v, 'j', joined));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
  }

  // The initials of a run of words (stop words and numbers skipped) from
  // the first word, and from each word after it, as acronyms that would
  // stand for them; and the same initials sorted (another word order).
  std::vector<std::string> Expansions(std::uint32_t v) const {
    std::vector<std::string> out;
    for (std::uint32_t member : members_[v]) {
      const std::vector<NameWord>& words = names_.words[member];
      for (std::size_t start = 0;
           start < words.size() && start < kAcronymStarts; ++start) {
        std::string initials;
        for (std::size_t i = start; i < words.size(); ++i) {
          const NameWord& w = words[i];
          if (w.stop || w.digits) continue;
          initials += w.text[0];
          // From a later word, and in another order, acronyms are short.
          if (initials.size() > (start == 0 ? kMaxAcronym : kShortAcronym)) {
            break;
          }
          if (initials.size() >= 2) out.push_back(initials);
          if (start == 0 && initials.size() >= 3 &&
              initials.size() <= kShortAcronym) {
            std::string sorted = initials;
            std::sort(sorted.begin(), sorted.end());
            out.push_back("~" + sorted);
          }
        }
      }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  static bool CanBeAcronym(const NameWord& w) {
    return !w.digits && !w.stop && w.text.size() >= 2 &&
           w.text.size() <= kMaxAcronym;
  }

  void BuildBlocks() {
    block_keys_.assign(n_, {});
    for (std::uint32_t v = 0; v < n_; ++v) {
      if (Words(v).empty()) continue;
      block_keys_[v] = BlockKeys(v);
      for (std::uint64_t key : block_keys_[v]) blocks_.Add(key, v);
      for (const std::string& initials : Expansions(v)) {
        expansions_.Add(BlockKey(v, 'a', initials), v);
      }
    }
    blocks_.Seal();
    expansions_.Seal();
  }

  // Pairs found through acronyms and authors, each once, by lower node.
  void CollectExtraPairs() {
    for (std::uint32_t v = 0; v < n_; ++v) {
      for (std::uint32_t member : members_[v]) {
        for (const NameWord& w : names_.words[member]) {
          if (!CanBeAcronym(w)) continue;
          std::string sorted = w.text;
          std::sort(sorted.begin(), sorted.end());
          for (std::uint64_t key :
               {BlockKey(v, 'a', w.text), BlockKey(v, 'a', "~" + sorted)}) {
            for (const auto& [k, u] : expansions_.Of(key)) {
              if (u != v) extra_pairs_.push_back(PairKey(u, v));
            }
          }
        }
      }
    }
    for (const auto& [key, evidence] : authors_) extra_pairs_.push_back(key);
    std::sort(extra_pairs_.begin(), extra_pairs_.end());
    extra_pairs_.erase(std::unique(extra_pairs_.begin(), extra_pairs_.end()),
                       extra_pairs_.end());
  }

  struct Seen {
    std::uint32_t author, node, record, city;
    auto operator<=>(const Seen&) const = default;
  };

  void WeighAuthors() {
    std::vector<Seen> seen;
    seen.reserve(corpus_.author_links.size());
    const bool with_cities =
        corpus_.address_city.size() == corpus_.address_count();
    std::size_t record = 0;
    for (const AuthorLink& link : corpus_.author_links) {
      while (corpus_.record_ends[record] <= link.address) ++record;
      const std::uint32_t v = NodeOfAddress(link.address);
      if (v == kOut || Words(v).empty()) continue;
      std::uint32_t city = kOut;
      if (with_cities &&
          !corpus_.cities.name(corpus_.address_city[link.address]).empty()) {
        city = corpus_.address_city[link.address];
      }
      seen.push_back(
          Seen{link.author, v, static_cast<std::uint32_t>(record), city});
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    std::unordered_map<std::string_view, std::size_t> surnames;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (i == 0 || seen[i].author != seen[i - 1].author) {
        ++surnames[Surname(seen[i].author)];
      }
    }
    for (std::size_t i = 0; i < seen.size();) {
      std::size_t j = i;
      while (j < seen.size() && seen[j].author == seen[i].author) ++j;
      WeighAuthor(std::span(seen).subspan(i, j - i),
                  surnames[Surname(seen[i].author)]);
      i = j;
    }
  }

  std::string_view Surname(std::uint32_t author) const {
    std::string_view name = corpus_.authors.name(author);
    return name.substr(0, name.find(','));
  }

  // One author's (node, record, city) sightings, sorted.
  void WeighAuthor(std::span<const Seen> seen, std::size_t same_surname) {
    // Records in which the author names two nodes: in one city, evidence
    // of one institution; else two affiliations.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>
        by_record;
    for (const Seen& s : seen) by_record.emplace_back(s.record, s.node, s.city);
    std::sort(by_record.begin(), by_record.end());
    for (std::size_t i = 0; i < by_record.size();) {
      std::size_t j = i;
      while (j < by_record.size() &&
             std::get<0>(by_record[j]) == std::get<0>(by_record[i])) {
        ++j;
      }
      for (std::size_t x = i; x < j; ++x) {
        for (std::size_t y = x + 1; y < j; ++y) {
          const auto [rx, vx, cx] = by_record[x];
          const auto [ry, vy, cy] = by_record[y];
          if (vx == vy) continue;
          const bool one_city = cx != kOut && cx == cy;
          (one_city ? dual_one_city_ : dual_).insert(PairKey(vx, vy));
        }
      }
      i = j;
    }
    std::vector<std::uint32_t> at;  // the nodes
    for (const Seen& s : seen) {
      if (at.empty() || at.back() != s.node) at.push_back(s.node);
    }
    const std::size_t k = at.size();
    if (k < 2 || k > kMaxAuthorSpread) return;
    const double weight = 1.0 / (static_cast<double>(k - 1) *
                                 std::sqrt(static_cast<double>(same_surname)));
    for (std::size_t x = 0; x < k; ++x) {
      for (std::size_t y = x + 1; y < k; ++y) {
        const std::uint32_t a = at[x], b = at[y];
        if (Country(a) != Country(b)) continue;
        AuthorEvidence& e = authors_[PairKey(a, b)];
        e.weight += weight;
        ++e.count;
        e.top.emplace_back(weight, seen.front().author);
        std::sort(e.top.begin(), e.top.end(), [](const auto& p, const auto& q) {
          return p.first != q.first ? p.first > q.first : p.second < q.second;
        });
        if (e.top.size() > kAuthorExamples) e.top.pop_back();
      }
    }
  }

  // The share of an acronym's addresses that its expansion `v` holds among
  // all names of the country it could stand for.
  double AcronymShare(std::uint32_t holder, std::string_view acronym,
                      std::uint32_t v) const {
    std::int64_t all = 0;
    bool listed = false;
    for (const auto& [key, u] :
         expansions_.Of(BlockKey(holder, 'a', acronym))) {
      all += addresses_[u];
      listed = listed || u == v;
    }
    if (!listed) all += addresses_[v];
    return all == 0
               ? 1
               : static_cast<double>(addresses_[v]) / static_cast<double>(all);
  }

  // Per node: the records with a C3 line, and how many of them name each
  // organisation (sorted by organisation).
  // Per node: the records with a C3 line. What they name is counted when a
  // pair of the node is first judged (C3Of).
  void DescribeC3() {
    c3_records_.assign(n_, {});
    c3_orgs_.assign(n_, {});
    c3_own_.assign(n_, {});
    c3_ready_.assign(n_, false);
    if (corpus_.record_c3_ends.size() != corpus_.record_ends.size()) return;
    std::vector<std::uint32_t> nodes;
    for (std::size_t r = 0; r < corpus_.record_ends.size(); ++r) {
      if (corpus_.c3_begin(r) == corpus_.record_c3_ends[r]) continue;
      nodes.clear();
      for (std::size_t a = corpus_.record_begin(r); a < corpus_.record_ends[r];
           ++a) {
        const std::uint32_t node = NodeOfAddress(a);
        if (node != kOut) nodes.push_back(node);
      }
      std::sort(nodes.begin(), nodes.end());
      nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
      for (std::uint32_t node : nodes) {
        c3_records_[node].push_back(static_cast<std::uint32_t>(r));
      }
    }
  }

  // How many of the node's C3 records name each organisation (sorted by
  // organisation), and its own organisations: those all of them name.
  void C3Of(std::uint32_t node) {
    if (c3_ready_[node]) return;
    c3_ready_[node] = true;
    std::vector<std::uint32_t>& named = c3_scratch_;
    named.clear();
    for (std::uint32_t r : c3_records_[node]) {
      named.insert(named.end(),
                   corpus_.record_c3.begin() +
                       static_cast<std::ptrdiff_t>(corpus_.c3_begin(r)),
                   corpus_.record_c3.begin() +
                       static_cast<std::ptrdiff_t>(corpus_.record_c3_ends[r]));
    }
    std::sort(named.begin(), named.end());
    auto& orgs = c3_orgs_[node];
    for (std::size_t i = 0; i < named.size();) {
      std::size_t j = i;
      while (j < named.size() && named[j] == named[i]) ++j;
      orgs.emplace_back(named[i], static_cast<std::uint32_t>(j - i));
      if (j - i == c3_records_[node].size()) c3_own_[node].push_back(named[i]);
      i = j;
    }
  }

  // The organisations in every C3 record of the node (C3Of first).
  const std::vector<std::uint32_t>& OwnC3(std::uint32_t node) const {
    return c3_own_[node];
  }

  // kSameC3, kWithinC3, kOtherC3 or 0 (variants.h).
  unsigned C3(std::uint32_t v, std::uint32_t u) const {
    const auto& a = c3_orgs_[v];
    const auto& b = c3_orgs_[u];
    if (a.empty() || b.empty()) return 0;
    bool common = false;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
      if (a[i].first == b[j].first) {
        common = true;
        break;
      }
      a[i].first < b[j].first ? ++i : ++j;
    }
    // Apart only when each was seen in 2 records or more: a name in one
    // record may be one that Web of Science did not assign (a misspelt
    // address), its C3 line naming only the other authors' bodies.
    if (!common) {
      const bool seen =
          c3_records_[v].size() >= 2 && c3_records_[u].size() >= 2;
      return seen ? static_cast<unsigned>(kOtherC3) : 0u;
    }
    // A record of both names explains what they share.
    const auto& rv = c3_records_[v];
    const auto& ru = c3_records_[u];
    for (std::size_t i = 0, j = 0; i < rv.size() && j < ru.size();) {
      if (rv[i] == ru[j]) return 0;
      rv[i] < ru[j] ? ++i : ++j;
    }
    const std::vector<std::uint32_t>& own_v = OwnC3(v);
    const std::vector<std::uint32_t>& own_u = OwnC3(u);
    if (own_v.empty() || own_u.empty()) return 0;
    if (own_v == own_u) return kSameC3;
    auto within = [](const std::vector<std::uint32_t>& small,
                     std::size_t records,
                     const std::vector<std::uint32_t>& big) {
      return records >= 2 &&
             std::includes(big.begin(), big.end(), small.begin(), small.end());
    };
    if (within(own_v, rv.size(), own_u) || within(own_u, ru.size(), own_v)) {
      return kWithinC3;
    }
    return 0;
  }

  // Up to kC3Examples of the own organisations, "?" for none.
  std::string OwnC3Text(std::uint32_t node) const {
    const std::vector<std::uint32_t>& own = OwnC3(node);
    std::string out;
    for (std::size_t i = 0; i < own.size() && i < kC3Examples; ++i) {
      if (!out.empty()) out += "; ";
      out += corpus_.c3_orgs.name(own[i]);
    }
    if (own.size() > kC3Examples) out += "; ...";
    return out.empty() ? "?" : out;
  }

  std::string MainCity(std::uint32_t node) const {
    const auto& list = cities_[node];
    if (list.empty()) return "?";
    return corpus_.cities.name(
        std::max_element(
            list.begin(), list.end(),
            [](const auto& x, const auto& y) { return x.second < y.second; })
            ->first);
  }

  // Whether the node's name holds the words of the city's name.
  bool NamedAfter(std::uint32_t node, std::uint32_t city) const {
    const std::vector<std::string>& words = city_words_[city];
    const std::vector<NameWord>& name = Words(node);
    return std::all_of(words.begin(), words.end(), [&](const std::string& k) {
      return std::any_of(name.begin(), name.end(),
                         [&](const NameWord& x) { return x.key == k; });
    });
  }

  // kSameCity when the main city of one is a city of the other,
  // kOtherCity when both have cities and share none, else 0.
  unsigned Cities(std::uint32_t v, std::uint32_t u) const {
    const auto& a = cities_[v];
    const auto& b = cities_[u];
    if (a.empty() || b.empty()) return 0;
    if (SamePlace(a, b)) return kSameCity;
    auto has = [](const auto& list, std::uint32_t city) {
      return std::any_of(list.begin(), list.end(),
                         [&](const auto& p) { return p.first == city; });
    };
    bool common = false;
    for (const auto& [city, count] : a) {
      if (!has(b, city)) continue;
      common = true;
      // A city both names are named after, among the cities of both
      // (Bangor Univ, Univ Bangor at Bangor and Menai Bridge), unlike
      // Univ Miami, Miami Univ (Oxford, Ohio).
      if (NamedAfter(v, city) && NamedAfter(u, city)) return kSameCity;
    }
    return common ? 0u : static_cast<unsigned>(kOtherCity);
  }

  // Whether the name of node `body` is one word that the name of node
  // `unit` holds, the unit's other words naming no other body of the
  // country (variants.h).
  bool UnitOf(std::uint32_t body, std::uint32_t unit) const {
    for (std::uint32_t x : members_[body]) {
      for (std::uint32_t y : members_[unit]) {
        if (UnitOf(body, x, unit, y)) return true;
      }
    }
    return false;
  }

  // The same for one name of each: those of vertices x and y.
  bool UnitOf(std::uint32_t body, std::uint32_t x, std::uint32_t unit,
              std::uint32_t y) const {
    const std::vector<NameWord>& name = names_.words[x];
    const std::vector<NameWord>& words = names_.words[y];
    if (name.size() != 1 || words.size() < 2) return false;
    const NameWord& w = name[0];
    if (w.digits || w.generic || w.distinguishing || w.site ||
        w.key.size() < 3 || InPlace(places_[body], w.key) ||
        InPlace(places_[unit], w.key)) {
      return false;
    }
    bool holds = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const NameWord& x = words[i];
      if (SameKey(x, w)) {
        // The acronym of the rest, in any order, is no unit but the
        // acronym beside its name (Uhasselt, Univ Hasselt Uhasselt; Cnr,
        // Natl Res Council Cnr).
        if (StandsForOwnName(words, i) || InitialsOfOthers(words, i) ||
            HoldsOtherWord(words, i)) {
          return false;
        }
        holds = true;
      } else if (x.key == "hosp" || x.key == "clin") {
        return false;  // a hospital is mostly a body of its own
      } else if (NamesBody(y, i)) {
        return false;
      }
    }
    return holds;
  }

  // Whether the letters of words[i] are among the initials of the other
  // words (stop words and numbers left out), in any order.
  static bool InitialsOfOthers(std::span<const NameWord> words, std::size_t i) {
    std::string initials;
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (k != i && !words[k].stop && !words[k].digits) {
        initials += words[k].text[0];
      }
    }
    std::string letters = words[i].text;
    std::sort(initials.begin(), initials.end());
    std::sort(letters.begin(), letters.end());
    return letters.size() >= 2 &&
           std::includes(initials.begin(), initials.end(), letters.begin(),
                         letters.end());
  }

  // Whether node `longer`'s name is that of node `shorter`, of 2 words or
  // more and a word of its own, with the name of one body added (Climate
  // Adaptat Flagship, Csiro Climate Adaptat Flagship; not Montpellier
  // Supagro, Inra Ird Cirad Montpellier Supagro).
  bool WithBody(std::uint32_t shorter, std::uint32_t longer) const {
    const std::vector<NameWord>& a = Words(shorter);
    const std::vector<NameWord>& b = Words(longer);
    if (a.size() < 2 || b.size() <= a.size() ||
        names_.lesser[nodes_.head[shorter]]) {
      return false;
    }
    auto in = [](const std::vector<NameWord>& words, const NameWord& w) {
      return std::any_of(words.begin(), words.end(),
                         [&](const NameWord& x) { return SameKey(x, w); });
    };
    bool own = false;
    for (const NameWord& w : a) {
      if (!in(b, w)) return false;
      own = own || !(w.stop || w.digits || w.generic || w.distinguishing ||
                     InPlace(places_[shorter], w.key));
    }
    std::size_t added = 0;  // one body: more make a joint unit
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (in(a, b[i]) || b[i].stop) continue;
      if (!NamesBody(nodes_.head[longer], i)) return false;
      ++added;
    }
    return own && added == 1;
  }

  // Whether node a's name has a word naming a body (NamesBody) that b's
  // lacks (Cirad Sao Paulo Univ, Univ Sao Paulo).
  bool AddsBody(std::uint32_t a, std::uint32_t b) const {
    const std::vector<NameWord>& words = Words(a);
    const std::vector<NameWord>& other = Words(b);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (NamesBody(nodes_.head[a], i) &&
          std::none_of(other.begin(), other.end(), [&](const NameWord& y) {
            return SameKey(y, words[i]);
          })) {
        return true;
      }
    }
    return false;
  }

  // Whether all words of node a's name are in b's, which has more, and in
  // the name of a third node of the country (found in the block of a's
  // first word that is neither a stop nor a generic word).
  bool CutOfOthers(std::uint32_t a, std::uint32_t b) const {
    const std::vector<NameWord>& words = Words(a);
    auto within = [&](std::uint32_t c) {
      const std::vector<NameWord>& other = Words(c);
      return other.size() > words.size() &&
             std::all_of(words.begin(), words.end(), [&](const NameWord& w) {
               return std::any_of(
                   other.begin(), other.end(),
                   [&](const NameWord& x) { return SameKey(x, w); });
             });
    };
    if (!within(b)) return false;
    for (const NameWord& w : words) {
      if (w.stop || w.generic || w.digits || w.key.size() < 3) continue;
      const auto block = blocks_.Of(
          BlockKey(a, 'w', std::string_view(w.key).substr(0, kBlockLetters)));
      return std::any_of(block.begin(), block.end(), [&](const auto& entry) {
        const std::uint32_t c = entry.second;
        return c != a && c != b && within(c);
      });
    }
    return false;
  }

  // Whether the node's name has a word of a hospital (Hosp, Clin).
  bool Hospital(std::uint32_t node) const {
    const std::vector<NameWord>& words = Words(node);
    return std::any_of(words.begin(), words.end(), [](const NameWord& w) {
      return w.key == "hosp" || w.key == "clin";
    });
  }

  // Whether the first word of node a's name that is not a stop or generic
  // word is a word of b's name of its own (not distinguishing, a number or
  // a place).
  bool LeadingWordIn(std::uint32_t a, std::uint32_t b) const {
    for (const NameWord& w : Words(a)) {
      if (w.stop || w.generic) continue;
      if (w.distinguishing || w.digits || InPlace(places_[a], w.key) ||
          std::binary_search(regions_.begin(), regions_.end(), w.key)) {
        return false;
      }
      const std::vector<NameWord>& other = Words(b);
      return std::any_of(other.begin(), other.end(),
                         [&](const NameWord& x) { return SameKey(x, w); });
    }
    return false;
  }

  // Whether words[i] holds another word of 4 letters or more of the name
  // (Uhasselt, Univ Hasselt Uhasselt).
  static bool HoldsOtherWord(std::span<const NameWord> words, std::size_t i) {
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (k != i && !words[k].digits && words[k].text.size() >= 4 &&
          words[i].text.find(words[k].text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // Whether a name of node `b` is one word and a name of node `a` adds to
  // it a word that names another body of the country (a one-word name or
  // a known acronym, not the name's own acronym): Ups, Cnrs Ups (a joint
  // unit).
  bool JointWith(std::uint32_t a, std::uint32_t b) const {
    for (std::uint32_t y : members_[b]) {
      const std::vector<NameWord>& body = names_.words[y];
      if (body.size() != 1) continue;
      for (std::uint32_t x : members_[a]) {
        const std::vector<NameWord>& words = names_.words[x];
        for (std::size_t i = 0; i < words.size(); ++i) {
          if (!SameKey(words[i], body[0]) && NamesBody(x, i)) {
            return true;
          }
        }
      }
    }
    return false;
  }

  // Whether word i of vertex v's name is the name of a body of its country
  // (a one-word name or a known acronym) other than the name's own acronym.
  bool NamesBody(std::uint32_t v, std::size_t i) const {
    return (body_words_[v] >> i) & 1u;
  }

  // NamesBody of every word of every vertex, as bits (kMaxWords is 32).
  void FindBodyWords() {
    static_assert(kMaxWords <= 32);
    body_words_.assign(names_.words.size(), 0);
    for (std::uint32_t v = 0; v < names_.words.size(); ++v) {
      const std::uint32_t node = nodes_.of_vertex[v];
      const std::vector<NameWord>& words = names_.words[v];
      if (node == kOut) continue;
      for (std::size_t i = 0; i < words.size(); ++i) {
        const NameWord& x = words[i];
        if (!x.digits && !x.stop &&
            (x.known_acronym || bodies_.contains(BlockKey(node, 'b', x.key))) &&
            !StandsForOwnName(words, i) && !InitialsOfOthers(words, i) &&
            !HoldsOtherWord(words, i)) {
          body_words_[v] |= 1u << i;
        }
      }
    }
  }

  // Whether the node's name holds the name of a body beside other words
  // (Csiro Entomol): the name of one of its units.
  bool HoldsBody(std::uint32_t node) const {
    return Words(node).size() >= 2 && body_words_[nodes_.head[node]] != 0;
  }

  static bool InPlace(const std::vector<std::string>& places,
                      std::string_view key) {
    return std::find(places.begin(), places.end(), key) != places.end();
  }

  // The link of the pair (v < u) when its confidence is kMinConfidence or
  // more. Reads the search's tables only, so that threads may judge at
  // once.
  std::optional<Link> Judge(std::uint32_t v, std::uint32_t u) const {
    if (Country(v) != Country(u)) return std::nullopt;
    Variant found;
    auto authors = authors_.find(PairKey(v, u));
    if (authors != authors_.end()) {
      found.shared_authors = authors->second.count;
      found.author_weight = authors->second.weight;
      for (const auto& [weight, author] : authors->second.top) {
        found.examples.push_back(author);
      }
    }
    const unsigned city = Cities(v, u);
    const bool dual = dual_.contains(PairKey(v, u));
    const bool dual_one_city = !dual && dual_one_city_.contains(PairKey(v, u));
    NameContext context;
    context.places_a = places_[v];
    context.places_b = places_[u];
    context.regions = regions_;
    context.country = country_words_[v];
    context.reorder_factor = city == kSameCity    ? kReorderSameCity
                             : city == kOtherCity ? kReorderOtherCity
                                                  : kReorderNoCity;
    // A slip in a short word counts only beside other evidence.
    context.allow_slips =
        city == kSameCity || (found.author_weight > 0 && !dual);
    // The most alike names of the two nodes.
    NameLikeness like;
    double s = -1;
    bool acronym_alone = false;
    for (std::uint32_t x : members_[v]) {
      for (std::uint32_t y : members_[u]) {
        NameLikeness l =
            CompareNames(names_.words[x], names_.weights[x], names_.words[y],
                         names_.weights[y], context);
        double ls = l.similarity;
        bool alone = false;
        if (l.evidence & (kAcronym | kKnownAcronym)) {
          const std::uint32_t holder = l.acronym_in == 0 ? x : y;
          alone = names_.words[holder].size() == 1;
          if (alone && (l.evidence & kAcronym)) {
            ls *= AcronymShare(l.acronym_in == 0 ? v : u, l.acronym,
                               l.acronym_in == 0 ? u : v);
          }
        }
        if (ls > s) {
          s = ls;
          like = std::move(l);
          acronym_alone = alone;
        }
      }
    }
    s = std::max(s, 0.0);
    // Names with no word alike are lifted by nothing but authors.
    if (s == 0 && found.author_weight == 0) return std::nullopt;
    // A name that the other holds with a place added, when more names of
    // the country hold it (Univ Calif: Univ Calif Los Angeles, Univ Calif
    // Davis), may be the cut name of any of them.
    if ((like.evidence & kAddedPlace) && like.added_not_acronym &&
        (CutOfOthers(v, u) || CutOfOthers(u, v))) {
      s *= kCutNameFactor;
    }
    found.evidence = like.evidence | city;
    // One name in two spellings (punctuation, blanks, a legal form), or
    // with its own acronym added, is one body with sites in several
    // cities.
    const bool one_name =
        s >= 1 && !like.added_not_acronym &&
        (like.evidence & ~(kSameWords | kSameLetters | kAddedPlace)) == 0;
    if (city == kOtherCity) {
      s *= one_name ? kOneNameOtherCityFactor : kOtherCityFactor;
    }
    if (city == kSameCity && s >= kSameCityFloor) {
      s = 1 - (1 - s) * (1 - kSameCityPull);
    }
    if (s > 0 && !like.extra_number && SamePlace(postal_[v], postal_[u]) &&
        !AddsBody(v, u) && !AddsBody(u, v)) {
      s = 1 - (1 - s) * (1 - kSamePostalCodePull);
      found.evidence |= kSamePostalCode;
    }
    // All the words of one name in the other, the rest not distinguishing
    // and after them, in one city: a unit or a longer form of the name.
    if (city == kSameCity && (like.evidence & kExtraWords) && like.appended &&
        !(like.evidence & (kDistinguishingWord | kDifferentWords)) &&
        !JointWith(v, u) && !JointWith(u, v)) {
      s = std::max(s, kContainedSameCity);
    }
    // The same, with field words added, when the names share a word of
    // their own (Alexander Von Humboldt Inst, Alexander Von Humboldt Biol
    // Res Inst): a fuller form of the name or its unit.
    if (city == kSameCity && like.core && !like.extra_number &&
        !like.extra_kind && (like.evidence & kDistinguishingWord) &&
        !(like.evidence & kDifferentWords)) {
      s = std::max(s, kContainedFieldSameCity);
    }
    const bool v_body = UnitOf(v, u);
    const bool u_body = !v_body && UnitOf(u, v);
    if (v_body || u_body || WithBody(v, u) || WithBody(u, v)) {
      s = std::max(s, kUnitOfBodyLikeness);
      found.evidence |= kUnitOfBody;
    }
    // Below kC3Floor the organisations can only lower s, and without
    // authors nothing after them lifts it to kMinConfidence.
    if (s < kC3Floor && found.author_weight == 0 && !dual_one_city) {
      return std::nullopt;
    }
    const unsigned c3 = C3(v, u);
    found.evidence |= c3;
    if (c3 == kOtherC3) s *= kOtherC3Factor;
    if (c3 == kSameC3 && s >= kC3Floor) s = 1 - (1 - s) * (1 - kC3Pull);
    if (c3 == kWithinC3 && s >= kC3Floor) {
      s = 1 - (1 - s) * (1 - kC3WithinPull);
    }
    if (dual) {
      s /= 2;
      found.author_weight = 0;
      found.evidence |= kOneAuthorAtBoth;
    } else if (dual_one_city) {
      // Two names of one city on one author in one record: one body
      // under two names when the names are alike, else two affiliations,
      // whose authors tell nothing.
      found.evidence |= kOneAuthorOneCity;
      if (s < kMinConfidence && like.core && !like.extra_kind && !Hospital(v) &&
          !Hospital(u) && (LeadingWordIn(v, u) || LeadingWordIn(u, v))) {
        // Names that share a word of their own, the first of one
        // (Cornell Lab Ornithol, Cornell Univ): a unit and its body.
        s = std::max(s, kOneCityOwnWordLikeness);
      }
      if (s >= kMinConfidence) {
        found.author_weight += kOneCityAuthorWeight;
      } else {
        found.author_weight = 0;
      }
    }
    // Kept to the three decimals shown, so that the rows ticked on the page
    // and the merges of the next round are those the figures say.
    auto shown = [](double x) { return std::round(x * 1000) / 1000; };
    found.similarity = shown(s);
    found.confidence = shown(s + (1 - std::exp2(-found.author_weight)));
    if (found.confidence < kMinConfidence) return std::nullopt;
    // An acronym alone never is the target of the name it stands for.
    // Between two spellings of one name, the units rule has no say.
    const bool spellings =
        (like.evidence & ~(kSameWords | kSameLetters | kOtherSpelling |
                           kShortSlip | kAbbreviation | kNumberForms)) == 0;
    bool v_target = Before(v, u, !spellings);
    if (acronym_alone) v_target = like.acronym_in != 0;
    // The body is the target when the names the nodes go by say so (a
    // merged node may go by a fuller name than its one-word member).
    if (UnitOf(v, nodes_.head[v], u, nodes_.head[u])) v_target = true;
    if (UnitOf(u, nodes_.head[u], v, nodes_.head[v])) v_target = false;
    found.target = v_target ? v : u;
    found.variant = v_target ? u : v;
    found.cities = MainCity(found.variant) + " / " + MainCity(found.target);
    if (!c3_orgs_[v].empty() || !c3_orgs_[u].empty()) {
      found.c3 = OwnC3Text(found.variant) + " / " + OwnC3Text(found.target);
    }
    return Link{found.variant, found.target, std::move(found)};
  }

  // Judges the pairs of the fresh nodes in [begin, end) with the nodes
  // after them and the older ones before, in node order, appending the
  // links found to *out.
  void JudgeRange(std::uint32_t begin, std::uint32_t end,
                  std::vector<Link>* out) const {
    std::vector<std::uint32_t> mark(n_, kOut), partners;
    auto first = [](const std::vector<std::uint64_t>& pairs, std::uint32_t v) {
      return std::lower_bound(pairs.begin(), pairs.end(),
                              std::uint64_t{v} << 32) -
             pairs.begin();
    };
    auto extra = static_cast<std::size_t>(first(extra_pairs_, begin));
    auto high = static_cast<std::size_t>(first(by_high_, begin));
    for (std::uint32_t v = begin; v < end; ++v) {
      // A pair is judged from its fresh node, from the lower one when both
      // are fresh.
      auto wanted = [&](std::uint32_t u) {
        return u != v && (u > v || !nodes_.fresh[u]);
      };
      while (extra < extra_pairs_.size() && (extra_pairs_[extra] >> 32) < v) {
        ++extra;
      }
      while (high < by_high_.size() && (by_high_[high] >> 32) < v) ++high;
      if (Words(v).empty() || !nodes_.fresh[v]) continue;
      partners.clear();
      auto add = [&](std::uint32_t u) {
        if (!wanted(u) || mark[u] == v) return;
        mark[u] = v;
        partners.push_back(u);
      };
      for (std::uint64_t key : block_keys_[v]) {
        const auto block = blocks_.Of(key);
        if (block.size() > kMaxBlock) continue;
        for (const auto& [k, u] : block) add(u);
      }
      for (; extra < extra_pairs_.size() && (extra_pairs_[extra] >> 32) == v;
           ++extra) {
        add(static_cast<std::uint32_t>(extra_pairs_[extra]));
      }
      for (; high < by_high_.size() && (by_high_[high] >> 32) == v; ++high) {
        add(static_cast<std::uint32_t>(by_high_[high]));
      }
      for (std::uint32_t u : partners) {
        std::optional<Link> link = Judge(std::min(u, v), std::max(u, v));
        if (link) out->push_back(std::move(*link));
      }
    }
  }

  // Keeps the link if it is its variant's most confident. The one left
  // out, this or the one it replaces, still joins its two nodes when its
  // target has no link of its own: turned round, it is that target's (a
  // name with a link to its body keeps the link from its shorter form).
  void Keep(Link link) {
    std::uint32_t& best = best_[link.variant];
    if (best == kOut) {
      best = static_cast<std::uint32_t>(found_.size());
      found_.push_back(std::move(link));
      return;
    }
    Link& old = found_[best];
    const bool keep_old = old.found.confidence > link.found.confidence ||
                          (old.found.confidence == link.found.confidence &&
                           Before(old.target, link.target));
    if (!keep_old) std::swap(old, link);
    std::uint32_t& other = best_[link.target];
    if (other != kOut) return;
    std::swap(link.variant, link.target);
    std::swap(link.found.variant, link.found.target);
    link.found.cities = TurnRound(link.found.cities);
    link.found.c3 = TurnRound(link.found.c3);
    other = static_cast<std::uint32_t>(found_.size());
    found_.push_back(std::move(link));
  }

  // "a / b" as "b / a".
  static std::string TurnRound(const std::string& pair) {
    const std::size_t slash = pair.find(" / ");
    if (slash == std::string::npos) return pair;
    return pair.substr(slash + 3) + " / " + pair.substr(0, slash);
  }

  // Whether node a is rather the target than node b: a fuller name before
  // a unit's, then more addresses, then first in byte order.
  bool Before(std::uint32_t a, std::uint32_t b, bool units = true) const {
    const bool la = names_.lesser[nodes_.head[a]];
    const bool lb = names_.lesser[nodes_.head[b]];
    if (la != lb) return lb;
    const bool ua = units && HoldsBody(a), ub = units && HoldsBody(b);
    if (ua != ub) return ub;
    if (addresses_[a] != addresses_[b]) return addresses_[a] > addresses_[b];
    return nodes_.head[a] < nodes_.head[b];
  }

  const VariantInput& in_;
  const Corpus& corpus_;
  const VertexProfile& profile_;
  const VertexNames& names_;
  const Nodes& nodes_;
  const std::size_t n_;
  std::vector<std::int64_t> addresses_;
  std::vector<PlaceCounts> cities_;
  std::vector<PlaceCounts> postal_;  // codes of kPostalCodeLetters or more
  // By city id, the keys of its words.
  std::vector<std::vector<std::string>> city_words_;
  std::vector<std::vector<std::uint32_t>> c3_records_;  // by node, sorted
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> c3_orgs_;
  std::vector<std::vector<std::uint32_t>> c3_own_;  // by node, sorted
  std::vector<bool> c3_ready_;  // c3_orgs_ and c3_own_ counted
  std::vector<std::uint32_t> c3_scratch_;
  std::vector<std::vector<std::uint32_t>> members_;  // by node
  std::vector<std::vector<std::string>> places_;
  std::vector<std::string> regions_;                     // NameContext::regions
  std::vector<std::vector<std::string>> country_words_;  // by node
  KeyIndex blocks_;
  std::vector<std::vector<std::uint64_t>> block_keys_;  // by node: BlockKeys
  KeyIndex expansions_;
  // BlockKey(node, 'b', key) of every one-word name.
  std::unordered_set<std::uint64_t> bodies_;
  std::vector<std::uint32_t> body_words_;  // by vertex: NamesBody bits
  std::unordered_map<std::uint64_t, AuthorEvidence> authors_;
  std::unordered_set<std::uint64_t> dual_, dual_one_city_;
  std::vector<std::uint64_t> extra_pairs_;
  std::vector<std::uint64_t> by_high_;  // extra_pairs_ by their higher node
  std::vector<std::uint32_t> best_;     // by variant node: index in found_
  std::vector<Link> found_;
};

VertexNames NameVertices(const VariantInput& in) {
  const Corpus& corpus = *in.corpus;
  const std::size_t n = in.profile->addresses.size();
  std::vector<std::uint64_t> pairs;
  pairs.reserve(corpus.address_count());
  for (std::size_t a = 0; a < corpus.address_count(); ++a) {
    const std::uint32_t v =
        in.institutions->vertex_of_name[corpus.address_institution[a]];
    pairs.push_back((std::uint64_t{v} << 32) | corpus.address_raw[a]);
  }
  std::sort(pairs.begin(), pairs.end());
  VertexNames out;
  out.words.assign(n, {});
  out.lesser.assign(n, false);
  for (std::size_t i = 0; i < pairs.size();) {
    const auto v = static_cast<std::uint32_t>(pairs[i] >> 32);
    std::uint32_t raw = kOut;
    std::size_t most = 0;
    while (i < pairs.size() && (pairs[i] >> 32) == v) {
      std::size_t j = i;
      while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
      const auto id = static_cast<std::uint32_t>(pairs[i]);
      if (j - i > most || (j - i == most && corpus.raw_forms.name(id) <
                                                corpus.raw_forms.name(raw))) {
        most = j - i;
        raw = id;
      }
      i = j;
    }
    if (in.profile->country[v] == kNoCountry) continue;
    out.words[v] = NameWords(corpus.raw_forms.name(raw));
    const std::vector<NameWord>& words = out.words[v];
    if (words.empty()) continue;
    out.lesser[v] = std::find(std::begin(kUnitWords), std::end(kUnitWords),
                              words[0].key) != std::end(kUnitWords);
  }
  WordWeights weights;
  for (const auto& words : out.words) {
    if (!words.empty()) weights.Count(words);
  }
  out.weights.assign(n, {});
  for (std::uint32_t v = 0; v < n; ++v) {
    if (!out.words[v].empty()) out.weights[v] = weights.Of(out.words[v]);
  }
  return out;
}

// Finds the root of x, halving the path.
std::uint32_t Root(std::vector<std::uint32_t>& up, std::uint32_t x) {
  while (up[x] != x) {
    up[x] = up[up[x]];
    x = up[x];
  }
  return x;
}

}  // namespace

std::vector<Variant> FindVariants(const VariantInput& input) {
  const std::size_t n = input.profile->addresses.size();
  const VertexNames names = NameVertices(input);
  // Each vertex's node in the current round, and the vertex each node
  // goes by (the target of its merges).
  Nodes nodes;
  nodes.of_vertex.resize(n);
  std::iota(nodes.of_vertex.begin(), nodes.of_vertex.end(), 0u);
  nodes.head.resize(n);
  std::iota(nodes.head.begin(), nodes.head.end(), 0u);
  nodes.fresh.assign(n, true);
  // Merges by vertex: the head vertex of the node each was merged into,
  // with the link's evidence; untick[v]: a candidate below the tick
  // confidence for the node that v heads.
  std::vector<std::uint32_t> up(n), parent(n);
  std::iota(up.begin(), up.end(), 0u);
  std::iota(parent.begin(), parent.end(), 0u);
  std::vector<Variant> merged(n), untick(n);
  std::vector<bool> has_untick(n, false);
  for (std::size_t round = 0; round < kMaxRounds; ++round) {
    std::vector<Link> links = Search(input, names, nodes).Run();
    // Most confident first, so that a merge that would close a circle
    // (an acronym's target rule can point both ways) is the weakest.
    std::stable_sort(links.begin(), links.end(),
                     [](const Link& a, const Link& b) {
                       return a.found.confidence > b.found.confidence;
                     });
    bool any = false;
    for (Link& link : links) {
      const std::uint32_t from = nodes.head[link.variant];
      const std::uint32_t to = nodes.head[link.target];
      link.found.variant = from;
      link.found.target = to;
      if (Root(up, to) == from) continue;
      if (link.found.confidence >= kTickConfidence) {
        up[from] = parent[from] = to;
        merged[from] = std::move(link.found);
        has_untick[from] = false;
        any = true;
      } else {
        untick[from] = std::move(link.found);
        has_untick[from] = true;
      }
    }
    if (!any) break;
    // The next round's nodes: one per root.
    std::vector<bool> grew(n, false);  // by root: took a node in
    for (const Link& link : links) {
      if (link.found.confidence >= kTickConfidence) {
        grew[Root(up, link.found.target)] = true;
      }
    }
    std::vector<std::uint32_t> node_of_root(n, kOut);
    nodes.head.clear();
    nodes.fresh.clear();
    for (std::uint32_t v = 0; v < n; ++v) {
      const std::uint32_t r = Root(up, v);
      if (node_of_root[r] == kOut) {
        node_of_root[r] = static_cast<std::uint32_t>(nodes.head.size());
        nodes.head.push_back(r);
        nodes.fresh.push_back(grew[r]);
      }
      nodes.of_vertex[v] = node_of_root[r];
    }
  }
  // Every merged vertex points at its root; the confidence of a chain is
  // that of its weakest link.
  std::vector<Variant> out;
  for (std::uint32_t v = 0; v < n; ++v) {
    if (parent[v] == v) continue;
    double weakest = merged[v].confidence;
    for (std::uint32_t x = parent[v]; parent[x] != x; x = parent[x]) {
      weakest = std::min(weakest, merged[x].confidence);
    }
    Variant line = merged[v];
    line.variant = v;
    line.target = Root(up, v);
    line.confidence = weakest;
    out.push_back(std::move(line));
  }
  // A candidate below the tick confidence: the line of its node's head,
  // to the root of the target (the other names of the node go to the
  // head, so a thesaurus that keeps the line takes them along).
  // Most confident first; a line that would close a circle with those
  // before it (two heads of different rounds pointing at each other) is
  // left out.
  std::vector<std::uint32_t> heads;
  for (std::uint32_t head = 0; head < n; ++head) {
    if (has_untick[head] && parent[head] == head) heads.push_back(head);
  }
  std::stable_sort(heads.begin(), heads.end(),
                   [&](std::uint32_t a, std::uint32_t b) {
                     return untick[a].confidence > untick[b].confidence;
                   });
  std::vector<std::uint32_t> lines_up = up;  // with the lines kept so far
  for (std::uint32_t head : heads) {
    const std::uint32_t target = Root(up, untick[head].target);
    if (target == head || Root(lines_up, target) == head) continue;
    Variant line = untick[head];
    line.target = target;
    out.push_back(std::move(line));
    lines_up[head] = target;
  }
  const auto& addresses = input.profile->addresses;
  std::sort(out.begin(), out.end(), [&](const Variant& a, const Variant& b) {
    if (a.confidence != b.confidence) return a.confidence > b.confidence;
    const std::int64_t x = addresses[a.variant] + addresses[a.target];
    const std::int64_t y = addresses[b.variant] + addresses[b.target];
    if (x != y) return x > y;
    return a.variant < b.variant;
  });
  return out;
}

}  // namespace report
