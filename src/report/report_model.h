// Everything the outputs are written from, computed from the address
// model: the institution and country networks (networks.h), the measures
// of the institution network (graph_measures.h), the possible variants of
// institution names (variants.h) and the figures of the page (figures.h).
// Pure computation: no file is read or written here.
#ifndef AFFILNET_REPORT_REPORT_MODEL_H_
#define AFFILNET_REPORT_REPORT_MODEL_H_

#include <cstddef>

#include "core/status.h"
#include "report/corpus.h"
#include "report/figures.h"
#include "report/graph_measures.h"
#include "report/networks.h"
#include "report/variants.h"
#include "report/vertex_profile.h"

namespace report {

struct ReportModel {
  Numbering institution_numbering;
  Numbering country_numbering;
  CountedNetwork institutions;
  CountedNetwork countries;
  VertexProfile profile;  // of the institution vertices
  VertexMeasures measures;
  // The candidates that variants.txt can hold (variants_file.h).
  std::vector<Variant> variants;
  Figures figures;
};

// Counts, measures and figures for `corpus`, with `map_size` institutions
// on the map. Fails only when the graph library does.
core::Status BuildModel(const Corpus& corpus, std::size_t map_size,
                        ReportModel* out);

}  // namespace report

#endif  // AFFILNET_REPORT_REPORT_MODEL_H_
