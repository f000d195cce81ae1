// variants.txt: the variant search's candidates (variants.h) as a
// thesaurus (thesaurus.h) that the user can trim and give back with
// --thesaurus, or to a desktop mapping tool:
//
//   label<TAB>replace by<LF>            the header
//   UnivPenn<TAB>UnivPennsylvania<LF>   one line a candidate, most
//   ...                                 confident first
//
// Both names are the vertex labels of the network files (mtrx.net, or
// institutions.net after a thesaurus). A name that a thesaurus cannot
// hold (not UTF-8, a control byte or TAB, a leading '#' or blank) has no
// line, and its candidates are neither written nor shown.
#ifndef AFFILNET_REPORT_NAMES_VARIANTS_FILE_H_
#define AFFILNET_REPORT_NAMES_VARIANTS_FILE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/names/variants.h"

namespace report {

bool ThesaurusCanHold(std::string_view name);

// `labels[v]` is the label of vertex v.
std::string VariantsText(std::span<const Variant> variants,
                         std::span<const std::string_view> labels);

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_VARIANTS_FILE_H_
