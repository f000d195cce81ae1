/*
 * Treats the thesaurus as a graph in which each name has at most one successor, and gives every
 * address the name at the end of its chain. Nodes below vertices_ are the vertices of the corpus;
 * those from vertices_ on are replacement names that no institution has. Resolve must run before
 * Apply: it sets next_ and rejects conflicts and cycles, and Apply would not end on a cycle. Only
 * Apply writes to the corpus, so a failed Resolve leaves it untouched.
 */
#include "report/names/name_merge.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "report/base/name_forms.h"
#include "report/base/report_errors.h"
#include "report/counting/networks.h"

namespace report {
namespace {

using core::Status;

constexpr std::uint32_t kNone = UINT32_MAX;
// A cycle is told by its first names and lines, and its size.
constexpr std::size_t kShownCycle = 10;

std::string Quoted(std::string_view name) {
  std::string out = "'";
  out += name;
  out += '\'';
  return out;
}

// Keeps references to the lines, the path and the corpus, and by_label_ holds views instead of
// copies, so all of them must outlive the lookups.
class Merger {
 public:
  Merger(std::span<const ThesaurusLine> lines, const std::string& path,
         const Corpus& corpus)
      : lines_(lines),
        path_(path),
        corpus_(corpus),
        numbering_(NumberNames(corpus.institutions, kInstitutionKeyWidth)),
        vertices_(numbering_.name_of_vertex.size()) {}

  // Appends the warnings to *warnings in the order of their lines.
  Status Resolve(std::vector<std::string>* warnings) {
    const Status status = ResolveLines();
    // All replacements are looked up before any label, so warnings arrive out of line order. The
    // sort is stable: when one line has both, the one about its replacement stays first. Warnings
    // are handed over even when the status is a failure.
    std::stable_sort(
        warnings_.begin(), warnings_.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, text] : warnings_) warnings->push_back(std::move(text));
    return status;
  }

  // The name each address takes.
  void Apply(Corpus* corpus) const {
    // Each chain is walked once: the end found is kept for every node on
    // the way (the chains hold no cycle by now).
    std::vector<std::uint32_t> final(next_.size(), kNone);
    std::vector<std::uint32_t> path;
    bool any = false;
    for (std::uint32_t v = 0; v < vertices_; ++v) {
      std::uint32_t at = v;
      path.clear();
      // With 0 -> 1 -> 2, the walk from 0 collects 0 and 1 and gives both the end 2; the walk from
      // 1 then stops at once.
      while (final[at] == kNone && next_[at] != kNone) {
        path.push_back(at);
        at = next_[at];
      }
      const std::uint32_t end = final[at] != kNone ? final[at] : at;
      for (std::uint32_t node : path) final[node] = end;
      final[v] = end;
      any = any || end != v;
    }
    if (!any) return;
    NameTable merged;
    // Maps an old name id to its id in `merged`, so each name is worked out once however many
    // addresses carry it.
    std::vector<std::uint32_t> renamed(corpus_.institutions.size(), kNone);
    for (std::uint32_t& id : corpus->address_institution) {
      if (renamed[id] == kNone) {
        // An address whose vertex is not merged keeps its own full name, found by its id and not
        // by its vertex. A merged one takes the name of the end vertex, or the new name as the
        // thesaurus writes it.
        const std::uint32_t to = final[numbering_.vertex_of_name[id]];
        const std::string_view name =
            to == numbering_.vertex_of_name[id]
                ? std::string_view(corpus_.institutions.name(id))
            : to < vertices_ ? std::string_view(corpus_.institutions.name(
                                   numbering_.name_of_vertex[to]))
                             : std::string_view(shown_[to - vertices_]);
        renamed[id] = merged.Intern(name);
      }
      id = renamed[id];
    }
    // In MergeNames corpus_ is this same object, so the old table may be replaced only now, after
    // the last name has been read from it.
    corpus->institutions = std::move(merged);
  }

 private:
  Status ResolveLines() {
    IndexNames();
    std::vector<std::uint32_t> targets;
    // All replacements get their nodes before any label is looked at, so a label can mean a new
    // name that a later line brings in: with N unknown to the runs, "N -> B" followed by "A -> N"
    // still resolves.
    for (const ThesaurusLine& line : lines_) {
      std::uint32_t target = Find(line.replacement);
      if (target == kNone) {
        // With 100 vertices the first new name becomes node 100 and shown_[0]. A name used again
        // finds its node and is not added to shown_, which keeps the two in step.
        auto [it, added] = new_names_.try_emplace(
            line.replacement,
            static_cast<std::uint32_t>(vertices_ + new_names_.size()));
        if (added) shown_.push_back(line.replacement);
        target = it->second;
        Warn(line, Quoted(line.replacement) +
                       " names no institution of the runs; it becomes a new "
                       "name");
      }
      targets.push_back(target);
    }
    const std::size_t nodes = vertices_ + new_names_.size();
    next_.assign(nodes, kNone);
    line_of_.assign(nodes, nullptr);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const ThesaurusLine& line = lines_[i];
      std::uint32_t label = Find(line.label);
      if (label == kNone) {
        auto found = new_names_.find(line.label);
        if (found == new_names_.end()) {
          Warn(line, Quoted(line.label) +
                         " names no institution of the runs; the line is "
                         "passed over");
          continue;
        }
        label = found->second;
      }
      // Label and replacement may be two spellings of one vertex; linking it to itself would count
      // as a cycle.
      if (label == targets[i]) continue;
      // Nodes are compared, not spellings, so a line that repeats a merge is accepted and only a
      // different target fails.
      if (next_[label] == kNone) {
        next_[label] = targets[i];
        line_of_[label] = &line;
      } else if (next_[label] != targets[i]) {
        const ThesaurusLine& first = *line_of_[label];
        return Status::Fail(
            errors::Thesaurus(path_, line.line,
                              Quoted(line.label) + " is already replaced by " +
                                  Quoted(first.replacement) + " on line " +
                                  std::to_string(first.line)));
      }
    }
    return FindCycle();
  }

  void IndexNames() {
    const NameTable& names = corpus_.institutions;
    for (std::uint32_t id = 0; id < names.size(); ++id) {
      const std::uint32_t v = numbering_.vertex_of_name[id];
      // try_emplace lets the earlier entry stand when a key comes up again.
      by_label_.try_emplace(NameKey(names.name(id), kInstitutionKeyWidth), v);
      by_label_.try_emplace(names.name(id), v);
    }
    vertex_of_raw_.assign(corpus_.raw_forms.size(), kNone);
    for (std::size_t a = 0; a < corpus_.address_count(); ++a) {
      std::uint32_t& v = vertex_of_raw_[corpus_.address_raw[a]];
      // A raw form shared by several vertices means the lowest of them; kNone is the largest
      // value, so the first vertex always replaces it.
      v = std::min(v,
                   numbering_.vertex_of_name[corpus_.address_institution[a]]);
    }
  }

  // The vertex a thesaurus name means, or kNone.
  std::uint32_t Find(std::string_view name) const {
    auto found = by_label_.find(name);
    if (found != by_label_.end()) return found->second;
    const std::uint32_t raw = corpus_.raw_forms.Find(FoldCaseAndBlanks(name));
    return raw == NameTable::kNotFound ? kNone : vertex_of_raw_[raw];
  }

  void Warn(const ThesaurusLine& line, const std::string& text) {
    std::string message = path_;
    message += ':';
    message += std::to_string(line.line);
    message += ": warning: ";
    message += text;
    warnings_.emplace_back(line.line, std::move(message));
  }

  // Each walk marks its nodes kOnPath and turns them to kDone before the next begins, so meeting
  // kOnPath means this very walk has closed a loop. For 0 -> 1 -> 2 -> 1 it stops at 1, and node
  // 0, which only leads in, stays out of the message.
  Status FindCycle() const {
    enum : char { kNew, kOnPath, kDone };
    std::vector<char> state(next_.size(), kNew);
    for (std::uint32_t start = 0; start < next_.size(); ++start) {
      std::uint32_t at = start;
      while (at != kNone && state[at] == kNew) {
        state[at] = kOnPath;
        at = next_[at];
      }
      if (at != kNone && state[at] == kOnPath) return Cycle(at);
      for (at = start; at != kNone && state[at] == kOnPath; at = next_[at]) {
        state[at] = kDone;
      }
    }
    return Status();
  }

  // The cycle through `node`, told from its earliest line.
  Status Cycle(std::uint32_t node) const {
    std::uint32_t first = node;
    for (std::uint32_t at = next_[node]; at != node; at = next_[at]) {
      if (line_of_[at]->line < line_of_[first]->line) first = at;
    }
    std::size_t members = 0;
    std::uint32_t at = first;
    do {
      ++members;
      at = next_[at];
    } while (at != first);
    std::string names, numbers;
    std::size_t shown = 0;
    at = first;
    do {
      const ThesaurusLine& line = *line_of_[at];
      names += Quoted(line.label) + " -> ";
      if (!numbers.empty()) numbers += ", ";
      numbers += std::to_string(line.line);
      at = next_[at];
    } while (at != first && ++shown < kShownCycle);
    // Twelve members show ten names, then "... -> " and "and 2 more"; exactly ten end back at
    // `first` and need neither.
    if (at != first) {
      names += "... -> ";
      numbers += " and " + std::to_string(members - kShownCycle) + " more";
    }
    names += Quoted(line_of_[first]->label);
    const std::string size = members > kShownCycle
                                 ? " of " + std::to_string(members) + " names"
                                 : "";
    return Status::Fail(errors::Thesaurus(path_, line_of_[first]->line,
                                          "the merges form a cycle" + size +
                                              ": " + names + " (lines " +
                                              numbers + ")"));
  }

  std::span<const ThesaurusLine> lines_;
  const std::string& path_;
  const Corpus& corpus_;
  // Must be declared before vertices_, which is initialised from it. It numbers the names as they
  // were before the merge.
  const Numbering numbering_;
  const std::uint32_t vertices_;
  std::unordered_map<std::string_view, std::uint32_t> by_label_;
  std::vector<std::uint32_t> vertex_of_raw_;
  std::unordered_map<std::string, std::uint32_t> new_names_;
  std::vector<std::string> shown_;  // the new names, by node - vertices_
  std::vector<std::uint32_t> next_;
  std::vector<const ThesaurusLine*> line_of_;  // the line that sets next_
  std::vector<std::pair<std::size_t, std::string>> warnings_;  // by line
};

}  // namespace

Status MergeNames(std::span<const ThesaurusLine> lines, const std::string& path,
                  Corpus* corpus, std::vector<std::string>* warnings) {
  Merger merger(lines, path, *corpus);
  RETURN_IF_ERROR(merger.Resolve(warnings));
  merger.Apply(corpus);
  return Status();
}

}  // namespace report
