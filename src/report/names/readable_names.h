// The names a person reads: an institution's vertex label (the normalised
// name, "AlAzharUniv") is the key in every file, but the page and the
// tables show its most frequent raw form, the text of its addresses before
// the first comma with runs of blanks folded to one and case kept ("Al
// Azhar Univ"). Ties go to the form first in byte order. A vertex whose
// addresses give no such form shows its label; a thesaurus replacement
// shows as the thesaurus writes it.
#ifndef AFFILNET_REPORT_NAMES_READABLE_NAMES_H_
#define AFFILNET_REPORT_NAMES_READABLE_NAMES_H_

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "report/counting/networks.h"
#include "report/runs/corpus.h"

namespace report {

// The readable name (bytes as read) of every vertex of `numbering`.
// `replacements` are the thesaurus's replacement names.
std::vector<std::string> ReadableNames(
    const Corpus& corpus, const Numbering& numbering,
    const std::unordered_set<std::string>& replacements);

}  // namespace report

#endif  // AFFILNET_REPORT_NAMES_READABLE_NAMES_H_
