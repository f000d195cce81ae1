// The readers, one a format. Each streams its input and hands every record
// to the sink in file order, with memory bounded by the largest record.
// A damaged input fails with errors::Damaged.
#ifndef AFFILNET_CONVERT_READERS_H_
#define AFFILNET_CONVERT_READERS_H_

#include "convert/input.h"
#include "convert/record.h"
#include "core/status.h"

namespace convert {

// Web of Science plain text (UTF-8 or one of the layouts the run reads;
// UTF-16 with a BOM is turned into UTF-8 first).
core::Status ReadWosPlain(Input& in, const ReadContext& context,
                          const RecordSink& sink);
// Web of Science tab-delimited: a header row of tags, a record a row.
core::Status ReadWosTab(Input& in, const ReadContext& context,
                        const RecordSink& sink);
// Scopus CSV, the older and the 2023 layout, "," or ";" delimited.
core::Status ReadScopusCsv(Input& in, const ReadContext& context,
                           const RecordSink& sink);
// OpenAlex works: an API page, a JSON array, or JSON Lines.
core::Status ReadOpenAlex(Input& in, const ReadContext& context,
                          const RecordSink& sink);

}  // namespace convert

#endif  // AFFILNET_CONVERT_READERS_H_
