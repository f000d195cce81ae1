// A small writer of compact JSON text: containers, keys and values are
// written in the order they are called, commas placed automatically.
// Strings are escaped for a place inside an HTML <script> element
// (html_text.h); numbers are whole numbers or fixed-decimal texts, so the
// same figures always give the same bytes.
#ifndef AFFILNET_REPORT_BASE_JSON_WRITER_H_
#define AFFILNET_REPORT_BASE_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

class JsonWriter {
 public:
  explicit JsonWriter(std::string* out) : out_(*out) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& Int(std::int64_t value);
  JsonWriter& Millionths(std::int64_t millionths);  // six decimals
  // `value` with `decimals` fraction digits.
  JsonWriter& Fixed(double value, int decimals);
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Bool(bool value);

 private:
  void BeforeValue();

  std::string& out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool after_key_ = false;
};

}  // namespace report

#endif  // AFFILNET_REPORT_BASE_JSON_WRITER_H_
