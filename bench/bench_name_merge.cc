// BM_MergeChain / BM_MergeStar: the report's thesaurus merge
// (report::MergeNames) of N institutions, one address each, by N - 1
// merges: a chain (Inst0 -> Inst1 -> ... -> Inst{N-1}) or a star (every
// InstI -> Inst{N-1}). Both end in one name; the chain's time should be a
// small multiple of the star's, whatever N, for the merge is linear in the
// merges. Items are merges.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "report/names/name_merge.h"
#include "report/names/thesaurus.h"
#include "report/runs/corpus.h"

namespace {

std::string Name(std::int64_t i) {
  std::string name = "Inst";
  name += std::to_string(i);
  return name;
}

report::Corpus MakeCorpus(std::int64_t n) {
  report::Corpus corpus;
  for (std::int64_t i = 0; i < n; ++i) {
    corpus.address_institution.push_back(corpus.institutions.Intern(Name(i)));
    corpus.address_country.push_back(corpus.countries.Intern("USA"));
    corpus.address_raw.push_back(corpus.raw_forms.Intern(Name(i)));
    corpus.record_ends.push_back(corpus.address_count());
  }
  return corpus;
}

void Merge(benchmark::State& state, bool chain) {
  const std::int64_t n = state.range(0);
  std::vector<report::ThesaurusLine> lines;
  for (std::int64_t i = 0; i + 1 < n; ++i) {
    lines.push_back({lines.size() + 1, Name(i), Name(chain ? i + 1 : n - 1)});
  }
  for (auto _ : state) {
    state.PauseTiming();
    report::Corpus corpus = MakeCorpus(n);
    std::vector<std::string> warnings;
    state.ResumeTiming();
    if (!report::MergeNames(lines, "t.txt", &corpus, &warnings).ok() ||
        corpus.institutions.size() != 1) {
      state.SkipWithError("the merge failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * (n - 1));
}

void BM_MergeChain(benchmark::State& state) { Merge(state, true); }
void BM_MergeStar(benchmark::State& state) { Merge(state, false); }

BENCHMARK(BM_MergeChain)->Arg(9999)->Arg(99999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeStar)->Arg(9999)->Arg(99999)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
