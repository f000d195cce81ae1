/*
 * Numbers distinct texts in order of first appearance and reads a year off the front of a text.
 */
#include "report/runs/corpus.h"

namespace report {

std::uint32_t NameTable::Intern(std::string_view name) {
  auto found = ids_.find(name);
  if (found != ids_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(names_.size());
  auto [it, inserted] = ids_.emplace(std::string(name), id);
  // An unordered_map keeps its keys in place when it rehashes, so this pointer stays good as the
  // table grows.
  names_.push_back(&it->first);
  return id;
}

std::uint32_t NameTable::Find(std::string_view name) const {
  auto found = ids_.find(name);
  return found == ids_.end() ? kNotFound : found->second;
}

std::int32_t ParseYear(std::string_view py) {
  while (!py.empty() && py.front() == ' ') py.remove_prefix(1);
  if (py.size() < 4) return kNoYear;
  std::int32_t year = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (py[i] < '0' || py[i] > '9') return kNoYear;
    year = year * 10 + (py[i] - '0');
  }
  // A fifth digit means a longer number: "20191" gives kNoYear, "2019 JAN" gives 2019.
  if (py.size() > 4 && py[4] >= '0' && py[4] <= '9') return kNoYear;
  return year >= 1000 && year <= 2999 ? year : kNoYear;
}

}  // namespace report
