// An address model made in memory, record by record, from first address
// fields as typed: each address gets the name the network stage would give
// it, its country, its raw form and the authors its line names.
#ifndef AFFILNET_TESTS_REPORT_CORPUS_BUILDER_H_
#define AFFILNET_TESTS_REPORT_CORPUS_BUILDER_H_

#include <string>
#include <vector>

#include "network/institution_name.h"
#include "report/base/name_forms.h"
#include "report/names/readable_names.h"
#include "report/runs/corpus.h"

namespace report {

struct Address {
  std::string raw;
  std::string country = "USA";
  std::vector<std::string> authors = {};
  std::string city = "";  // empty: the address names no city
  std::string postal_code = "";
};

// Appends one record with `addresses` to *c, its C3 line naming `c3`.
inline void AddRecord(Corpus* c, const std::vector<Address>& addresses,
                      const std::vector<std::string>& c3 = {}) {
  for (const Address& a : addresses) {
    const auto at = static_cast<std::uint32_t>(c->address_count());
    c->address_institution.push_back(
        c->institutions.Intern(network::NormalizeInstitutionName(a.raw)));
    c->address_country.push_back(c->countries.Intern(a.country));
    c->address_raw.push_back(c->raw_forms.Intern(FoldCaseAndBlanks(a.raw)));
    c->address_city.push_back(c->cities.Intern(a.city));
    c->address_postal_code.push_back(c->postal_codes.Intern(a.postal_code));
    c->address_shown.push_back(c->shown_forms.Intern(ShownForm(a.raw + ",")));
    for (const std::string& name : a.authors) {
      const std::uint32_t id = c->authors.Intern(FoldAuthor(name));
      if (id == c->author_shown.size()) c->author_shown.push_back(name);
      c->author_links.push_back(AuthorLink{at, id});
    }
  }
  c->record_ends.push_back(c->address_count());
  for (const std::string& org : c3) {
    c->record_c3.push_back(c->c3_orgs.Intern(org));
  }
  c->record_c3_ends.push_back(c->record_c3.size());
}

}  // namespace report

#endif  // AFFILNET_TESTS_REPORT_CORPUS_BUILDER_H_
