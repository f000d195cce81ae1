// Everything the outputs are written from, computed from the address
// model: the institution and country networks (networks.h), the measures
// of the institution network (graph_measures.h), the possible variants of
// institution names (variants.h) and the figures of the page (figures.h).
// Pure computation: no file is read or written here.
#ifndef AFFILNET_REPORT_PAGE_REPORT_MODEL_H_
#define AFFILNET_REPORT_PAGE_REPORT_MODEL_H_

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/status.h"
#include "report/counting/country_names.h"
#include "report/counting/graph_measures.h"
#include "report/counting/networks.h"
#include "report/counting/papers.h"
#include "report/counting/record_filter.h"
#include "report/counting/years.h"
#include "report/names/variants.h"
#include "report/names/vertex_profile.h"
#include "report/page/figures.h"
#include "report/runs/corpus.h"

namespace report {

struct ReportModel {
  Numbering institution_numbering;
  Numbering country_numbering;
  CountedNetwork institutions;
  CountedNetwork countries;
  VertexProfile profile;  // of the institution vertices
  VertexMeasures measures;
  // Readable names of the institution vertices (readable_names.h).
  std::vector<std::string> readable;
  VertexPapers institution_papers;
  VertexPapers country_papers;
  std::vector<YearRow> years;
  // The candidates that variants.txt can hold (variants_file.h).
  std::vector<Variant> variants;
  Figures figures;
};

// What was done to the address model before it is counted.
struct ModelExtras {
  std::unordered_set<std::string> replacements;  // of the thesaurus
  FilterCounts filter;
  std::vector<CountryMerge> country_merges;
};

// Counts, measures and figures for `corpus`, with `map_size` institutions
// on the map. Fails only when the graph library does.
core::Status BuildModel(const Corpus& corpus, std::size_t map_size,
                        ReportModel* out, const ModelExtras& extras = {});

}  // namespace report

#endif  // AFFILNET_REPORT_PAGE_REPORT_MODEL_H_
