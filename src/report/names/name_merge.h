// A thesaurus (thesaurus.h) applied to the address model: every address
// of a merged institution takes the name of the institution it is merged
// into, before the vertices are numbered and the pairs counted, so that
// the networks, the report's figures, the map and the variant search all
// see the merged names. Pairs of addresses of two merged institutions in
// one record become self-pairs of the merged institution.
//
// A name of the thesaurus means the institution
//   1. whose vertex label in the network files is that name (the
//      normalised name, its first 50 bytes), or whose whole normalised name
//      it is; and, only when no institution has it in that form,
//   2. whose addresses have it as their first address field, case and
//      blanks folded (the raw form, name_forms.h).
// The normalised form thus wins: "UnivPenn" means the institution
// labelled UnivPenn even when the addresses of another read "UNIVPENN".
//
// A replacement that names no institution becomes a new name (the label of
// a new vertex); a label that names none, and is no such new name, is
// passed over. Both are warnings with the line. Chains resolve (A -> B,
// B -> C: A and B become C). Errors: a cycle (A -> B -> A), and one
// institution given two different replacements.
#ifndef AFFILNET_REPORT_NAMES_NAME_MERGE_H_
#define AFFILNET_REPORT_NAMES_NAME_MERGE_H_

#include <span>
#include <string>
#include <vector>

#include "core/status.h"
#include "report/names/thesaurus.h"
#include "report/runs/corpus.h"

namespace report {

// Merges the institutions of *corpus by `lines` of the thesaurus `path`.
// Appends one message per warning ("<path>:<line>: warning: ...") to
// *warnings. On failure *corpus is unchanged.
core::Status MergeNames(std::span<const ThesaurusLine> lines,
                        const std::string& path, Corpus* corpus,
                        std::vector<std::string>* warnings);

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_NAME_MERGE_H_
