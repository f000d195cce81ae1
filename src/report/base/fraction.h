// Fractional counts as the network files hold them: whole millionths. The
// network stage keeps a pair's fractional count in a numeric field of six
// decimals and adds each record's share 2/N^2 to the value read back from
// that field, so the running sum is rounded to six decimals after every
// addition. AddShare repeats that arithmetic exactly, which lets the report
// count networks that agree byte for byte with the run's own files.
#ifndef AFFILNET_REPORT_BASE_FRACTION_H_
#define AFFILNET_REPORT_BASE_FRACTION_H_

#include <cstdint>
#include <string>

namespace report {

// The share of one pair of addresses of a record with `addresses` of them:
// 2 / N^2 in double precision, as the network stage computes it.
double PairShare(std::int64_t addresses);

// The count, in millionths, that the field holds after `share` is added to
// `millionths`: the double read back from the field, plus `share`, rounded
// half away from zero at the sixth decimal of its exact binary value.
// REQUIRES: millionths >= 0, 0 <= share <= 1.
std::int64_t AddShare(std::int64_t millionths, double share);

// "0.222222", "3.000000": the value with exactly six decimals.
std::string FormatMillionths(std::int64_t millionths);
void AppendMillionths(std::int64_t millionths, std::string* out);

}  // namespace report

#endif  // AFFILNET_REPORT_BASE_FRACTION_H_
