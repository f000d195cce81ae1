// The work areas of the import, step by step, each named after the table
// it holds. A step holds its tables at once in distinct areas; two steps
// may use one number for different tables, since every step leaves every
// area closed. The walk over `data` (record_walker.h) takes the first two
// areas in every step that walks.
#ifndef AFFILNET_WOS_WORK_AREAS_H_
#define AFFILNET_WOS_WORK_AREAS_H_

#include <algorithm>
#include <array>

namespace wos {

// The walk over `data`, in the tagged lines, records, authors, addresses
// and cited references.
inline constexpr int kDataArea = 1;  // data: one row per tagged line
inline constexpr int kCoreArea = 2;  // core: one row per record

// Authors and long fields: the list tables.
inline constexpr int kAuArea = 3;
inline constexpr int kAfArea = 4;
inline constexpr int kEmArea = 5;

// Addresses, with the author linker (author_linker.h).
inline constexpr int kCsauArea = 3;
inline constexpr int kAddressArea = 5;   // cs
inline constexpr int kReprintArea = 6;   // rp
inline constexpr int kFullNameArea = 8;  // af
inline constexpr int kAuthorArea = 9;    // au

// Cited references: cr while the records are walked, then alone for the
// pack.
inline constexpr int kCrArea = 6;
inline constexpr int kCrAloneArea = 1;

// Keywords: the table being filled (de, id or wc) and core while the lists
// are split; then core and au for the reference strings.
inline constexpr int kItemArea = 1;
inline constexpr int kListCoreArea = 2;
inline constexpr int kReferenceCoreArea = 1;
inline constexpr int kReferenceAuthorArea = 2;

// Abstracts: core, alone.
inline constexpr int kAbstractCoreArea = 1;

// Categories: wc10 and the category list wc; then core and au, searched
// by record key, for the batch list.
inline constexpr int kProfileArea = 1;
inline constexpr int kCategoryArea = 2;
inline constexpr int kBatchCoreArea = 1;
inline constexpr int kBatchAuthorArea = 2;

// The highest area a step of the import uses.
inline constexpr int kLastImportArea = 9;

namespace internal {
template <std::size_t n>
constexpr bool Distinct(std::array<int, n> areas) {
  std::sort(areas.begin(), areas.end());
  return std::adjacent_find(areas.begin(), areas.end()) == areas.end() &&
         areas.front() >= 1 && areas.back() <= kLastImportArea;
}
}  // namespace internal

// The tables each step holds at once.
static_assert(internal::Distinct(std::array{kDataArea, kCoreArea, kAuArea,
                                            kAfArea, kEmArea}));
static_assert(internal::Distinct(std::array{kDataArea, kCoreArea, kCsauArea,
                                            kAddressArea, kReprintArea,
                                            kFullNameArea, kAuthorArea}));
static_assert(internal::Distinct(std::array{kDataArea, kCoreArea, kCrArea}));
static_assert(internal::Distinct(std::array{kItemArea, kListCoreArea}));
static_assert(internal::Distinct(std::array{kReferenceCoreArea,
                                            kReferenceAuthorArea}));
static_assert(internal::Distinct(std::array{kProfileArea, kCategoryArea}));
static_assert(internal::Distinct(std::array{kBatchCoreArea, kBatchAuthorArea}));

}  // namespace wos

#endif  // AFFILNET_WOS_WORK_AREAS_H_
