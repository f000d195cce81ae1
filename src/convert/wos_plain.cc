// Placeholder until the reader lands: every input is reported as damaged.
#include "convert/convert_errors.h"
#include "convert/readers.h"

namespace convert {

core::Status ReadWosPlain(Input&, const ReadContext& context,
                          const RecordSink&) {
  return core::Status::Fail(
      errors::Damaged(context.path, "byte 0", "this format is not read yet"));
}

}  // namespace convert
