// The folded forms in which the report compares names that the tables
// hold as typed: the first address field of an address (the raw form of
// an institution's name, before the network stage normalises it) and a
// full author name.
//
//   folded     ASCII letters upper-cased, every run of blanks one blank,
//              no blank at either end; other bytes as they are
//   raw form   the address text before its first comma, folded; empty
//              when the address has no comma (the network stage then
//              finds no name either)
//   author     folded, full stops removed ("Smith, J. A." = "SMITH, J A")
#ifndef AFFILNET_REPORT_BASE_NAME_FORMS_H_
#define AFFILNET_REPORT_BASE_NAME_FORMS_H_

#include <string>
#include <string_view>

namespace report {

std::string FoldCaseAndBlanks(std::string_view text);
std::string RawInstitution(std::string_view address);
std::string FoldAuthor(std::string_view name);

// The readable form of an address's institution name: the address text before
// its first comma, blanks folded, no blank at either end; empty when there is
// no comma.
std::string ShownForm(std::string_view address);

}  // namespace report

#endif  // AFFILNET_REPORT_BASE_NAME_FORMS_H_
