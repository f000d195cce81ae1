/*
 * Counts how often each vertex has each form by sorting (vertex, form) pairs and measuring the
 * runs of equal ones, then falls back to the institution's name where no form counts.
 */
#include "report/names/readable_names.h"

#include <algorithm>
#include <utility>

namespace report {

std::vector<std::string> ReadableNames(
    const Corpus& corpus, const Numbering& numbering,
    const std::unordered_set<std::string>& replacements) {
  const std::size_t n = numbering.name_of_vertex.size();
  std::vector<std::string> out(n);
  // (vertex, form) of every address with a form, counted in sorted runs.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  const std::size_t shown = corpus.address_shown.size();
  pairs.reserve(shown);
  for (std::size_t a = 0; a < shown; ++a) {
    const std::uint32_t form = corpus.address_shown[a];
    if (corpus.shown_forms.name(form).empty()) continue;
    pairs.emplace_back(numbering.vertex_of_name[corpus.address_institution[a]],
                       form);
  }
  std::sort(pairs.begin(), pairs.end());
  std::vector<std::size_t> best(n, 0);
  for (std::size_t i = 0; i < pairs.size();) {
    std::size_t j = i;
    while (j < pairs.size() && pairs[j] == pairs[i]) ++j;
    const auto [v, form] = pairs[i];
    const std::string& text = corpus.shown_forms.name(form);
    // best[v] is the run length behind out[v]. Runs of 2, 3 and 3 for one vertex take the second,
    // and the third only if its text sorts lower.
    if (j - i > best[v] || (j - i == best[v] && text < out[v])) {
      best[v] = j - i;
      out[v] = text;
    }
    i = j;
  }
  for (std::size_t v = 0; v < n; ++v) {
    const std::string& name =
        corpus.institutions.name(numbering.name_of_vertex[v]);
    // A replacement name wins over any count of raw forms.
    if (best[v] == 0 || replacements.count(name) != 0) out[v] = name;
  }
  return out;
}

}  // namespace report
