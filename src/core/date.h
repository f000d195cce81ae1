// The local calendar date, written into table headers. Tests fix it so that
// golden files do not depend on the day they run.
#ifndef AFFILNET_CORE_DATE_H_
#define AFFILNET_CORE_DATE_H_

namespace core {

struct Date {
  int year;   // e.g. 2024
  int month;  // 1-12
  int day;    // 1-31
};

Date Today();

// Makes Today() return `date` from now on; for tests.
void FixTodayForTesting(const Date& date);

}  // namespace core

#endif  // AFFILNET_CORE_DATE_H_
