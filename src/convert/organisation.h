// Which field of an affiliation names the organisation. Scopus writes an
// affiliation from the smallest unit up ("Department of X, Faculty of Y,
// University of Z, City"); an address of the tagged export starts with the
// organisation, because the network names an institution by the text
// before the first comma.
//
// The rule, over the fields before the country:
//   1. A field that names a unit of an organisation is chosen only when no
//      field qualifies under 2 or 3: one that starts with a unit word
//      (department, school, faculty, division, unit, section, programme,
//      group, chair, college of..., in the languages that occur), ends with
//      "department", or names a key laboratory ("State Key Laboratory of").
//   2. The first field naming a university, a polytechnic, an institute of
//      technology or an academy is chosen: the export writes such a
//      field first wherever an address holds one (in its addresses a
//      university precedes an institute, centre, laboratory or hospital
//      of it a hundred times more often than it follows one).
//   3. Otherwise the first field naming another organisation: institute,
//      hospital, clinic, centre, laboratory, college, school, museum,
//      observatory, council, agency, foundation, ministry, company...
//   4. Otherwise the first field: a unit that names no larger organisation
//      ("Tianjin Key Laboratory of X, Tianjin") is a laboratory of its own,
//      and the fields after it are places.
#ifndef AFFILNET_CONVERT_ORGANISATION_H_
#define AFFILNET_CONVERT_ORGANISATION_H_

#include <cstddef>
#include <string>
#include <vector>

namespace convert {

// The index into `fields` (trimmed, the country left out) of the field
// that names the organisation; 0 for an empty list.
std::size_t OrganisationField(const std::vector<std::string>& fields);

}  // namespace convert

#endif  // AFFILNET_CONVERT_ORGANISATION_H_
