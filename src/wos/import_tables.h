// The tables of the import, field by field: for each, the rows of the
// structure-description table `temp` from which the empty-tables step
// creates it (empty_tables.cc), and from which tests build their fixture
// tables. Name and type letter in lower case, and the width; no field has
// decimals, and a memo row leaves its width unwritten: the table store
// gives every memo field its fixed width.
//
// Tables made later from these: rp (a copy of cs), de and id (copies of
// au's structure), wc (au's structure with au renamed wc, kCategoryWidth
// wide, and aunr renamed wcnr), cs1 (a copy of cs).
#ifndef AFFILNET_WOS_IMPORT_TABLES_H_
#define AFFILNET_WOS_IMPORT_TABLES_H_

#include <iterator>

#include "tablestore/structure_rows.h"

namespace wos::tables {

using Row = tablestore::StructureRow;

// data: one row per line of data2.txt.
inline constexpr Row kData[] = {{"data", "c", 210}, {"fieldn", "c", 3}};

// au, af and em: one row per name of an AU, AF or EM tag.
inline constexpr Row kAuthor[] = {
    {"nr", "c", 8}, {"au", "c", 80}, {"aunr", "n", 4}};

// cs: one row per address line.
inline constexpr Row kAddress[] = {
    {"nr", "c", 8}, {"csnr", "n", 6}, {"cs", "c", 254}, {"country", "c", 80}};

// cr: one row per cited reference.
inline constexpr Row kCited[] = {{"nr", "c", 8},         {"cr", "c", 254},
                                 {"rau", "c", 254},      {"rpy", "n", 5},
                                 {"journalcr", "c", 40}, {"doi", "c", 90}};

// core: one row per record.
inline constexpr Row kCore[] = {
    {"nr", "c", 8},      {"ti", "c", 254},    {"so", "c", 154},
    {"se", "c", 154},    {"la", "c", 10},     {"dt", "c", 50},
    {"ab", "m", 0},      {"sn", "c", 15},     {"pu", "c", 50},
    {"tc", "n", 6},      {"bp", "c", 10},     {"ep", "c", 10},
    {"pg", "c", 3},      {"j9", "c", 40},     {"py", "c", 10},
    {"pd", "c", 10},     {"vl", "c", 10},     {"is", "c", 5},
    {"doi", "c", 90},    {"ut", "c", 30},     {"pmid", "c", 10},
    {"rp", "c", 254},    {"de", "c", 254},    {"nref", "n", 5},
    {"wc", "c", 254},    {"sc", "c", 254},    {"id", "c", 254},
    {"fu", "c", 254},    {"fu_long", "m", 0}, {"fx", "c", 254},
    {"fx_long", "m", 0}, {"z9", "n", 6},      {"u1", "n", 6},
    {"u2", "n", 6},      {"ga", "c", 10},     {"cr", "c", 80}};
static_assert(std::size(kCore) == 36);

// csau: one row per link of an author to an address line.
inline constexpr Row kLink[] = {
    {"nr", "c", 8}, {"afnr", "n", 6}, {"csnr", "n", 6}};

}  // namespace wos::tables

#endif  // AFFILNET_WOS_IMPORT_TABLES_H_
