/*
 * Looks for vertices whose names probably mean the same institution and returns, for each one that
 * has a likely partner, its best target. Candidates come from blocks of names in one country with
 * a common word beginning or the same joined letters, from acronyms that fit another name's
 * initials, and from authors seen at both. Judge scores each candidate pair by name likeness and
 * shared authors and keeps the best find per variant. The steps of Run build on each other: words
 * first, then blocks and author evidence, then the extra pairs drawn from both.
 */
#include "report/variants.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "report/variant_names.h"

namespace report {
namespace {

// Also stands for "nothing yet" in mark, best_ and the choice of a raw form, so no real id or
// index may reach this value.
constexpr std::uint32_t kOut = UINT32_MAX;  // a vertex that takes no part
// Must not exceed the shortest abbreviation LooseMatch accepts: with 5, penn and pennsylvania
// would be filed under different keys.
constexpr std::size_t kBlockLetters = 4;
// Equals the length limit in Alignment::Acronyms; a longer acronym would propose pairs that the
// comparison does not recognise as such.
constexpr std::size_t kMaxAcronym = 10;

// The lower vertex goes into the upper half, so a pair has one key in either order, (7, 3) and (3,
// 7) alike, and sorted keys run by lower vertex, which Run relies on.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t{a} << 32) | b;
}

// Weight and count cover all authors shared by a pair, while top keeps no more than
// kAuthorExamples of them.
struct AuthorEvidence {
  double weight = 0;
  std::int64_t count = 0;
  // (weight, author), heaviest first, then by author id.
  std::vector<std::pair<double, std::uint32_t>> top;
};

// One search over one input. It keeps references to the input, which must outlive it, and Run
// moves the finds out, so it is meant to be called once.
class Search {
 public:
  explicit Search(const VariantInput& in)
      : in_(in),
        corpus_(*in.corpus),
        profile_(*in.profile),
        n_(profile_.addresses.size()) {}

  std::vector<Variant> Run() {
    ChooseWords();
    BuildBlocks();
    WeighAuthors();
    CollectExtraPairs();
    best_.assign(n_, kOut);
    // mark[u] == v means u is already a partner of v. Stamping with the current vertex saves
    // clearing the array for each v.
    std::vector<std::uint32_t> mark(n_, kOut);
    std::size_t extra = 0;
    for (std::uint32_t v = 0; v < n_; ++v) {
      if (words_[v].empty()) continue;
      partners_.clear();
      auto add = [&](std::uint32_t u) {
        if (u == v || mark[u] == v) return;
        mark[u] = v;
        partners_.push_back(u);
      };
      for (const std::string& key : BlockKeys(v)) {
        auto found = blocks_.find(key);
        // A very common word beginning would pair up a large part of a country. Such a block is
        // skipped whole, and its pairs can still come in through another key or the extra pairs.
        if (found == blocks_.end() || found->second.size() > kMaxBlock) {
          continue;
        }
        for (std::uint32_t u : found->second) {
          // Each pair is judged once, from its lower vertex.
          if (u > v) add(u);
        }
      }
      // Vertices and extra pairs both ascend, so one cursor serves the whole loop; this catches up
      // after vertices that were skipped.
      while (extra < extra_pairs_.size() && (extra_pairs_[extra] >> 32) < v) {
        ++extra;
      }
      for (; extra < extra_pairs_.size() && (extra_pairs_[extra] >> 32) == v;
           ++extra) {
        add(static_cast<std::uint32_t>(extra_pairs_[extra]));
      }
      for (std::uint32_t u : partners_) Judge(v, u);
    }
    std::vector<Variant> out;
    for (std::uint32_t v = 0; v < n_; ++v) {
      // Each find belongs to exactly one entry of best_, so it is moved out once.
      if (best_[v] != kOut) out.push_back(std::move(found_[best_[v]]));
    }
    // Ties go to the pair with more addresses, then to the lower variant. A variant occurs once in
    // the list, so the order is fully determined.
    std::sort(out.begin(), out.end(), [&](const Variant& a, const Variant& b) {
      if (a.confidence != b.confidence) return a.confidence > b.confidence;
      const std::int64_t x = Addresses(a.variant) + Addresses(a.target);
      const std::int64_t y = Addresses(b.variant) + Addresses(b.target);
      if (x != y) return x > y;
      return a.variant < b.variant;
    });
    return out;
  }

 private:
  std::int64_t Addresses(std::uint32_t v) const {
    return profile_.addresses[v];
  }

  // The words of each vertex: those of the raw form most of its addresses
  // carry.
  void ChooseWords() {
    // Vertex in the upper half, raw form in the lower: sorting brings together each vertex's
    // addresses and, within them, equal raw forms, whose run length is their count.
    std::vector<std::uint64_t> pairs;
    pairs.reserve(corpus_.address_count());
    for (std::size_t a = 0; a < corpus_.address_count(); ++a) {
      const std::uint32_t v =
          in_.institutions->vertex_of_name[corpus_.address_institution[a]];
      pairs.push_back((std::uint64_t{v} << 32) | corpus_.address_raw[a]);
    }
    std::sort(pairs.begin(), pairs.end());
    words_.assign(n_, {});
    weights_.assign(n_, {});
    for (std::size_t i = 0; i < pairs.size();) {
      const auto v = static_cast<std::uint32_t>(pairs[i] >> 32);
      std::uint32_t raw = kOut;
      std::size_t most = 0;
      while (i < pairs.size() && (pairs[i] >> 32) == v) {
        std::size_t j = i;
        while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
        const auto id = static_cast<std::uint32_t>(pairs[i]);
        // The first run beats most = 0, so the name of raw is not looked up while raw is still
        // kOut. Equal counts are decided by spelling, which does not depend on how ids were given
        // out.
        if (j - i > most ||
            (j - i == most &&
             corpus_.raw_forms.name(id) < corpus_.raw_forms.name(raw))) {
          most = j - i;
          raw = id;
        }
        i = j;
      }
      // Without a country the words stay empty, which keeps the vertex out of all later steps. The
      // test stands after the inner loop because i must pass the vertex's addresses first.
      if (profile_.country[v] == kNoCountry) continue;
      words_[v] = NameWords(corpus_.raw_forms.name(raw));
    }
    // Weights need the final words of all vertices. Each vertex counts as one name, however many
    // addresses it has.
    WordWeights weights;
    for (const auto& words : words_) {
      if (!words.empty()) weights.Count(words);
    }
    for (std::uint32_t v = 0; v < n_; ++v) weights_[v] = weights.Of(words_[v]);
  }

  std::string BlockKey(std::uint32_t v, char kind,
                       std::string_view text) const {
    // The country's bytes come first, so names of different countries cannot share a key; the kind
    // letter keeps word, joined and acronym keys apart.
    std::string key(reinterpret_cast<const char*>(&profile_.country[v]),
                    sizeof(std::uint32_t));
    key += kind;
    key += text;
    return key;
  }

  // The keys under which v is filed: its words and joined letters.
  std::vector<std::string> BlockKeys(std::uint32_t v) const {
    std::vector<std::string> keys;
    std::string joined;
    for (const NameWord& w : words_[v]) {
      joined += w.key;
      // Short words and numbers are too common to be worth a block, but they remain part of the
      // joined letters.
      if (w.digits || w.key.size() < 3) continue;
      keys.push_back(BlockKey(v, 'w', w.key.substr(0, kBlockLetters)));
    }
    // Brings together names that differ in where the words are cut, such as univ penn and
    // univpenn, which may have no word beginning in common with a usable block.
    keys.push_back(BlockKey(v, 'j', joined));
    // Two words with the same beginning, like univ and university, would file v twice in one block
    // and inflate its size.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
  }

  // The initials of the first 2, 3, ... words (stop words and numbers
  // skipped), as acronyms that would stand for them.
  std::vector<std::string> Expansions(std::uint32_t v) const {
    // Massachusetts inst technol gives mi and mit. The runs start at the first word, though
    // CompareNames also accepts a run further on.
    std::vector<std::string> out;
    std::string initials;
    for (const NameWord& w : words_[v]) {
      if (w.stop || w.digits) continue;
      initials += w.text[0];
      if (initials.size() > kMaxAcronym) break;
      if (initials.size() >= 2) out.push_back(initials);
    }
    return out;
  }

  // Lets 2 letters through even for a name of one word, where CompareNames wants 3; it decides in
  // the end, and this just proposes pairs.
  static bool CanBeAcronym(const NameWord& w) {
    return !w.digits && !w.stop && w.text.size() >= 2 &&
           w.text.size() <= kMaxAcronym;
  }

  void BuildBlocks() {
    for (std::uint32_t v = 0; v < n_; ++v) {
      if (words_[v].empty()) continue;
      for (const std::string& key : BlockKeys(v)) blocks_[key].push_back(v);
      for (const std::string& initials : Expansions(v)) {
        expansions_[BlockKey(v, 'a', initials)].push_back(v);
      }
    }
  }

  // Pairs found through acronyms and authors, each once, by lower vertex.
  void CollectExtraPairs() {
    for (std::uint32_t v = 0; v < n_; ++v) {
      for (const NameWord& w : words_[v]) {
        if (!CanBeAcronym(w)) continue;
        // Looks up v's own word among the initials of other names, so it needs the complete
        // expansions_ from BuildBlocks.
        auto found = expansions_.find(BlockKey(v, 'a', w.text));
        if (found == expansions_.end()) continue;
        for (std::uint32_t u : found->second) {
          if (u != v) extra_pairs_.push_back(PairKey(u, v));
        }
      }
    }
    for (const auto& [key, evidence] : authors_) extra_pairs_.push_back(key);
    // The hash map yields its pairs in no set order, and a pair may come from both sources; Run
    // needs them ascending and single.
    std::sort(extra_pairs_.begin(), extra_pairs_.end());
    extra_pairs_.erase(std::unique(extra_pairs_.begin(), extra_pairs_.end()),
                       extra_pairs_.end());
  }

  struct Seen {
    // The order of the members is the sort order: by author, then vertex, then record.
    // WeighAuthors and WeighAuthor group by it.
    std::uint32_t author, vertex, record;
    auto operator<=>(const Seen&) const = default;
  };

  void WeighAuthors() {
    std::vector<Seen> seen;
    seen.reserve(corpus_.author_links.size());
    // The cursor moves forward only, so author_links must come in ascending order of address. An
    // end is one past the record's last address: with ends 3 and 5, address 3 belongs to record 1.
    std::size_t record = 0;
    for (const AuthorLink& link : corpus_.author_links) {
      while (corpus_.record_ends[record] <= link.address) ++record;
      const std::uint32_t v =
          in_.institutions
              ->vertex_of_name[corpus_.address_institution[link.address]];
      if (words_[v].empty()) continue;
      seen.push_back(Seen{link.author, v, static_cast<std::uint32_t>(record)});
    }
    std::sort(seen.begin(), seen.end());
    // An author with two addresses of one vertex in a record counts once.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    std::unordered_map<std::string_view, std::size_t> surnames;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // Counts distinct authors per surname, not sightings, by looking at the first entry of each
      // author.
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
    // Without a comma, find gives npos and the whole name is the surname.
    return name.substr(0, name.find(','));
  }

  // One author's (vertex, record) sightings, sorted by vertex and record.
  void WeighAuthor(std::span<const Seen> seen, std::size_t same_surname) {
    // Records in which the author names two vertices.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_record;
    for (const Seen& s : seen) by_record.emplace_back(s.record, s.vertex);
    std::sort(by_record.begin(), by_record.end());
    for (std::size_t i = 0; i < by_record.size();) {
      std::size_t j = i;
      while (j < by_record.size() && by_record[j].first == by_record[i].first) {
        ++j;
      }
      for (std::size_t x = i; x < j; ++x) {
        for (std::size_t y = x + 1; y < j; ++y) {
          // Done before the limit on spread below, so an author at too many places still shows
          // that two vertices occur side by side. Vertices within a record are distinct here, as
          // duplicates were removed.
          dual_.insert(PairKey(by_record[x].second, by_record[y].second));
        }
      }
      i = j;
    }
    std::vector<std::uint32_t> at;  // the vertices
    for (const Seen& s : seen) {
      // Sightings are sorted by vertex, so comparing with the last one is enough to list each
      // once.
      if (at.empty() || at.back() != s.vertex) at.push_back(s.vertex);
    }
    const std::size_t k = at.size();
    if (k < 2 || k > kMaxAuthorSpread) return;
    // An author at 3 vertices whose surname is borne by 4 authors gives each pair 1 / (2 * 2) =
    // 0.25; one at 2 vertices with a surname of their own gives 1. A common surname counts less
    // because one entry may cover several people.
    const double weight = 1.0 / (static_cast<double>(k - 1) *
                                 std::sqrt(static_cast<double>(same_surname)));
    for (std::size_t x = 0; x < k; ++x) {
      for (std::size_t y = x + 1; y < k; ++y) {
        const std::uint32_t a = at[x], b = at[y];
        if (profile_.country[a] != profile_.country[b]) continue;
        AuthorEvidence& e = authors_[PairKey(a, b)];
        e.weight += weight;
        ++e.count;
        // Added first, then sorted and cut, so that a heavier author can push out the lightest
        // example.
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
    auto found = expansions_.find(BlockKey(holder, 'a', acronym));
    std::int64_t all = 0;
    bool listed = false;
    if (found != expansions_.end()) {
      for (std::uint32_t u : found->second) {
        all += Addresses(u);
        listed = listed || u == v;
      }
    }
    // The expansion is missing from the list when the acronym matched a run that does not start at
    // its first word. Adding it keeps the share at 1 or below.
    if (!listed) all += Addresses(v);
    return all == 0
               ? 1
               : static_cast<double>(Addresses(v)) / static_cast<double>(all);
  }

  void Judge(std::uint32_t v, std::uint32_t u) {
    if (profile_.country[v] != profile_.country[u]) return;
    NameLikeness like =
        CompareNames(words_[v], weights_[v], words_[u], weights_[u]);
    double s = like.similarity;
    if (like.evidence & kAcronym) {
      const std::uint32_t holder = like.acronym_in == 0 ? v : u;
      // Applies to a name that is the acronym alone. If names with 30 and 70 addresses could both
      // stand for it, the first gets 0.3 of the similarity.
      if (words_[holder].size() == 1) {
        s *= AcronymShare(holder, like.acronym, holder == v ? u : v);
      }
    }
    Variant found;
    found.evidence = like.evidence;
    auto authors = authors_.find(PairKey(v, u));
    if (authors != authors_.end()) {
      found.shared_authors = authors->second.count;
      found.author_weight = authors->second.weight;
      for (const auto& [weight, author] : authors->second.top) {
        found.examples.push_back(author);
      }
    }
    // Naming both in one record suggests two places rather than two spellings, so the similarity
    // is halved and the authors add nothing. Their number and the examples are still reported.
    if (dual_.contains(PairKey(v, u))) {
      s /= 2;
      found.author_weight = 0;
      found.evidence |= kOneAuthorAtBoth;
    }
    found.similarity = s;
    // The author part rises from 0 towards 1: weight 1 adds 0.5, weight 2 adds 0.75. Confidence
    // can therefore exceed 1, and authors alone can carry a pair whose names do not match.
    found.confidence = s + (1 - std::exp2(-found.author_weight));
    if (found.confidence < kMinConfidence) return;
    // The vertex with more addresses is the target; on a tie the lower id, so the direction does
    // not depend on the order of the arguments.
    const bool v_target =
        Addresses(v) > Addresses(u) || (Addresses(v) == Addresses(u) && v < u);
    found.target = v_target ? v : u;
    found.variant = v_target ? u : v;
    std::uint32_t& best = best_[found.variant];
    // A variant keeps one find: higher confidence wins, then the target with more addresses, then
    // the lower target id. The outcome does not depend on the order in which pairs are judged.
    if (best != kOut) {
      const Variant& old = found_[best];
      if (old.confidence > found.confidence) return;
      if (old.confidence == found.confidence) {
        if (Addresses(old.target) > Addresses(found.target)) return;
        if (Addresses(old.target) == Addresses(found.target) &&
            old.target < found.target) {
          return;
        }
      }
      // Overwrites in place, so the index in best_ stays right.
      found_[best] = std::move(found);
      return;
    }
    best = static_cast<std::uint32_t>(found_.size());
    found_.push_back(std::move(found));
  }

  const VariantInput& in_;
  const Corpus& corpus_;
  const VertexProfile& profile_;
  // Initialised from profile_, so it has to be declared after it.
  const std::size_t n_;
  std::vector<std::vector<NameWord>> words_;
  std::vector<std::vector<double>> weights_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> blocks_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> expansions_;
  std::unordered_map<std::uint64_t, AuthorEvidence> authors_;
  // Keys of pairs that some author names together in one record, of any country.
  std::unordered_set<std::uint64_t> dual_;
  std::vector<std::uint64_t> extra_pairs_;
  std::vector<std::uint32_t> partners_;
  std::vector<std::uint32_t> best_;  // by variant vertex: index in found_
  std::vector<Variant> found_;
};

}  // namespace

std::vector<Variant> FindVariants(const VariantInput& input) {
  return Search(input).Run();
}

}  // namespace report
