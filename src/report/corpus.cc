/*
 * Gives each distinct text a dense id through a hash map and keeps pointers to the map's keys for
 * lookup by id.
 */
#include "report/corpus.h"

namespace report {

std::uint32_t NameTable::Intern(std::string_view name) {
  auto found = ids_.find(name);
  if (found != ids_.end()) return found->second;
  // The id is the next free index of names_.
  const auto id = static_cast<std::uint32_t>(names_.size());
  auto [it, inserted] = ids_.emplace(std::string(name), id);
  names_.push_back(&it->first);
  return id;
}

std::uint32_t NameTable::Find(std::string_view name) const {
  auto found = ids_.find(name);
  return found == ids_.end() ? kNotFound : found->second;
}

}  // namespace report
