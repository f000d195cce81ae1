// affilnet: turns a Web of Science export (data.txt) into tables and the
// institutional collaboration networks mtrx.net and fmtrx.net.
#include "app/run.h"
#include "core/standard_streams.h"

int main() {
  if (!core::OpenClosedStandardStreams()) return 1;
  return app::Run();
}
