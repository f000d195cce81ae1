/*
 * Reads the local date from the system clock, unless a fixed date has been set.
 */
#include "core/date.h"

#include <ctime>
#include <optional>

namespace core {
namespace {

std::optional<Date>& FixedDate() {
  static std::optional<Date> date;
  return date;
}

}  // namespace

Date Today() {
  if (FixedDate()) return *FixedDate();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void FixTodayForTesting(const Date& date) { FixedDate() = date; }

}  // namespace core
